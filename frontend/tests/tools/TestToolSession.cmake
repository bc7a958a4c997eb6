# A headless session through the matching and finding tools replays outside
# the front-end: the saved C++ script builds through lumarix-script from an
# installed tree and finds what the front-end found, and the saved Visual
# Basic script runs in lmxvb to its end.
# Arguments: -DPREFIX= (or -DBUILD_DIR=) -DWORK_DIR= -DSESSION= -DCXX_FLAGS= -DCXX= -DLMXVB= -DREGSVR= -DMODULE=
#
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/RecordedScriptSteps.cmake)
start_session(prefix)

# C++: build, run, compare the findings.
build_and_run_script(${prefix} ${WORK_DIR}/session.cpp ${WORK_DIR}/session)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/front-results.txt ${WORK_DIR}/script-results.txt
                RESULT_VARIABLE differ)
if(differ)
  file(READ ${WORK_DIR}/front-results.txt front)
  file(READ ${WORK_DIR}/script-results.txt script)
  message(FATAL_ERROR "the script found otherwise:\n--- front-end ---\n${front}--- script ---\n${script}")
endif()

# Visual Basic: run the script.
run_vb_session(${WORK_DIR})
