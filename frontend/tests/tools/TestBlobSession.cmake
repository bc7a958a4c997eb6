# A headless session through the blob tool and the Make Min Max dialog
# replays outside the front-end: the saved C++ script builds through
# lumarix-script from an installed tree, prints the front-end's figures
# (objects, selected objects, largest selected area) and writes the same
# minimum and maximum images; the saved Visual Basic script runs in lmxvb
# to its end.
# Arguments: -DPREFIX= (or -DBUILD_DIR=) -DWORK_DIR= -DSESSION= -DCXX_FLAGS= -DCXX= -DLMXVB= -DREGSVR= -DMODULE=
#
cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/RecordedScriptSteps.cmake)
start_session(prefix)

# C++: build, run, compare the figures and the images.
expect_script_prints_front_results(${prefix})
file(GLOB fronts ${WORK_DIR}/front-*.bmp)
list(LENGTH fronts count)
if(NOT count EQUAL 2)
  message(FATAL_ERROR "the session saved ${count} images")
endif()
foreach(f ${fronts})
  string(REPLACE "/front-" "/script-" s ${f})
  expect_same_file(${f} ${s} "the script's image differs from the front-end's: ${s}")
endforeach()

# Visual Basic: run the script, compare the images.
run_vb_session(${WORK_DIR})
foreach(f ${fronts})
  string(REPLACE "/front-" "/vb-" v ${f})
  expect_same_file(${f} ${v} "the Visual Basic script's image differs from the front-end's: ${v}")
endforeach()
