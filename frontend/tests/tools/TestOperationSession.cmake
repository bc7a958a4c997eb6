# A headless session through the image operation dialogs replays outside the
# front-end: the saved C++ script builds through lumarix-script from an
# installed tree and writes images byte-identical to the front-end's, and the
# saved Visual Basic script runs in lmxvb to its end.
# Arguments: -DPREFIX= (or -DBUILD_DIR=) -DWORK_DIR= -DSESSION= -DCXX_FLAGS= -DCXX= -DLMXVB= -DREGSVR= -DMODULE=
#
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/RecordedScriptSteps.cmake)
start_session(prefix)

# C++: build, run, compare every image.
build_and_run_script(${prefix} ${WORK_DIR}/session.cpp ${WORK_DIR}/session)
file(GLOB fronts ${WORK_DIR}/front-*.bmp)
list(LENGTH fronts count)
if(count LESS 9)
  message(FATAL_ERROR "the session saved ${count} images")
endif()
foreach(front ${fronts})
  string(REPLACE "/front-" "/script-" script ${front})
  expect_same_file(${front} ${script} "the script's image differs from the front-end's: ${script}")
endforeach()

# Visual Basic: run the script, compare every image.
run_vb_session(${WORK_DIR})
# (the script saves every image but the one a call without a module member
# made: the three-pivot registration's).
set(vb_count 0)
foreach(front ${fronts})
  string(REPLACE "/front-" "/vb-" vb ${front})
  if(EXISTS ${vb})
    expect_same_file(${front} ${vb} "the Visual Basic script's image differs from the front-end's: ${vb}")
    math(EXPR vb_count "${vb_count} + 1")
  endif()
endforeach()
math(EXPR vb_expected "${count} - 1")
if(NOT vb_count EQUAL vb_expected)
  message(FATAL_ERROR "the Visual Basic script saved ${vb_count} images of ${count}")
endif()
