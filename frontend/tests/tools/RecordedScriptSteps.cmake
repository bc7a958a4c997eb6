# Steps shared by the tests that build a saved script outside the front-end
# (included by the -P scripts beside this file).

# Installs the build tree into PREFIX (the same install the package test makes).
function(install_build_tree build_dir prefix)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${build_dir} --prefix ${prefix}
                  RESULT_VARIABLE rc OUTPUT_QUIET)
  if(rc)
    message(FATAL_ERROR "install failed: ${rc}")
  endif()
endfunction()

# Sets VAR to the installed tree the test builds its script from: the shared
# one the install fixture made (-DPREFIX=), or else an install of BUILD_DIR
# of the test's own in WORK_DIR/prefix.
function(script_prefix var)
  if(PREFIX)
    if(NOT EXISTS ${PREFIX}/bin/lumarix-script)
      message(FATAL_ERROR "no installed tree at ${PREFIX} (the install fixture did not run)")
    endif()
    set(${var} ${PREFIX} PARENT_SCOPE)
  else()
    install_build_tree(${BUILD_DIR} ${WORK_DIR}/prefix)
    set(${var} ${WORK_DIR}/prefix PARENT_SCOPE)
  endif()
endfunction()

# Empties WORK_DIR, sets VAR to the installed tree (script_prefix) and runs
# the headless session program SESSION into WORK_DIR; a failure ends the test.
function(start_session var)
  file(REMOVE_RECURSE ${WORK_DIR})
  file(MAKE_DIRECTORY ${WORK_DIR})
  script_prefix(prefix)
  execute_process(COMMAND ${SESSION} ${WORK_DIR} RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "the session failed: ${rc}")
  endif()
  set(${var} ${prefix} PARENT_SCOPE)
endfunction()

# Ends the test with MESSAGE unless files A and B hold the same bytes.
function(expect_same_file a b message)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${a} ${b} RESULT_VARIABLE differ)
  if(differ)
    message(FATAL_ERROR "${message}")
  endif()
endfunction()

# Builds the saved C++ script, runs it and ends the test unless what it
# prints equals the front-end's figures in WORK_DIR/front-results.txt.
function(expect_script_prints_front_results prefix)
  build_and_run_script(${prefix} ${WORK_DIR}/session.cpp ${WORK_DIR}/session OUTPUT figures)
  file(READ ${WORK_DIR}/front-results.txt front)
  if(NOT figures STREQUAL front)
    message(FATAL_ERROR "the script found '${figures}', the front-end '${front}'")
  endif()
endfunction()

# Builds the saved C++ script with the installed lumarix-script (compiler CXX,
# flags CXX_FLAGS) and runs it; any failure ends the test. OUTPUT <var>: what
# the script printed.
function(build_and_run_script prefix cpp exe)
  cmake_parse_arguments(B "" "OUTPUT" "" ${ARGN})
  set(ENV{CXX} ${CXX})
  set(ENV{CXXFLAGS} "${CXX_FLAGS}")
  execute_process(COMMAND ${prefix}/bin/lumarix-script build ${cpp} -o ${exe} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(rc)
    file(READ ${cpp} text)
    message(FATAL_ERROR "lumarix-script build failed: ${err}\n--- script ---\n${text}")
  endif()
  execute_process(COMMAND ${exe} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
  if(rc)
    message(FATAL_ERROR "the built script failed: ${rc}")
  endif()
  if(B_OUTPUT)
    set(${B_OUTPUT} "${out}" PARENT_SCOPE)
  else()
    message(STATUS "${out}")
  endif()
endfunction()

# Registers the module, then runs WORK_DIR/session.bas in lmxvb to its end;
# any line the module refuses ends the test, and so does output other than
# WORK_DIR/front-vb.txt when the session wrote one (the figures the script
# prints). Further arguments go to lmxvb's run (e.g. --dump-images DIR).
function(run_vb_session work_dir)
  set(ENV{LUMARIX_SETTINGS_USER} ${work_dir}/vb.user)
  set(ENV{LUMARIX_SETTINGS_MACHINE} ${work_dir}/vb.machine)
  execute_process(COMMAND ${REGSVR} ${MODULE} RESULT_VARIABLE rc OUTPUT_QUIET)
  if(rc)
    message(FATAL_ERROR "registering the module failed: ${rc}")
  endif()
  execute_process(COMMAND ${LMXVB} --timeout 60 ${ARGN} ${work_dir}/session.bas
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc)
    file(READ ${work_dir}/session.bas script)
    message(FATAL_ERROR "lmxvb failed: ${out}${err}\n--- script ---\n${script}")
  endif()
  # The figures the script printed, against the front-end's (front-vb.txt).
  file(WRITE ${work_dir}/vb-output.txt "${out}")
  if(EXISTS ${work_dir}/front-vb.txt)
    file(READ ${work_dir}/front-vb.txt front)
    if(NOT out STREQUAL front)
      message(FATAL_ERROR "the Visual Basic script printed '${out}', the front-end found '${front}'")
    endif()
  endif()
endfunction()
