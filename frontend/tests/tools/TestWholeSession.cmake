# One session through the whole front-end replays outside it: the saved C++
# script builds through lumarix-script from the installed tree, prints what
# the front-end found and writes every image and result file the front-end
# wrote, byte for byte; the saved Visual Basic script runs in lmxvb to its
# end and gives the same images and files.
# Arguments: -DPREFIX= (or -DBUILD_DIR=) -DWORK_DIR= -DSESSION= -DCXX_FLAGS= -DCXX= -DLMXVB= -DREGSVR= -DMODULE=
#
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/vb-images)
include(${CMAKE_CURRENT_LIST_DIR}/RecordedScriptSteps.cmake)
script_prefix(prefix)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
  message(STATUS "${what}: ${out}")
endfunction()

run("the session" ${SESSION} record ${WORK_DIR})

# C++: build, run, compare what it prints and every file.
set(ENV{CXX} ${CXX})
set(ENV{CXXFLAGS} "${CXX_FLAGS}")
execute_process(COMMAND ${prefix}/bin/lumarix-script build ${WORK_DIR}/session.cpp -o ${WORK_DIR}/session
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "lumarix-script build failed: ${err}")
endif()
execute_process(COMMAND ${WORK_DIR}/session RESULT_VARIABLE rc OUTPUT_VARIABLE printed WORKING_DIRECTORY ${WORK_DIR})
if(rc)
  message(FATAL_ERROR "the built script failed: ${rc}")
endif()
file(READ ${WORK_DIR}/printed.txt front)
if(NOT printed STREQUAL front)
  message(FATAL_ERROR "the script printed '${printed}', the front-end found '${front}'")
endif()
run("comparing the C++ script's results" ${SESSION} compare ${WORK_DIR} cpp)

# Visual Basic: run the whole script, compare.
run_vb_session(${WORK_DIR} --dump-images ${WORK_DIR}/vb-images)
run("comparing the Visual Basic script's results" ${SESSION} compare ${WORK_DIR} vb)
