# What the three control modules (LUMARIX, YQuentaACL, YDisplayACL) share:
# the entry-point code (ControlModule.*) and the type-library generator
# (controls/typelib/gen_typelib.py).
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(LUMARIX_CONTROL_MODULE_DIR ${CMAKE_CURRENT_LIST_DIR})
get_filename_component(LUMARIX_TYPELIB_GENERATOR ${CMAKE_CURRENT_LIST_DIR}/../typelib/gen_typelib.py ABSOLUTE)

# lumarix_control_module(<library> DATA <data file> HEADER <header name> [NAMESPACE <namespace>])
#   Builds the shared entry-point code into the module, and generates
#   <binary dir>/generated/<header name> from the module's type-library data
#   (target <library>_typelib; the header's path in <library>_TYPELIB_HEADER).
#   The data file is installed for hosts.
function(lumarix_control_module target)
  cmake_parse_arguments(M "" "DATA;HEADER;NAMESPACE" "" ${ARGN})
  target_sources(${target}_objects PRIVATE ${LUMARIX_CONTROL_MODULE_DIR}/ControlModule.cpp)
  target_include_directories(${target}_objects PRIVATE ${LUMARIX_CONTROL_MODULE_DIR})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/generated/${M_HEADER})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
    COMMAND Python3::Interpreter ${LUMARIX_TYPELIB_GENERATOR} ${M_DATA} ${out} ${M_NAMESPACE}
    DEPENDS ${M_DATA} ${LUMARIX_TYPELIB_GENERATOR}
    COMMENT "Generating the ${target} type library")
  add_custom_target(${target}_typelib DEPENDS ${out})
  add_dependencies(${target}_objects ${target}_typelib)
  target_include_directories(${target}_objects PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
  install(FILES ${M_DATA} DESTINATION ${CMAKE_INSTALL_DATADIR}/lumarix/typelib)
  set(${target}_TYPELIB_HEADER ${out} PARENT_SCOPE)
endfunction()
