# A script saved by the front-end builds and runs through lumarix-script
# from an installed tree. The build tree is installed into a scratch prefix
# (the same install the package test makes), the saved script is built with
# the installed command and run.
# Arguments: -DBUILD_DIR= -DWORK_DIR= -DSAVER= -DCXX_FLAGS= -DCXX=
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
execute_process(COMMAND ${SAVER} ${WORK_DIR}/startup.cpp ${WORK_DIR}/startup.bas Y_ANGLE_UNIT_GRADES
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "saving the scripts failed: ${rc}")
endif()
set(ENV{CXX} ${CXX})
set(ENV{CXXFLAGS} "${CXX_FLAGS}")
execute_process(COMMAND ${WORK_DIR}/prefix/bin/lumarix-script build ${WORK_DIR}/startup.cpp -o ${WORK_DIR}/startup
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc)
  file(READ ${WORK_DIR}/startup.cpp text)
  message(FATAL_ERROR "lumarix-script build failed: ${err}\n--- script ---\n${text}")
endif()
execute_process(COMMAND ${WORK_DIR}/startup RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the built script failed: ${rc}")
endif()
