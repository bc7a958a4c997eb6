# YACCESS under Xvfb creates a character-recognition tool through its menu
# command (answering the name dialog), shows its source, segmentation and
# recognition parameters pages and saves a screenshot of each for a person to
# look at (checked as SmokeScreenshots.cmake says).
# Arguments: -DPROGRAM= -DXVFB_RUN= -DWORK_DIR= -DARTIFACTS= -DLSAN_SUPP=
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR} ${ARTIFACTS})
set(shots ${ARTIFACTS}/ocr-source.png ${ARTIFACTS}/ocr-segmentation.png ${ARTIFACTS}/ocr-recognition-parameters.png)
file(REMOVE ${shots})
list(GET shots 0 source)
list(GET shots 1 segmentation)
list(GET shots 2 reco)
# The sheet is form 22300; its tab control 12420.
file(WRITE ${WORK_DIR}/commands.txt
     "waitfor main\npost 32903\nwaitfor 242\nenter 242\nwaitgone 242\nwaitfor 22300\nscreenshot 22300 ${source}\n"
     "select 22300 12420 5\nscreenshot 22300 ${segmentation}\n"
     "select 22300 12420 3\nscreenshot 22300 ${reco}\nclick 228 1\nwaitgone 228\nanswers 7\nclose\n")
include(${CMAKE_CURRENT_LIST_DIR}/SmokeScreenshots.cmake)
run_and_check_screenshots("${shots}")
