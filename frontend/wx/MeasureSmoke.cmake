# YACCESS under Xvfb opens an image, creates a line measurement tool through
# its command (the name dialog answered with Enter), picks the image as the
# tool's source and saves a screenshot of the tool for a person to look at;
# then the same for a point measurement tool, whose window shows the plot
# panel under its pages. Each must load, be of a tool's size and not be one
# flat colour, and the run must end cleanly.
# Arguments: -DPROGRAM= -DXVFB_RUN= -DWORK_DIR= -DARTIFACTS= -DLSAN_SUPP= -DIMAGE_TOOL=
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR} ${ARTIFACTS})
set(shot ${ARTIFACTS}/measure-line.png)
set(point_shot ${ARTIFACTS}/measure-point.png)
file(REMOVE ${shot} ${point_shot})
execute_process(COMMAND ${IMAGE_TOOL} ${WORK_DIR}/smoke.tif RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the test image was not written")
endif()
file(WRITE ${WORK_DIR}/commands.txt
     "waitfor main\ncommand 32908\nwaitfor 201\nenter 201\nwaitgone 201\nwaitfor 231\nselect 231 1437 0\nwaitfor 117\n"
     "screenshot 117 ${shot}\n"
     "command 32887\nwaitfor 201\nenter 201\nwaitgone 201\nwaitfor 197\nselect 197 1437 0\nwaitfor 117\n"
     "screenshot 117 ${point_shot}\nanswers 7\nclose\n")
set(PROGRAM_ARGS ${WORK_DIR}/smoke.tif)
include(${CMAKE_CURRENT_LIST_DIR}/SmokeScreenshots.cmake)
run_and_check_screenshots("${shot};${point_shot}")
