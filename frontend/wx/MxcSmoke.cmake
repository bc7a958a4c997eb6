# YACCESS under Xvfb creates the matrix-code tool through its menu command
# (answering the name dialog), shows its five pages and saves a screenshot
# of each for a person to look at (checked as SmokeScreenshots.cmake says).
# Arguments: -DPROGRAM= -DXVFB_RUN= -DWORK_DIR= -DARTIFACTS= -DLSAN_SUPP=
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR} ${ARTIFACTS})
set(names autoread learn read print-quality advanced)
set(shots "")
foreach(n ${names})
  list(APPEND shots ${ARTIFACTS}/mxc-${n}.png)
endforeach()
file(REMOVE ${shots})
# The sheet is form 32967; its tab control 12320.
set(commands "waitfor main\npost 32967\nwaitfor 242\nenter 242\nwaitgone 242\nwaitfor 32967\n")
set(page 0)
foreach(shot ${shots})
  string(APPEND commands "select 32967 12320 ${page}\nscreenshot 32967 ${shot}\n")
  math(EXPR page "${page} + 1")
endforeach()
string(APPEND commands "click 500 1\nwaitgone 500\nanswers 7\nclose\n")
file(WRITE ${WORK_DIR}/commands.txt "${commands}")
include(${CMAKE_CURRENT_LIST_DIR}/SmokeScreenshots.cmake)
run_and_check_screenshots("${shots}")
