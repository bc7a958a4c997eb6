include(CMakePackageConfigHelpers)
get_property(libs GLOBAL PROPERTY LUMARIX_LIBRARIES)
# Lumarix::Lumarix in the package config gathers every library built here.
set(LUMARIX_PACKAGE_LIBRARIES "${libs}")
# The umbrella header, installed flat beside the libraries' own headers.
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/include/Lumarix.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lumarix)

install(EXPORT LumarixTargets NAMESPACE Lumarix:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Lumarix)
configure_package_config_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/LumarixConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/LumarixConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Lumarix)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/LumarixConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/LumarixConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/LumarixConfigVersion.cmake
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Lumarix)

set(LUMARIX_PC_LIBS "")
foreach(l ${libs})
  string(APPEND LUMARIX_PC_LIBS " -l${l}")
endforeach()
# The prefix follows from where the file itself lies (pkg-config's
# ${pcfiledir}), so the tree works from any install prefix and when moved.
# Directories given as absolute paths stay as given.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(LUMARIX_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
  set(LUMARIX_PC_LIBDIR "${CMAKE_INSTALL_LIBDIR}")
else()
  file(RELATIVE_PATH _pc_up "/root/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/root")
  string(REGEX REPLACE "/$" "" _pc_up "${_pc_up}")
  set(LUMARIX_PC_PREFIX "\${pcfiledir}/${_pc_up}")
  set(LUMARIX_PC_LIBDIR "\${prefix}/${CMAKE_INSTALL_LIBDIR}")
endif()
if(IS_ABSOLUTE "${CMAKE_INSTALL_INCLUDEDIR}")
  set(LUMARIX_PC_INCLUDEDIR "${CMAKE_INSTALL_INCLUDEDIR}")
else()
  set(LUMARIX_PC_INCLUDEDIR "\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}")
endif()
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/lumarix.pc.in ${CMAKE_CURRENT_BINARY_DIR}/lumarix.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/lumarix.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
