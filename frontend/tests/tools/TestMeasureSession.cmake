# A headless session through the measurement tools replays outside the
# front-end: the saved C++ script builds through lumarix-script and finds
# the same points, lines and circles as the front-end did; the saved Visual
# Basic script runs in lmxvb to its end.
# Arguments: -DPREFIX= (or -DBUILD_DIR=) -DWORK_DIR= -DSESSION= -DCXX_FLAGS= -DCXX= -DLMXVB= -DREGSVR= -DMODULE=
#
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/RecordedScriptSteps.cmake)
start_session(prefix)

build_and_run_script(${prefix} ${WORK_DIR}/session.cpp ${WORK_DIR}/session)
file(READ ${WORK_DIR}/front-results.txt front)
file(READ ${WORK_DIR}/script-results.txt script)
if(NOT front STREQUAL script)
  message(FATAL_ERROR "the script measured otherwise:\n--- front-end ---\n${front}--- script ---\n${script}")
endif()

run_vb_session(${WORK_DIR})
