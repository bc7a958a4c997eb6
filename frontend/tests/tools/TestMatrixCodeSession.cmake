# A headless session through the matrix-code tool replays outside the
# front-end: the saved C++ script builds through lumarix-script from an
# installed tree, prints the front-end's figures (the last text, size,
# contrast, corrected errors and grade) and saves a reader file identical to
# the front-end's; the saved Visual Basic script runs in lmxvb, less the
# recorded lines listed in the divergence table beside this file (each entry
# must still match a line), and saves the same reader file.
# Arguments: -DPREFIX= (or -DBUILD_DIR=) -DWORK_DIR= -DSESSION= -DCXX_FLAGS= -DCXX= -DLMXVB= -DREGSVR= -DMODULE=
# -DTABLE=
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/RecordedScriptSteps.cmake)
script_prefix(prefix)
execute_process(COMMAND ${SESSION} ${WORK_DIR} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the session failed: ${rc}")
endif()

# C++: build, run, compare the figures and the reader file.
set(ENV{CXX} ${CXX})
set(ENV{CXXFLAGS} "${CXX_FLAGS}")
execute_process(COMMAND ${prefix}/bin/lumarix-script build ${WORK_DIR}/session.cpp -o ${WORK_DIR}/session
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc)
  file(READ ${WORK_DIR}/session.cpp text)
  message(FATAL_ERROR "lumarix-script build failed: ${err}\n--- script ---\n${text}")
endif()
execute_process(COMMAND ${WORK_DIR}/session RESULT_VARIABLE rc OUTPUT_VARIABLE figures)
if(rc)
  message(FATAL_ERROR "the built script failed: ${rc}")
endif()
file(READ ${WORK_DIR}/front-results.txt front)
if(NOT figures STREQUAL front)
  message(FATAL_ERROR "the script found '${figures}', the front-end '${front}'")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/front-saved.MXC ${WORK_DIR}/script-reader.MXC
                RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "the script's reader file differs from the front-end's")
endif()

# Visual Basic: drop the table's lines, run the rest, compare the reader file.
run_vb_session_with_divergences(${WORK_DIR} ${TABLE})
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/front-saved.MXC ${WORK_DIR}/vb-reader.MXC
                RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "the Visual Basic script's reader file differs from the front-end's")
endif()
