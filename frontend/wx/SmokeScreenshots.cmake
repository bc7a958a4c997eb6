# The Xvfb runs of YACCESS. Needs PROGRAM, XVFB_RUN, WORK_DIR and LSAN_SUPP
# set by the including script; PROGRAM_ARGS, when set, go to the program.

# Gives the programs run next settings, data and configuration folders under
# WORK_DIR, the leak suppressions of LSAN_SUPP and a quiet GTK (no
# accessibility bus, settings in memory).
function(use_own_session_environment)
  set(ENV{LUMARIX_SETTINGS_USER} ${WORK_DIR}/user.settings)
  set(ENV{LUMARIX_SETTINGS_MACHINE} ${WORK_DIR}/machine.settings)
  set(ENV{XDG_DATA_HOME} ${WORK_DIR}/data)
  set(ENV{XDG_CONFIG_HOME} ${WORK_DIR}/config)
  set(ENV{LSAN_OPTIONS} "suppressions=${LSAN_SUPP}:print_suppressions=0")
  set(ENV{NO_AT_BRIDGE} 1)
  set(ENV{GSETTINGS_BACKEND} memory)
  set(ENV{GTK_A11Y} none)
endfunction()

# Runs PROGRAM (with PROGRAM_ARGS) under Xvfb with the command file
# WORK_DIR/commands.txt, in settings and data folders of its own; it must end
# cleanly without GTK criticals. Its standard error is left in `err`.
function(run_yaccess_under_xvfb)
  set(ENV{LUMARIX_UI_COMMANDS} ${WORK_DIR}/commands.txt)
  use_own_session_environment()
  execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${PROGRAM} ${PROGRAM_ARGS}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 90)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "YACCESS ended with ${rc}\n${out}\n${err}")
  endif()
  if(err MATCHES "Gtk-CRITICAL")
    message(FATAL_ERROR "GTK criticals:\n${err}")
  endif()
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Runs it and checks each screenshot of `shots`: it loads, is of a dialog's
# size and is not one flat colour.
function(run_and_check_screenshots shots)
  run_yaccess_under_xvfb()
  foreach(shot ${shots})
    if(NOT EXISTS ${shot})
      message(FATAL_ERROR "no screenshot at ${shot}\n${err}")
    endif()
    execute_process(COMMAND identify -format "%w %h" ${shot} OUTPUT_VARIABLE size RESULT_VARIABLE rc)
    if(rc)
      message(FATAL_ERROR "${shot} does not load")
    endif()
    string(REPLACE " " ";" size "${size}")
    list(GET size 0 w)
    list(GET size 1 h)
    if(w LESS 300 OR h LESS 200 OR w GREATER 1280 OR h GREATER 1024)
      message(FATAL_ERROR "${shot} is ${w} x ${h}")
    endif()
    execute_process(COMMAND convert ${shot} -format "%[fx:standard_deviation]" info: OUTPUT_VARIABLE sd)
    if(sd LESS_EQUAL 0.01)
      message(FATAL_ERROR "${shot} is blank (standard deviation ${sd})")
    endif()
  endforeach()
endfunction()
