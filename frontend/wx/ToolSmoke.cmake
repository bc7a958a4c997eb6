# YACCESS under Xvfb creates a matching tool and a finder through their
# commands (answering the name dialog) and saves a screenshot of their pages
# for a person to look at; each must load, be of a dialog's size and not be
# one flat colour, and the run must end cleanly (No to the exit question).
# Arguments: -DPROGRAM= -DXVFB_RUN= -DWORK_DIR= -DARTIFACTS= -DLSAN_SUPP=
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR} ${ARTIFACTS})
set(names match-learning match-matching match-results match-dontcare find-learning find-finding find-results)
set(shots "")
foreach(n ${names})
  list(APPEND shots ${ARTIFACTS}/${n}.png)
endforeach()
file(REMOVE ${shots})
set(cmds "waitfor main\npost 32923\nwaitfor 242\nenter 242\nwaitgone 242\nwaitfor 32923\nscreenshot 32923 ${ARTIFACTS}/match-learning.png\n")
foreach(page 1 2 3)
  list(GET names ${page} n)
  string(APPEND cmds "select 32923 12320 ${page}\nscreenshot 32923 ${ARTIFACTS}/${n}.png\n")
endforeach()
string(APPEND cmds "post 33031\nwaitfor 242\nenter 242\nwaitgone 242\nwaitfor 33031\nscreenshot 33031 ${ARTIFACTS}/find-learning.png\n")
string(APPEND cmds "select 33031 12320 1\nscreenshot 33031 ${ARTIFACTS}/find-finding.png\n")
string(APPEND cmds "select 33031 12320 2\nscreenshot 33031 ${ARTIFACTS}/find-results.png\n")
string(APPEND cmds "answers 7 7 7\nclose\n")
file(WRITE ${WORK_DIR}/commands.txt "${cmds}")
include(${CMAKE_CURRENT_LIST_DIR}/SmokeScreenshots.cmake)
run_and_check_screenshots("${shots}")
