# Runs the forms tours under Xvfb (a 1280 x 1024 screen): yaccess_forms_tour
# (every form of the front-end) and, with -DAX_TOUR=, the control modules'
# property pages (ax_pages_demo --tour). Each must report no problem, end
# with 0 and write nothing of GTK's (no warning, no critical) or a failed wx
# check to standard error. The screenshots stay in ARTIFACTS.
# Arguments: -DTOUR= [-DAX_TOUR=] -DXVFB_RUN= -DWORK_DIR= -DARTIFACTS= -DLSAN_SUPP= -DIMAGE_TOOL=
file(REMOVE_RECURSE ${WORK_DIR} ${ARTIFACTS})
file(MAKE_DIRECTORY ${WORK_DIR} ${ARTIFACTS})
execute_process(COMMAND ${IMAGE_TOOL} ${WORK_DIR}/tour.tif RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the test image was not written")
endif()
include(${CMAKE_CURRENT_LIST_DIR}/SmokeScreenshots.cmake)
use_own_session_environment()
set(runs "${TOUR} ${ARTIFACTS} ${WORK_DIR}/tour.tif")
if(AX_TOUR)
  list(APPEND runs "${AX_TOUR} --tour ${ARTIFACTS}")
endif()
set(failures "")
foreach(run ${runs})
  separate_arguments(command UNIX_COMMAND "${run}")
  execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${command}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 200)
  message(STATUS "${run}\n${out}")
  if(NOT rc EQUAL 0)
    string(APPEND failures "${run} ended with ${rc}\n${out}\n${err}\n")
  endif()
  string(REGEX MATCHALL "[^\n]*(Gtk-WARNING|Gtk-CRITICAL|GLib-GObject-WARNING|GLib-GObject-CRITICAL|wxWidgets assertion failed)[^\n]*" toolkit "${err}")
  if(toolkit)
    string(REPLACE ";" "\n" toolkit "${toolkit}")
    string(APPEND failures "${run} wrote to standard error:\n${toolkit}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
