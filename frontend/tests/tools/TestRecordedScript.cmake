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

# A script whose library call fails ends non-zero (a replay fails visibly),
# also when no trace wrapper reports the failure.
file(WRITE ${WORK_DIR}/failing.cpp
     "YImageBW8 Src(8, 8);  // YImageBW8 class instance\n"
     "YImageBW8 Dst;  // YImageBW8 class instance\n"
     "//  This section contains the operations code\n"
     "YSetTraceMode(Y_TRACE_SILENT);\n"
     "ImgScaleRotate(&Src, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, &Dst, 8);\n"
     "ImgScaleRotate(&Src, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, &Src, 8);\n")
set(ENV{CXX} ${CXX})
set(ENV{CXXFLAGS} "${CXX_FLAGS}")
execute_process(COMMAND ${prefix}/bin/lumarix-script build ${WORK_DIR}/failing.cpp -o ${WORK_DIR}/failing
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "lumarix-script build failed: ${err}")
endif()
execute_process(COMMAND ${WORK_DIR}/failing RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 1)
  message(FATAL_ERROR "a script whose library call failed ended with '${rc}', not 1")
endif()
