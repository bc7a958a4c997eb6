# A headless session through the character-recognition tool replays outside
# the front-end: the saved C++ script builds through lumarix-script from an
# installed tree and reads the text the tool read, and the saved Visual Basic
# script runs in lmxvb to its end and prints the same text.
# Arguments: -DPREFIX= (or -DBUILD_DIR=) -DWORK_DIR= -DSESSION= -DCXX_FLAGS= -DCXX= -DLMXVB= -DREGSVR= -DMODULE=
#
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/RecordedScriptSteps.cmake)
start_session(prefix)
build_and_run_script(${prefix} ${WORK_DIR}/session.cpp ${WORK_DIR}/session)
expect_same_file(${WORK_DIR}/front-text.txt ${WORK_DIR}/script-text.txt
                 "the script read another text than the tool")
run_vb_session(${WORK_DIR})
