# Installs the build tree into a scratch prefix, then configures, builds and
# runs a separate project that finds it with find_package(Lumarix).
# Then moves the installed tree and builds and runs a consumer through
# pkg-config alone.
# Arguments: -DBUILD_DIR= -DSOURCE_DIR= -DWORK_DIR= -DCXX_FLAGS= -DGENERATOR= -DCXX= -DLIBDIR=
file(REMOVE_RECURSE ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "install failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/consumer -B ${WORK_DIR}/build -G ${GENERATOR}
                        -DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
                RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "configure failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "build failed: ${rc}")
endif()
foreach(exe consumer consumer_base consumer_all)
  execute_process(COMMAND ${WORK_DIR}/build/${exe} RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "${exe} failed: ${rc}")
  endif()
endforeach()
# pkg-config, from a prefix other than the one configured: the installed
# tree is moved first, so the file must find itself. A consumer compiles
# with nothing but its flags, and runs.
find_program(PKG_CONFIG pkg-config)
if(NOT PKG_CONFIG)
  message(FATAL_ERROR "pkg-config not found (scripts/setup installs it)")
endif()
set(moved ${WORK_DIR}/moved-prefix)
file(RENAME ${WORK_DIR}/prefix ${moved})
set(ENV{PKG_CONFIG_PATH} ${moved}/${LIBDIR}/pkgconfig)
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs lumarix OUTPUT_VARIABLE pc RESULT_VARIABLE rc
                OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${PKG_CONFIG} --variable=libdir lumarix OUTPUT_VARIABLE libdir
                OUTPUT_STRIP_TRAILING_WHITESPACE)
if(rc OR NOT pc MATCHES "-lOrva")
  message(FATAL_ERROR "pkg-config lumarix failed: ${pc}")
endif()
file(REAL_PATH "${libdir}" libdir)
file(REAL_PATH "${moved}/${LIBDIR}" expected)
if(NOT libdir STREQUAL expected)
  message(FATAL_ERROR "pkg-config points at ${libdir}, not the moved tree ${expected}")
endif()
separate_arguments(pc_args UNIX_COMMAND "${pc}")
separate_arguments(cxx_args UNIX_COMMAND "${CXX_FLAGS}")
execute_process(COMMAND ${CXX} -std=c++20 ${cxx_args} ${SOURCE_DIR}/examples/consumer/with_pkg_config.cpp
                        -o ${WORK_DIR}/with_pkg_config ${pc_args}
                RESULT_VARIABLE rc ERROR_VARIABLE err)
if(rc)
  message(FATAL_ERROR "compiling through pkg-config (${pc}) failed: ${err}")
endif()
set(ENV{LD_LIBRARY_PATH} ${libdir})
execute_process(COMMAND ${WORK_DIR}/with_pkg_config RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "the pkg-config consumer failed: ${rc}")
endif()
