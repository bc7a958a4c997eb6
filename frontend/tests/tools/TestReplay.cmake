# Replays a recorded session end to end. A headless session writes its
# result and both scripts; the C++ script, built through the installed
# lumarix-script, and the Visual Basic script, run by lmxvb against the
# registered automation module, must each write the same result file.
# Arguments: -DPREFIX= (or -DBUILD_DIR=) -DWORK_DIR= -DSESSION= -DLMXVB= -DREGSVR= -DMODULE= -DCXX_FLAGS= -DCXX=
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/session)
set(S ${WORK_DIR}/session)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}\n${err}")
  endif()
endfunction()

function(expect_same_result who script)
  if(NOT EXISTS ${S}/result.tif)
    file(READ ${script} text)
    message(FATAL_ERROR "${who} wrote no result.tif\n--- script ---\n${text}")
  endif()
  file(SHA256 ${S}/result.tif got)
  file(SHA256 ${S}/expected.tif want)
  if(NOT got STREQUAL want)
    file(READ ${script} text)
    message(FATAL_ERROR "${who} wrote a different result.tif\n--- script ---\n${text}")
  endif()
  file(REMOVE ${S}/result.tif)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/RecordedScriptSteps.cmake)
script_prefix(prefix)
run("the session" ${SESSION} ${S})
file(RENAME ${S}/result.tif ${S}/expected.tif)

set(ENV{CXX} ${CXX})
set(ENV{CXXFLAGS} "${CXX_FLAGS}")
run("lumarix-script build" ${prefix}/bin/lumarix-script build ${S}/session.cpp -o ${S}/session)
run("the C++ script" ${S}/session)
expect_same_result("The C++ script" ${S}/session.cpp)

set(ENV{LUMARIX_SETTINGS_USER} ${WORK_DIR}/vb.user)
set(ENV{LUMARIX_SETTINGS_MACHINE} ${WORK_DIR}/vb.machine)
run("registering the module" ${REGSVR} ${MODULE})
run("lmxvb" ${LMXVB} ${S}/session.bas)
expect_same_result("The Visual Basic script" ${S}/session.bas)
