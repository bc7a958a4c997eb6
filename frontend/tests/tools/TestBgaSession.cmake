# A headless session through the BGA tool replays outside the front-end: the
# saved C++ script builds through lumarix-script from an installed tree and
# prints the front-end's figures (balls found, missing, extra, clutter, the
# average diameter and largest pitch to the last bit); the saved Visual
# Basic script runs in lmxvb to its end.
# Arguments: -DPREFIX= (or -DBUILD_DIR=) -DWORK_DIR= -DARTIFACTS= -DSESSION= -DCXX_FLAGS= -DCXX= -DLMXVB= -DREGSVR=
# -DMODULE=
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/RecordedScriptSteps.cmake)
start_session(prefix)
# The model view's picture, for a person to look at.
if(ARTIFACTS)
  file(MAKE_DIRECTORY ${ARTIFACTS})
  execute_process(COMMAND convert ${WORK_DIR}/bga-model-view.bmp ${ARTIFACTS}/bga-model-view.png)
endif()

expect_script_prints_front_results(${prefix})

run_vb_session(${WORK_DIR})
