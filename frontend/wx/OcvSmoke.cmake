# YACCESS under Xvfb creates a character-verification tool through its menu
# command (answering the name dialog), shows its four pages and the
# parameter and results dialogs the third page opens, and saves a
# screenshot of each for a person to look at (checked as
# SmokeScreenshots.cmake says).
# Arguments: -DPROGRAM= -DXVFB_RUN= -DWORK_DIR= -DARTIFACTS= -DLSAN_SUPP=
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR} ${ARTIFACTS})
# The character position dialog is shot too, but is lower than the check's
# minimum height.
set(names learn inspect results advanced text-position text-quality char-quality)
set(shots "")
foreach(n ${names})
  list(APPEND shots ${ARTIFACTS}/ocv-${n}.png)
endforeach()
file(REMOVE ${shots})
set(A ${ARTIFACTS})
# The sheet is form 32947, its tabs 12320; the results page is form 286.
file(WRITE ${WORK_DIR}/commands.txt
     "waitfor main\npost 32947\nwaitfor 242\nenter 242\nwaitgone 242\nwaitfor 32947\nscreenshot 32947 ${A}/ocv-learn.png\n"
     "select 32947 12320 1\nscreenshot 32947 ${A}/ocv-inspect.png\n"
     "select 32947 12320 3\nscreenshot 32947 ${A}/ocv-advanced.png\n"
     "select 32947 12320 2\nscreenshot 32947 ${A}/ocv-results.png\n"
     "click 286 1989\nwaitfor 130\nscreenshot 130 ${A}/ocv-text-position.png\nclick 286 1989\nwaitgone 130\n"
     "click 286 1990\nwaitfor 283\nscreenshot 283 ${A}/ocv-text-quality.png\nclick 286 1990\nwaitgone 283\n"
     "click 286 1991\nwaitfor 288\nscreenshot 288 ${A}/ocv-char-position.png\nclick 286 1991\nwaitgone 288\n"
     "click 286 1992\nwaitfor 133\nscreenshot 133 ${A}/ocv-char-quality.png\nclick 286 1992\nwaitgone 133\n"
     "answers 7\nclose\n")
include(${CMAKE_CURRENT_LIST_DIR}/SmokeScreenshots.cmake)
run_and_check_screenshots("${shots}")
