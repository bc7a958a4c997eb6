# YACCESS under Xvfb creates a blob tool through its command (the name
# dialog answered with Enter), shows its building, analysis, selection and
# drawing pages, opens the Make Min Max dialog, and saves a screenshot of
# each for a person to look at; each must load, be of a dialog's size and
# not be one flat colour, and the run must end cleanly.
# Arguments: -DPROGRAM= -DXVFB_RUN= -DWORK_DIR= -DARTIFACTS= -DLSAN_SUPP=
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR} ${ARTIFACTS})
set(shots ${ARTIFACTS}/blob-building.png ${ARTIFACTS}/blob-analysis.png ${ARTIFACTS}/blob-selection.png
          ${ARTIFACTS}/blob-drawing.png ${ARTIFACTS}/make-min-max.png)
file(REMOVE ${shots})
list(GET shots 0 building)
list(GET shots 1 analysis)
list(GET shots 2 selection)
list(GET shots 3 drawing)
list(GET shots 4 minmax)
file(WRITE ${WORK_DIR}/commands.txt
     "wait 300\ncommand 32853\nwait 400\nenter 242\nwait 400\nscreenshot 214 ${building}\n"
     "select 214 12321 2\nwait 300\nscreenshot 214 ${analysis}\n"
     "select 214 12321 3\nwait 300\nscreenshot 214 ${selection}\n"
     "select 214 12321 4\nwait 300\nscreenshot 214 ${drawing}\n"
     "command 32920\nwait 400\nscreenshot 237 ${minmax}\nescape 237\nwait 100\nclose\n")
set(ENV{LUMARIX_UI_COMMANDS} ${WORK_DIR}/commands.txt)
set(ENV{LUMARIX_SETTINGS_USER} ${WORK_DIR}/user.settings)
set(ENV{LUMARIX_SETTINGS_MACHINE} ${WORK_DIR}/machine.settings)
set(ENV{XDG_DATA_HOME} ${WORK_DIR}/data)
set(ENV{XDG_CONFIG_HOME} ${WORK_DIR}/config)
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
