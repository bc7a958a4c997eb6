# A headless session through the matching and finding tools replays outside
# the front-end: the saved C++ script builds through lumarix-script from an
# installed tree and finds what the front-end found, and the saved Visual
# Basic script runs in lmxvb, less the recorded lines listed in the
# divergence table beside this file (each entry must still match a line, and
# must still be refused by the module).
# Arguments: -DBUILD_DIR= -DWORK_DIR= -DSESSION= -DCXX_FLAGS= -DCXX= -DLMXVB= -DREGSVR= -DMODULE= -DTABLE=
cmake_minimum_required(VERSION 3.20)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
include(${CMAKE_CURRENT_LIST_DIR}/RecordedScriptSteps.cmake)
install_build_tree(${BUILD_DIR} ${WORK_DIR}/prefix)
execute_process(COMMAND ${SESSION} ${WORK_DIR} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the session failed: ${rc}")
endif()

# C++: build, run, compare the findings.
build_and_run_script(${WORK_DIR}/prefix ${WORK_DIR}/session.cpp ${WORK_DIR}/session)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/front-results.txt ${WORK_DIR}/script-results.txt
                RESULT_VARIABLE differ)
if(differ)
  file(READ ${WORK_DIR}/front-results.txt front)
  file(READ ${WORK_DIR}/script-results.txt script)
  message(FATAL_ERROR "the script found otherwise:\n--- front-end ---\n${front}--- script ---\n${script}")
endif()

# Visual Basic: drop the table's lines, run the rest.
set(ENV{LUMARIX_SETTINGS_USER} ${WORK_DIR}/vb.user)
set(ENV{LUMARIX_SETTINGS_MACHINE} ${WORK_DIR}/vb.machine)
execute_process(COMMAND ${REGSVR} ${MODULE} RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "registering the module failed: ${rc}")
endif()
# Table rows are "| `regex` | ... |"; the first column is a CMake regular
# expression matching the recorded lines the module cannot take.
file(STRINGS ${TABLE} rows REGEX "^\\| `")
set(patterns "")
foreach(row IN LISTS rows)
  string(REGEX MATCH "^\\| `([^`]+)`" m "${row}")
  list(APPEND patterns "${CMAKE_MATCH_1}")
endforeach()
file(STRINGS ${WORK_DIR}/session.bas lines)
set(kept "")
set(matched "")
foreach(line IN LISTS lines)
  set(drop "")
  foreach(p IN LISTS patterns)
    if(line MATCHES "${p}")
      set(drop "${p}")
    endif()
  endforeach()
  if(drop STREQUAL "")
    string(APPEND kept "${line}\n")
  elseif(NOT drop IN_LIST matched)
    # The module still refuses the line where the script has it.
    list(APPEND matched "${drop}")
    file(WRITE ${WORK_DIR}/refused.bas "${kept}${line}\n")
    execute_process(COMMAND ${LMXVB} --timeout 60 ${WORK_DIR}/refused.bas RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
    if(NOT rc)
      message(FATAL_ERROR "the module now takes a line of the divergence table; remove its entry: ${line}")
    endif()
  endif()
endforeach()
foreach(p IN LISTS patterns)
  if(NOT p IN_LIST matched)
    message(FATAL_ERROR "divergence table entry matches no recorded line: ${p}")
  endif()
endforeach()
file(WRITE ${WORK_DIR}/session-run.bas "${kept}")
execute_process(COMMAND ${LMXVB} --timeout 60 ${WORK_DIR}/session-run.bas RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "lmxvb failed: ${out}${err}\n--- script ---\n${kept}")
endif()
