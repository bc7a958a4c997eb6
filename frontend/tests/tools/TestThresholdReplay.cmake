# A session through the threshold dialogs replays: its C++ script, built
# with the installed lumarix-script, and its Visual Basic script, run by
# lmxvb against the registered automation module, both give the images the
# front-end gave.
# Every result is compared in both languages.
# Arguments: -DPREFIX= (or -DBUILD_DIR=) -DWORK_DIR= -DSESSION= -DCXX_FLAGS= -DCXX= -DREGSVR= -DLMXVB= -DMODULE=
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/RecordedScriptSteps.cmake)
script_prefix(prefix)
execute_process(COMMAND ${SESSION} record ${WORK_DIR} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the recorded session failed: ${rc}")
endif()

# C++: build, run, compare.
set(ENV{CXX} ${CXX})
set(ENV{CXXFLAGS} "${CXX_FLAGS}")
execute_process(COMMAND ${prefix}/bin/lumarix-script build ${WORK_DIR}/session.cpp -o ${WORK_DIR}/session
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc)
  file(READ ${WORK_DIR}/session.cpp text)
  message(FATAL_ERROR "lumarix-script build failed: ${err}\n--- script ---\n${text}")
endif()
execute_process(COMMAND ${WORK_DIR}/session RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the built script failed: ${rc}")
endif()
execute_process(COMMAND ${SESSION} compare ${WORK_DIR}/gui ${WORK_DIR}/cpp RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the C++ script's images differ from the front-end's")
endif()

# Visual Basic: register the module in a scratch store, run, compare.
set(ENV{LUMARIX_SETTINGS_USER} ${WORK_DIR}/vb.user)
set(ENV{LUMARIX_SETTINGS_MACHINE} ${WORK_DIR}/vb.machine)
execute_process(COMMAND ${REGSVR} ${MODULE} RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "registering the module failed: ${rc}")
endif()
file(MAKE_DIRECTORY ${WORK_DIR}/vb)
execute_process(COMMAND ${LMXVB} --timeout 60 --dump-images ${WORK_DIR}/vb ${WORK_DIR}/session.bas
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc)
  file(READ ${WORK_DIR}/session.bas text)
  message(FATAL_ERROR "lmxvb failed: ${err}\n--- script ---\n${text}")
endif()
execute_process(COMMAND ${SESSION} compare ${WORK_DIR}/gui ${WORK_DIR}/vb RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the Visual Basic script's images differ from the front-end's")
endif()
