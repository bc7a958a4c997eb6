# A headless session through the character-verification tool replays outside
# the front-end: the saved C++ script builds through lumarix-script from an
# installed tree and inspects with the same figures, bit for bit, and the saved Visual Basic
# script runs in lmxvb, less the recorded lines listed in the divergence
# table beside this file.
# Arguments: -DPREFIX= (or -DBUILD_DIR=) -DWORK_DIR= -DSESSION= -DCXX_FLAGS= -DCXX= -DLMXVB= -DREGSVR= -DMODULE=
# -DTABLE=
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/RecordedScriptSteps.cmake)
script_prefix(prefix)
execute_process(COMMAND ${SESSION} ${WORK_DIR} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the session failed: ${rc}")
endif()
build_and_run_script(${prefix} ${WORK_DIR}/session.cpp ${WORK_DIR}/session)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/front-ocv.txt ${WORK_DIR}/script-ocv.txt
                RESULT_VARIABLE differ)
if(differ)
  message(FATAL_ERROR "the script's inspection differs from the tool's")
endif()
run_vb_session_with_divergences(${WORK_DIR} ${TABLE})
