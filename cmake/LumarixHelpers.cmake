# lumarix_library(NAME <target> DIR <folder> [DEPS <targets>...])
#   One shared library per deliverable: every .cpp of the folder (and of its
#   family sub-folders), public headers installed flat.
function(lumarix_library)
  cmake_parse_arguments(L "" "NAME" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/tests/")
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER hdrs EXCLUDE REGEX "/tests/|/internal/|_internal\\.h$")
  add_library(${L_NAME} SHARED ${srcs})
  add_library(Lumarix::${L_NAME} ALIAS ${L_NAME})
  file(GLOB_RECURSE subdirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  set(incdirs ${CMAKE_CURRENT_SOURCE_DIR})
  foreach(d ${subdirs})
    if(IS_DIRECTORY ${d} AND NOT d MATCHES "/tests")
      list(APPEND incdirs ${d})
    endif()
  endforeach()
  foreach(d ${incdirs})
    target_include_directories(${L_NAME} PUBLIC $<BUILD_INTERFACE:${d}>)
  endforeach()
  target_include_directories(${L_NAME} PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/lumarix>)
  target_link_libraries(${L_NAME} PUBLIC ${L_DEPS} PRIVATE ${L_PRIVATE_DEPS})
  # A missing symbol fails the library link, not some later executable.
  target_link_options(${L_NAME} PRIVATE -Wl,--no-undefined)
  set_target_properties(${L_NAME} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR})
  install(TARGETS ${L_NAME} EXPORT LumarixTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${hdrs} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lumarix)
  set_property(GLOBAL APPEND PROPERTY LUMARIX_LIBRARIES ${L_NAME})
endfunction()

# lumarix_tests(<library>): one GoogleTest executable per tests/*_test.cpp,
# so a broken test file never stops the others from building.
#   lumarix_tests(<library> [DIR <folder>] [LIBS <more targets>...])
function(lumarix_tests lib)
  if(NOT LUMARIX_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "DIR" "LIBS" ${ARGN})
  if(NOT T_DIR)
    set(T_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  get_filename_component(prefix ${T_DIR} NAME)
  file(GLOB tests CONFIGURE_DEPENDS ${T_DIR}/tests/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${T_DIR}/tests/support/*.cpp ${CMAKE_SOURCE_DIR}/testsupport/*.cpp)
  foreach(t ${tests})
    get_filename_component(n ${t} NAME_WE)
    set(exe ${prefix}_${n})
    add_executable(${exe} ${t} ${support})
    target_include_directories(${exe} PRIVATE ${T_DIR}/tests ${CMAKE_SOURCE_DIR}/testsupport)
    target_link_libraries(${exe} PRIVATE ${lib} ${T_LIBS} GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST
                         PROPERTIES ENVIRONMENT "LUMARIX_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
  endforeach()
endfunction()
