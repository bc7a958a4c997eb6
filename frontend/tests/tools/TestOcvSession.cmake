# A headless session through the character-verification tool replays outside
# the front-end: the saved C++ script builds through lumarix-script from an
# installed tree and inspects with the same figures, bit for bit, and the
# saved Visual Basic script runs in lmxvb to its end and prints the same
# diagnostics, shifts, location scores and correlations.
# Arguments: -DPREFIX= (or -DBUILD_DIR=) -DWORK_DIR= -DSESSION= -DCXX_FLAGS= -DCXX= -DLMXVB= -DREGSVR= -DMODULE=
#
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/RecordedScriptSteps.cmake)
start_session(prefix)
build_and_run_script(${prefix} ${WORK_DIR}/session.cpp ${WORK_DIR}/session)
expect_same_file(${WORK_DIR}/front-ocv.txt ${WORK_DIR}/script-ocv.txt
                 "the script's inspection differs from the tool's")
run_vb_session(${WORK_DIR})
