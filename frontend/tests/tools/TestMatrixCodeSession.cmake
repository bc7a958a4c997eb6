# A headless session through the matrix-code tool replays outside the
# front-end: the saved C++ script builds through lumarix-script from an
# installed tree, prints the front-end's figures (the last text, size,
# contrast, corrected errors and grade) and saves a reader file identical to
# the front-end's; the saved Visual Basic script runs in lmxvb to its end
# and saves the same reader file.
# Arguments: -DPREFIX= (or -DBUILD_DIR=) -DWORK_DIR= -DSESSION= -DCXX_FLAGS= -DCXX= -DLMXVB= -DREGSVR= -DMODULE=
#
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/RecordedScriptSteps.cmake)
start_session(prefix)

# C++: build, run, compare the figures and the reader file.
expect_script_prints_front_results(${prefix})
expect_same_file(${WORK_DIR}/front-saved.MXC ${WORK_DIR}/script-reader.MXC
                 "the script's reader file differs from the front-end's")

# Visual Basic: run the script, compare the reader file.
run_vb_session(${WORK_DIR})
expect_same_file(${WORK_DIR}/front-saved.MXC ${WORK_DIR}/vb-reader.MXC
                 "the Visual Basic script's reader file differs from the front-end's")
