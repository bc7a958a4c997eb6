# YACCESS under Xvfb opens the grey threshold tool (both pages) and the
# colour threshold dialog through their commands and saves a screenshot of
# each for a person to look at; each must load, be of a dialog's size and
# not be one flat colour, and the run must end cleanly.
# Arguments: -DPROGRAM= -DXVFB_RUN= -DWORK_DIR= -DARTIFACTS= -DLSAN_SUPP=
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR} ${ARTIFACTS})
set(shots ${ARTIFACTS}/threshold-simple.png ${ARTIFACTS}/threshold-double.png ${ARTIFACTS}/colour-threshold.png)
file(REMOVE ${shots})
list(GET shots 0 simple)
list(GET shots 1 double)
list(GET shots 2 colour)
file(WRITE ${WORK_DIR}/commands.txt
     "waitfor main\ncommand 32848\nwaitfor 32848\nscreenshot 32848 ${simple}\n"
     "select 32848 12320 1\nscreenshot 32848 ${double}\n"
     "command 32938\nwaitfor 263\nscreenshot 263 ${colour}\nescape 263\nwaitgone 263\nclose\n")
include(${CMAKE_CURRENT_LIST_DIR}/SmokeScreenshots.cmake)
run_and_check_screenshots("${shots}")
