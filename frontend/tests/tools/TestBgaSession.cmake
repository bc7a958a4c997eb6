# A headless session through the BGA tool replays outside the front-end: the
# saved C++ script builds through lumarix-script from an installed tree and
# prints the front-end's figures (balls found, missing, extra, clutter, the
# average diameter and largest pitch to the last bit); the saved Visual
# Basic script (the tool records no Visual Basic line, see the divergence
# table) runs in lmxvb.
# Arguments: -DPREFIX= (or -DBUILD_DIR=) -DWORK_DIR= -DARTIFACTS= -DSESSION= -DCXX_FLAGS= -DCXX= -DLMXVB= -DREGSVR=
# -DMODULE= -DTABLE=
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/RecordedScriptSteps.cmake)
script_prefix(prefix)
execute_process(COMMAND ${SESSION} ${WORK_DIR} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the session failed: ${rc}")
endif()
# The model view's picture, for a person to look at.
if(ARTIFACTS)
  file(MAKE_DIRECTORY ${ARTIFACTS})
  execute_process(COMMAND convert ${WORK_DIR}/bga-model-view.bmp ${ARTIFACTS}/bga-model-view.png)
endif()

set(ENV{CXX} ${CXX})
set(ENV{CXXFLAGS} "${CXX_FLAGS}")
execute_process(COMMAND ${prefix}/bin/lumarix-script build ${WORK_DIR}/session.cpp -o ${WORK_DIR}/session
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc)
  file(READ ${WORK_DIR}/session.cpp text)
  message(FATAL_ERROR "lumarix-script build failed: ${err}\n--- script ---\n${text}")
endif()
execute_process(COMMAND ${WORK_DIR}/session RESULT_VARIABLE rc OUTPUT_VARIABLE figures)
if(rc)
  message(FATAL_ERROR "the built script failed: ${rc}")
endif()
file(READ ${WORK_DIR}/front-results.txt front)
if(NOT figures STREQUAL front)
  message(FATAL_ERROR "the script found '${figures}', the front-end '${front}'")
endif()

run_vb_session_with_divergences(${WORK_DIR} ${TABLE})
