# The Visual Basic script of a session with kernel and vector documents runs
# in lmxvb against the registered automation module, and its own checks pass.
# Arguments: -DWORK_DIR= -DSESSION= -DLMXVB= -DREGSVR= -DMODULE=
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
function(run who)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(rc)
    if(EXISTS ${WORK_DIR}/session.bas)
      file(READ ${WORK_DIR}/session.bas text)
    endif()
    message(FATAL_ERROR "${who} failed (${rc}): ${out}${err}\n--- script ---\n${text}")
  endif()
endfunction()
run("the session" ${SESSION} ${WORK_DIR}/session.bas)
set(ENV{LUMARIX_SETTINGS_USER} ${WORK_DIR}/vb.user)
set(ENV{LUMARIX_SETTINGS_MACHINE} ${WORK_DIR}/vb.machine)
run("registering the module" ${REGSVR} ${MODULE})
run("lmxvb" ${LMXVB} ${WORK_DIR}/session.bas)
