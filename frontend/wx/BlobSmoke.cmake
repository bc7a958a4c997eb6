# YACCESS under Xvfb creates a blob tool through its command (the name
# dialog answered with Enter), shows its building, analysis, selection and
# drawing pages, opens the Make Min Max dialog, and saves a screenshot of
# each for a person to look at; each must load, be of a dialog's size and
# not be one flat colour, and the run must end cleanly.
# Arguments: -DPROGRAM= -DXVFB_RUN= -DWORK_DIR= -DARTIFACTS= -DLSAN_SUPP=
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR} ${ARTIFACTS})
set(shots ${ARTIFACTS}/blob-building.png ${ARTIFACTS}/blob-analysis.png ${ARTIFACTS}/blob-selection.png
          ${ARTIFACTS}/blob-drawing.png ${ARTIFACTS}/make-min-max.png)
file(REMOVE ${shots})
list(GET shots 0 building)
list(GET shots 1 analysis)
list(GET shots 2 selection)
list(GET shots 3 drawing)
list(GET shots 4 minmax)
file(WRITE ${WORK_DIR}/commands.txt
     "waitfor main\npost 32853\nwaitfor 242\nenter 242\nwaitgone 242\nwaitfor 214\nscreenshot 214 ${building}\n"
     "select 214 12321 2\nscreenshot 214 ${analysis}\n"
     "select 214 12321 3\nscreenshot 214 ${selection}\n"
     "select 214 12321 4\nscreenshot 214 ${drawing}\n"
     "command 32920\nwaitfor 237\nscreenshot 237 ${minmax}\nescape 237\nwaitgone 237\nanswers 7\nclose\n")
include(${CMAKE_CURRENT_LIST_DIR}/SmokeScreenshots.cmake)
run_and_check_screenshots("${shots}")
