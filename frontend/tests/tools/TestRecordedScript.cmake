# A script saved by the front-end builds and runs through lumarix-script
# from an installed tree (the shared one the install fixture made, the same
# install the package test makes): the saved script is built with the
# installed command and run.
# Arguments: -DPREFIX= (or -DBUILD_DIR=) -DWORK_DIR= -DSAVER= -DCXX_FLAGS= -DCXX=
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/RecordedScriptSteps.cmake)
script_prefix(prefix)
execute_process(COMMAND ${SAVER} ${WORK_DIR}/startup.cpp ${WORK_DIR}/startup.bas Y_ANGLE_UNIT_GRADES
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "saving the scripts failed: ${rc}")
endif()
build_and_run_script(${prefix} ${WORK_DIR}/startup.cpp ${WORK_DIR}/startup)
