# A session with kernel and vector documents replays outside the front-end:
# the saved C++ script builds through lumarix-script from the installed tree
# and prints the kernel the front-end has, and the saved Visual Basic script
# runs in lmxvb against the registered automation module and prints the same.
# Arguments: -DPREFIX= (or -DBUILD_DIR=) -DWORK_DIR= -DSESSION= -DCXX_FLAGS= -DCXX= -DLMXVB= -DREGSVR= -DMODULE=
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/RecordedScriptSteps.cmake)
start_session(prefix)
expect_script_prints_front_results(${prefix})
run_vb_session(${WORK_DIR})
