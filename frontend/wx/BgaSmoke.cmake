# YACCESS under Xvfb creates a BGA tool through its command (answering the
# name dialog) and saves screenshots of its six pages and of the model
# document's window (the model view, drawn while a model page is active) for
# a person to look at; each must load, be of a dialog's size and not be one
# flat colour, and the run must end cleanly (No to the exit questions).
# Arguments: -DPROGRAM= -DXVFB_RUN= -DWORK_DIR= -DARTIFACTS= -DLSAN_SUPP=
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR} ${ARTIFACTS})
set(names bga-package bga-arrays bga-components bga-inspect bga-calibrate bga-statistics)
set(shots ${ARTIFACTS}/bga-model.png)
foreach(n ${names})
  list(APPEND shots ${ARTIFACTS}/${n}.png)
endforeach()
file(REMOVE ${shots})
set(cmds "waitfor main\npost 32994\nwaitfor 242\nenter 242\nwaitgone 242\nwaitfor 283\nscreenshot 283 ${ARTIFACTS}/bga-package.png\n")
foreach(i 1 2 3 4 5)
  list(GET names ${i} n)
  string(APPEND cmds "select 283 12320 ${i}\nscreenshot 283 ${ARTIFACTS}/${n}.png\n")
  # The model view with the Arrays page's array.
  if(i EQUAL 1)
    string(APPEND cmds "screenshot child ${ARTIFACTS}/bga-model.png\n")
  endif()
endforeach()
string(APPEND cmds "answers 7 7 7\nclose\n")
file(WRITE ${WORK_DIR}/commands.txt "${cmds}")
include(${CMAKE_CURRENT_LIST_DIR}/SmokeScreenshots.cmake)
run_and_check_screenshots("${shots}")
