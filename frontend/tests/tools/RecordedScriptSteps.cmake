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

# Builds the saved C++ script with the installed lumarix-script (compiler CXX,
# flags CXX_FLAGS) and runs it; any failure ends the test.
function(build_and_run_script prefix cpp exe)
  set(ENV{CXX} ${CXX})
  set(ENV{CXXFLAGS} "${CXX_FLAGS}")
  execute_process(COMMAND ${prefix}/bin/lumarix-script build ${cpp} -o ${exe} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(rc)
    file(READ ${cpp} text)
    message(FATAL_ERROR "lumarix-script build failed: ${err}\n--- script ---\n${text}")
  endif()
  execute_process(COMMAND ${exe} RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "the built script failed: ${rc}")
  endif()
endfunction()
