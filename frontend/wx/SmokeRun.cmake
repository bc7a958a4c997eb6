# YACCESS starts under Xvfb, shows its main frame, runs a test-only command
# file (a screenshot, then close), exits 0 and prints no GTK criticals. The
# screenshot is kept under the artifacts folder for a person to look at and
# checked here: it loads, has the frame's size and is not one flat colour.
# Arguments: -DPROGRAM= -DXVFB_RUN= -DWORK_DIR= -DARTIFACTS= -DLSAN_SUPP=
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR} ${ARTIFACTS})
set(shot ${ARTIFACTS}/yaccess-main.png)
file(REMOVE ${shot})
file(WRITE ${WORK_DIR}/commands.txt "wait 300\nscreenshot main ${shot}\nclose\n")
set(ENV{LUMARIX_UI_COMMANDS} ${WORK_DIR}/commands.txt)
set(ENV{LUMARIX_SETTINGS_USER} ${WORK_DIR}/user.settings)
set(ENV{LUMARIX_SETTINGS_MACHINE} ${WORK_DIR}/machine.settings)
set(ENV{XDG_DATA_HOME} ${WORK_DIR}/data)
set(ENV{XDG_CONFIG_HOME} ${WORK_DIR}/config)
# The toolkit's own allocations at exit are not this program's leaks.
set(ENV{LSAN_OPTIONS} "suppressions=${LSAN_SUPP}:print_suppressions=0")
set(ENV{NO_AT_BRIDGE} 1)
set(ENV{GSETTINGS_BACKEND} memory)
set(ENV{GTK_A11Y} none)
execute_process(COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24" ${PROGRAM}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 90)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "YACCESS ended with ${rc}\n${out}\n${err}")
endif()
if(err MATCHES "Gtk-CRITICAL")
  message(FATAL_ERROR "GTK criticals:\n${err}")
endif()
if(NOT EXISTS ${shot})
  message(FATAL_ERROR "no screenshot at ${shot}\n${err}")
endif()
execute_process(COMMAND identify -format "%w %h" ${shot} OUTPUT_VARIABLE size RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the screenshot does not load")
endif()
string(REPLACE " " ";" size "${size}")
list(GET size 0 w)
list(GET size 1 h)
# Maximised on the 1280 x 1024 screen, or at the frame's own size when no
# window manager maximises it (wider when the toolkit widens the frame to
# fit the whole menu bar).
if(NOT ((w EQUAL 1280 AND h GREATER 900) OR (w GREATER_EQUAL 1024 AND w LESS_EQUAL 1280 AND h EQUAL 768)))
  message(FATAL_ERROR "the screenshot is ${w} x ${h}")
endif()
execute_process(COMMAND convert ${shot} -format "%[fx:standard_deviation]" info: OUTPUT_VARIABLE sd)
if(sd LESS_EQUAL 0.01)
  message(FATAL_ERROR "the screenshot is blank (standard deviation ${sd})")
endif()
