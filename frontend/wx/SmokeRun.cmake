# YACCESS starts under Xvfb, shows its main frame, runs a test-only command
# file (a screenshot, then close), exits 0 and prints no GTK criticals. The
# screenshot is kept under the artifacts folder for a person to look at and
# checked here: it loads, has the frame's size and is not one flat colour.
# With -DIMAGE_TOOL= the program first opens an image that the tool writes
# (the image document's window), and the screenshot is -DSHOT=.
# Arguments: -DPROGRAM= -DXVFB_RUN= -DWORK_DIR= -DARTIFACTS= -DLSAN_SUPP= [-DIMAGE_TOOL= -DSHOT=]
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR} ${ARTIFACTS})
if(NOT SHOT)
  set(SHOT yaccess-main.png)
endif()
set(shot ${ARTIFACTS}/${SHOT})
set(args "")
if(IMAGE_TOOL)
  execute_process(COMMAND ${IMAGE_TOOL} ${WORK_DIR}/smoke.tif RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "the test image was not written")
  endif()
  set(args ${WORK_DIR}/smoke.tif)
endif()
file(REMOVE ${shot})
file(WRITE ${WORK_DIR}/commands.txt "waitfor main\nscreenshot main ${shot}\nanswers 7\nclose\n")
set(PROGRAM_ARGS ${args})
include(${CMAKE_CURRENT_LIST_DIR}/SmokeScreenshots.cmake)
run_yaccess_under_xvfb()
if(NOT EXISTS ${shot})
  message(FATAL_ERROR "no screenshot at ${shot}\n${err}")
endif()
execute_process(COMMAND identify -format "%w %h" ${shot} OUTPUT_VARIABLE size RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the screenshot does not load")
endif()
string(REPLACE " " ";" size "${size}")
list(GET size 0 w)
list(GET size 1 h)
# Maximised on the 1280 x 1024 screen, or at the frame's own size when no
# window manager maximises it (widened to the menu bar's width when that is
# wider).
if(NOT ((w EQUAL 1280 AND h GREATER 900) OR (w GREATER_EQUAL 1024 AND w LESS_EQUAL 1280 AND h EQUAL 768)))
  message(FATAL_ERROR "the screenshot is ${w} x ${h}")
endif()
execute_process(COMMAND convert ${shot} -format "%[fx:standard_deviation]" info: OUTPUT_VARIABLE sd)
if(sd LESS_EQUAL 0.01)
  message(FATAL_ERROR "the screenshot is blank (standard deviation ${sd})")
endif()
