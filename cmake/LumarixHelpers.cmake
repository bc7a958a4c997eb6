# lumarix_library(NAME <target> [DEPS <targets>...] [PRIVATE_DEPS <targets>...])
#   One shared library per deliverable, laid out the same way everywhere:
#     include/        public headers, installed flat (#include "Orva.h")
#     src/<family>/   sources and private headers, included by path from
#                     src/ (#include "arith/ArithRows.h")
#     tests/          *_test.cpp, one GoogleTest executable each
#   Vector bodies are the sources named *Sse2.cpp, *Ssse3.cpp or *Avx2.cpp:
#   each instruction set's bodies are compiled as an object library of their
#   own with that set's flags, and the core picks one at run time.
set(LUMARIX_HELPERS_DIR ${CMAKE_CURRENT_LIST_DIR})

function(lumarix_library)
  cmake_parse_arguments(L "" "NAME" "DEPS;PRIVATE_DEPS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/src/*.cpp ${dir}/src/*.c)
  file(GLOB hdrs CONFIGURE_DEPENDS ${dir}/include/*.h)
  set(simd_srcs_SSE2 ${srcs})
  list(FILTER simd_srcs_SSE2 INCLUDE REGEX "Sse2\\.cpp$")
  set(simd_srcs_SSSE3 ${srcs})
  list(FILTER simd_srcs_SSSE3 INCLUDE REGEX "Ssse3\\.cpp$")
  set(simd_srcs_AVX2 ${srcs})
  list(FILTER simd_srcs_AVX2 INCLUDE REGEX "Avx2\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "(Sse2|Ssse3|Avx2)\\.cpp$")

  # The sources are compiled once, as an object library: the shared library
  # is made of these objects, and a program that links the libraries
  # statically (lumarix_link_static) takes the same objects. Settings given
  # to the shared library after this call reach the objects too.
  set(objs ${L_NAME}_objects)
  add_library(${objs} OBJECT ${srcs})
  target_include_directories(${objs} PRIVATE ${dir}/include ${dir}/src
                             $<TARGET_PROPERTY:${L_NAME},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${objs} PRIVATE $<TARGET_PROPERTY:${L_NAME},COMPILE_DEFINITIONS>)
  target_compile_options(${objs} PRIVATE $<TARGET_PROPERTY:${L_NAME},COMPILE_OPTIONS>)
  target_link_libraries(${objs} PRIVATE ${L_DEPS} lumarix_core ${L_PRIVATE_DEPS})
  add_library(${L_NAME} SHARED $<TARGET_OBJECTS:${objs}>)
  add_library(Lumarix::${L_NAME} ALIAS ${L_NAME})
  target_include_directories(${L_NAME}
    PUBLIC $<BUILD_INTERFACE:${dir}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/lumarix>
    PRIVATE ${dir}/src)
  target_link_libraries(${L_NAME} PUBLIC ${L_DEPS} PRIVATE lumarix_core ${L_PRIVATE_DEPS})

  set(simd_objects "")
  foreach(isa SSE2 SSSE3 AVX2)
    if(NOT simd_srcs_${isa})
      continue()
    endif()
    string(TOLOWER ${isa} lower)
    set(obj ${L_NAME}_${lower})
    add_library(${obj} OBJECT ${simd_srcs_${isa}})
    target_compile_options(${obj} PRIVATE ${LUMARIX_SIMD_FLAGS_${isa}})
    target_include_directories(${obj} PRIVATE ${dir}/src ${dir}/include)
    target_link_libraries(${obj} PRIVATE lumarix_core ${L_DEPS})
    target_sources(${L_NAME} PRIVATE $<TARGET_OBJECTS:${obj}>)
    list(APPEND simd_objects $<TARGET_OBJECTS:${obj}>)
  endforeach()
  if(simd_objects AND LUMARIX_TESTS)
    # A body compiled for one instruction set must not export a function the
    # linker could pick for callers on a processor without it.
    add_test(NAME simd.${L_NAME}.bodies_are_private
             COMMAND ${CMAKE_COMMAND} "-DOBJECTS=${simd_objects}" -DNM=${CMAKE_NM}
                     -P ${PROJECT_SOURCE_DIR}/cmake/CheckSimdObjects.cmake)
  endif()

  # A missing symbol fails the library link, not some later executable.
  # (clang leaves the sanitizer runtimes out of shared libraries, so only with GCC.)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options(${L_NAME} PRIVATE -Wl,--no-undefined)
  endif()
  set_target_properties(${L_NAME} PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
                                             LUMARIX_SOURCE_DIR ${dir})
  install(TARGETS ${L_NAME} EXPORT LumarixTargets
          LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
          ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
          RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${hdrs} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lumarix)
  set_property(GLOBAL APPEND PROPERTY LUMARIX_LIBRARIES ${L_NAME})
endfunction()

# lumarix_link_static(<target> <library>...)
#   Links the given libraries into <target> as objects (the same objects their
#   shared libraries are made of), so the program carries one static copy of
#   each and of its process-wide state, and needs none of the shared
#   libraries at run time. Every library the given ones depend on must be
#   listed too; their other dependencies (JPEG, dl, X11, ...) are linked as
#   they are.
function(lumarix_link_static target)
  get_property(all GLOBAL PROPERTY LUMARIX_LIBRARIES)
  set(external "")
  foreach(lib ${ARGN})
    get_target_property(parts ${lib} SOURCES)
    target_sources(${target} PRIVATE ${parts})
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
    get_target_property(deps ${lib} LINK_LIBRARIES)
    foreach(d ${deps})
      if(NOT d IN_LIST all AND NOT d STREQUAL "lumarix_core")
        list(APPEND external ${d})
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES external)
  target_link_libraries(${target} PRIVATE ${external})
endfunction()

set(LUMARIX_SIMD_FLAGS_SSE2 -msse2)
set(LUMARIX_SIMD_FLAGS_SSSE3 -mssse3)
set(LUMARIX_SIMD_FLAGS_AVX2 -mavx2)

# lumarix_tests(<library> [DIR <folder>] [LIBS <more targets>...] [LABELS <labels>...] [NO_PCH])
#   One GoogleTest executable per <folder>/tests/*_test.cpp (default: the
#   current folder), so a broken test file never stops the others from
#   building. Tests see the library's private headers and the shared test
#   support. LABELS go on every test of these executables; executables
#   labelled "tsan" also join the target tsan_tests, which the
#   ThreadSanitizer stage builds and runs (ctest -L tsan). NO_PCH: for
#   programs compiled with definitions the precompiled header was not made
#   with (wxWidgets' _FILE_OFFSET_BITS, for one), which would refuse it.
#
#   With LUMARIX_UNITY (scripts/test) a folder's test files are compiled in
#   batches of LUMARIX_UNITY_TEST_BATCH instead, one translation unit and one
#   program per batch, <folder>_tests_<n> (CTest runs each batch as one test
#   of that name): the headers, GoogleTest's templates, the link and the
#   sanitized program's start then cost once per batch instead of once per
#   file. Each test keeps its GoogleTest name (the unity check makes sure no
#   two files of a folder share one), and each program carries as CTest
#   labels the programs of its files ("imaging_arith_test", its own name
#   when it is one file's): one test, batched or not, runs with
#     GTEST_FILTER='Suite.Case' ctest -L '^imaging_arith_test$'
#   (or the batch program with --gtest_filter). Kept out of the batches, one
#   program each as in the plain build: the files of LUMARIX_UNITY_SKIP
#   (cmake/LumarixUnity.cmake, with their reasons), the folders whose tests
#   are labelled "tsan" (threaded tests of process-wide services, built once
#   more by the ThreadSanitizer stage), and NO_PCH folders.
function(lumarix_tests lib)
  if(NOT LUMARIX_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "NO_PCH" "DIR" "LIBS;LABELS" ${ARGN})
  if(NOT T_DIR)
    set(T_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  get_filename_component(prefix ${T_DIR} NAME)
  file(GLOB tests CONFIGURE_DEPENDS ${T_DIR}/tests/*_test.cpp)
  file(GLOB support CONFIGURE_DEPENDS ${T_DIR}/tests/support/*.cpp)
  # The folder's support files are compiled once for all of its programs.
  if(support)
    add_library(${prefix}_test_support OBJECT ${support})
    target_include_directories(${prefix}_test_support PRIVATE ${T_DIR}/tests ${T_DIR}/src)
    target_link_libraries(${prefix}_test_support PRIVATE ${lib} ${T_LIBS} lumarix_testsupport GTest::gtest)
    lumarix_test_flags(${prefix}_test_support)
    target_compile_definitions(${prefix}_test_support PRIVATE LUMARIX_TESTS_DIR="${T_DIR}/tests")
  endif()
  # The files that may share a batch; the unity check reads them whether or
  # not this build batches them.
  set(batched "")
  if(NOT T_NO_PCH AND NOT "tsan" IN_LIST T_LABELS)
    foreach(t ${tests})
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${t})
      if(NOT rel IN_LIST LUMARIX_UNITY_SKIP)
        list(APPEND batched ${t})
      endif()
    endforeach()
    list(LENGTH batched n)
    if(n GREATER 1)
      string(REPLACE ";" "|" listed "${batched}")
      set_property(GLOBAL APPEND PROPERTY LUMARIX_UNITY_TEST_FOLDERS "tests:${prefix}\t${listed}")
    endif()
    if(NOT LUMARIX_UNITY OR n LESS 2)
      set(batched "")
    endif()
  endif()
  set(programs "")
  foreach(t ${tests})
    if(NOT t IN_LIST batched)
      get_filename_component(n ${t} NAME_WE)
      list(APPEND programs ${prefix}_${n} ${t})
    endif()
  endforeach()
  set(index 0)
  while(batched)
    set(batch "")
    set(names "")
    foreach(k RANGE 1 ${LUMARIX_UNITY_TEST_BATCH})
      if(NOT batched)
        break()
      endif()
      list(POP_FRONT batched t)
      get_filename_component(n ${t} NAME_WE)
      list(APPEND batch ${t})
      list(APPEND names ${prefix}_${n})
    endforeach()
    math(EXPR index "${index} + 1")
    set(exe ${prefix}_tests_${index})
    foreach(n ${names})
      set_property(GLOBAL PROPERTY LUMARIX_TEST_PROGRAM_${n} ${exe})
    endforeach()
    string(REPLACE ";" "|" joined "${batch}")
    list(APPEND programs ${exe} "${joined}")
    set(labels_${exe} ${names})
  endwhile()
  list(LENGTH programs count)
  if(count EQUAL 0)
    return()
  endif()
  math(EXPR last "${count} - 1")
  foreach(k RANGE 0 ${last} 2)
    math(EXPR k1 "${k} + 1")
    list(GET programs ${k} exe)
    list(GET programs ${k1} srcs)
    string(REPLACE "|" ";" srcs "${srcs}")
    add_executable(${exe} ${srcs})
    if(DEFINED labels_${exe})
      set_target_properties(${exe} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 0)
      # In a batch each test file is an included file, and gcc takes a test
      # class whose fixture is in the file's anonymous namespace for a
      # header's type with internal linkage (it never says so of the file
      # compiled on its own).
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${exe} PRIVATE -Wno-subobject-linkage)
      endif()
    endif()
    if(support)
      target_sources(${exe} PRIVATE $<TARGET_OBJECTS:${prefix}_test_support>)
    endif()
    target_include_directories(${exe} PRIVATE ${T_DIR}/tests ${T_DIR}/src)
    target_link_libraries(${exe} PRIVATE ${lib} ${T_LIBS} lumarix_testsupport GTest::gtest GTest::gtest_main)
    if(T_NO_PCH)
      lumarix_test_flags(${exe})
    else()
      lumarix_test_program(${exe})
    endif()
    # Fixture files are found from here, whatever path the compiler was given.
    target_compile_definitions(${exe} PRIVATE LUMARIX_TESTS_DIR="${T_DIR}/tests")
    if(NOT DEFINED labels_${exe})
      set(labels_${exe} ${exe})
    endif()
    lumarix_add_gtest(${exe} LABELS ${T_LABELS} ${labels_${exe}})
  endforeach()
endfunction()

# lumarix_test_target(<program> <variable>)
#   Sets <variable> to the target that compiles the test file of <program>
#   ("activex_find_control_test"): that program, or the batch that holds its
#   file (see lumarix_tests). Settings given to it reach the whole batch.
function(lumarix_test_target program var)
  get_property(exe GLOBAL PROPERTY LUMARIX_TEST_PROGRAM_${program})
  if(NOT exe)
    set(exe ${program})
  endif()
  set(${var} ${exe} PARENT_SCOPE)
endfunction()

# Test programs are compiled with LUMARIX_TEST_CXX_FLAGS.
function(lumarix_test_flags target)
  if(LUMARIX_TEST_CXX_FLAGS)
    separate_arguments(test_flags UNIX_COMMAND "${LUMARIX_TEST_CXX_FLAGS}")
    target_compile_options(${target} PRIVATE ${test_flags})
  endif()
endfunction()

# lumarix_test_program(<executable>)
#   Compiles a GoogleTest program with the test flags and GoogleTest's header
#   precompiled: parsing that header cost more than many a test file's own
#   code. One header is made, by a small program compiled exactly like the
#   tests, and every test program reuses it.
function(lumarix_test_program exe)
  lumarix_test_flags(${exe})
  if(NOT TARGET lumarix_test_pch)
    add_executable(lumarix_test_pch ${LUMARIX_HELPERS_DIR}/TestPch.cpp)
    target_link_libraries(lumarix_test_pch PRIVATE GTest::gtest GTest::gtest_main)
    lumarix_test_flags(lumarix_test_pch)
    target_precompile_headers(lumarix_test_pch PRIVATE <gtest/gtest.h>)
  endif()
  target_precompile_headers(${exe} REUSE_FROM lumarix_test_pch)
endfunction()

# lumarix_add_gtest(<executable> [LABELS <labels>...])
#   Registers a GoogleTest executable as one CTest test of the same name that
#   runs all of its tests in one process. A sanitized test process spends a
#   good part of a second starting (relocating and registering the shared
#   libraries, scanning for leaks at exit); one process per GoogleTest case
#   cost more than the cases themselves. One case or suite:
#   GTEST_FILTER='Suite.Case' ctest -R <executable>, or run the program.
#   Executables labelled "tsan" also join the target tsan_tests.
function(lumarix_add_gtest exe)
  cmake_parse_arguments(G "" "" "LABELS" ${ARGN})
  add_test(NAME ${exe} COMMAND ${exe})
  set_tests_properties(${exe} PROPERTIES ENVIRONMENT "LUMARIX_TEST_TMP=${CMAKE_CURRENT_BINARY_DIR}/tmp")
  if(G_LABELS)
    set_tests_properties(${exe} PROPERTIES LABELS "${G_LABELS}")
  endif()
  if("tsan" IN_LIST G_LABELS)
    set_property(GLOBAL APPEND PROPERTY LUMARIX_TSAN_TESTS ${exe})
  endif()
endfunction()

# lumarix_targets_under(<folder> <variable>)
#   Sets <variable> to every target defined in <folder> and its subfolders.
function(lumarix_targets_under dir var)
  get_property(all DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(d ${subdirs})
    lumarix_targets_under(${d} below)
    list(APPEND all ${below})
  endforeach()
  set(${var} ${all} PARENT_SCOPE)
endfunction()
