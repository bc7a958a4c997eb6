# Unity build of the libraries (LUMARIX_UNITY, on in scripts/test): a
# library's sources are compiled in batches of LUMARIX_UNITY_BATCH, one
# translation unit each, so the headers and the inline and template code
# they bring are compiled once per batch instead of once per file (about
# 40% of the libraries' compile time under the sanitizers). The vector
# bodies (each instruction set's object library) stay one file each: their
# files share private headers written to be included once per file. A
# folder's test files are batched too, LUMARIX_UNITY_TEST_BATCH to a
# program (lumarix_tests in cmake/LumarixHelpers.cmake says how to run one
# test of a batch).
#
# Off by default: then a change to one file recompiles only that file, and
# the objects stay shared between checkouts through the compiler cache. The
# plain build (and the package stage of scripts/test) still compiles every
# file on its own, so each keeps including what it uses.
#
# Two files of a library in one batch share their file-local names (an
# anonymous namespace's constants and helpers, `static` functions, the
# namespaces a using-directive opens): give each file's helpers names of its
# own. Test files of one folder also share their GoogleTest names: a test
# suite with a fixture belongs to one file, and a test's "Suite.Case" is the
# folder's only one of that name. The test build.unity_names_unique
# (cmake/unity_names.py) lists every clash, whichever batches the files fall in. Files kept out of the batches
# are listed below by path from the top, each with its reason.
option(LUMARIX_UNITY "Compile the libraries' sources in batches (unity build; scripts/test)" OFF)
set(LUMARIX_UNITY_BATCH 8 CACHE STRING "Sources per batch of the unity build")
set(LUMARIX_UNITY_TEST_BATCH 8 CACHE STRING "Test files per program of the unity build")

set(LUMARIX_UNITY_SKIP
    # Test steps: each opens its tool's control ids with a using-directive,
    # and the measurement, BGA and verification tools share id names (kLoad,
    # kAngle, kThreshold, ...).
    frontend/tests/tools/MeasureSteps.cpp
    frontend/tests/tools/OcvSessionSteps.cpp
    # The vector operations' own Fail (an overload of core::Fail for their
    # error type), opened with lumarix::imaging::vec, is ambiguous beside the
    # files that open lumarix::core.
    imaging/src/vectorops/ImgVectorArith.cpp
    imaging/src/vectorops/ImgVectorProfiles.cpp
    # A lambda that captures a value of the file's anonymous-namespace type
    # (Dim): in a batch gcc warns that the closure type uses the anonymous
    # namespace (-Wsubobject-linkage), which the build treats as an error.
    match/src/matcher/Search.cpp
    # Test programs of their own:
    # - built with sources, libraries or link options of their own
    #   (frontend/CMakeLists.txt: FreeType's text, the matrix-code symbols,
    #   every object of the front-end for the type library;
    #   activex/CMakeLists.txt: the matrix-code symbols);
    activex/tests/matrix_code_control_test.cpp
    activex/tests/vb_tools_test.cpp
    frontend/tests/mxc_tool_test.cpp
    frontend/tests/ocr_tool_test.cpp
    frontend/tests/ocv_tool_test.cpp
    frontend/tests/recorded_calls_typelib_test.cpp
    # - each defines the test access class its library befriends;
    match/tests/interpolate_test.cpp
    matrixcode/tests/read_test.cpp
    matrixcode/tests/reader_test.cpp
    # - opens its tool's control ids with a using-directive, and the tools
    #   share id names (kLoad, kHeight, ...);
    frontend/tests/bga_tool_test.cpp
    # - death tests (each forks the program);
    frontend/tests/recorded_text_test.cpp
    # - set the process's environment (XDG_DATA_HOME; the settings paths and
    #   ASAN_OPTIONS of the programs they start);
    frontend/tests/startup_test.cpp
    activex/tests/lmxvb_test.cpp
    # - sets the address checker's options for its whole process
    #   (__asan_default_options: allocator_may_return_null).
    base/tests/vector_template_test.cpp
)

# Libraries whose folders' files stay in batches of their own folder: the
# front-end's tool sheets and dialogs open their control-id namespaces
# (blobctl, bgactl, ...) with using-directives, which would make the ids of
# one tool ambiguous beside another tool's file.
set(LUMARIX_UNITY_BY_FOLDER yaccess_core)

# lumarix_unity_libraries(<target>...)
#   Turns the unity build on (with LUMARIX_UNITY) for every library among the
#   given targets that has more than one source, but the vector bodies';
#   keeps the files of LUMARIX_UNITY_SKIP out of the batches. With the tests,
#   adds build.unity_names_unique: cmake/unity_names.py reads every such
#   library's batched sources and fails on a file-local name defined in two
#   of them, whichever batches they fall in (a unity build finds a clash
#   only when the two files meet in one batch).
function(lumarix_unity_libraries)
  set(manifest "")
  foreach(t ${ARGN})
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(OBJECT|STATIC|SHARED|MODULE)_LIBRARY$" OR t MATCHES "_(sse2|ssse3|avx2)$")
      continue()
    endif()
    get_target_property(srcs ${t} SOURCES)
    list(FILTER srcs INCLUDE REGEX "\\.(cpp|cc|cxx)$")
    list(LENGTH srcs n)
    if(n LESS 2)
      continue()
    endif()
    if(LUMARIX_UNITY)
      set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${LUMARIX_UNITY_BATCH})
    endif()
    get_target_property(tdir ${t} SOURCE_DIR)
    set(by_folder OFF)
    if(t IN_LIST LUMARIX_UNITY_BY_FOLDER)
      set(by_folder ON)
      if(LUMARIX_UNITY)
        set_target_properties(${t} PROPERTIES UNITY_BUILD_MODE GROUP)
      endif()
    endif()
    set(folders "")
    foreach(s ${srcs})
      get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${tdir})
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
      if(rel IN_LIST LUMARIX_UNITY_SKIP)
        if(LUMARIX_UNITY)
          set_source_files_properties(${abs} DIRECTORY ${tdir} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        endif()
        continue()
      endif()
      set(folder "")
      if(by_folder)
        get_filename_component(folder ${rel} DIRECTORY)
        string(MAKE_C_IDENTIFIER "${folder}" folder)
        # Batches of LUMARIX_UNITY_BATCH within the folder.
        if(NOT DEFINED count_${folder})
          set(count_${folder} 0)
          list(APPEND folders ${folder})
        endif()
        math(EXPR batch "${count_${folder}} / ${LUMARIX_UNITY_BATCH}")
        math(EXPR count_${folder} "${count_${folder}} + 1")
        if(LUMARIX_UNITY)
          set_source_files_properties(${abs} DIRECTORY ${tdir} PROPERTIES UNITY_GROUP ${folder}_${batch})
        endif()
      endif()
      list(APPEND files_${folder} ${abs})
    endforeach()
    if(by_folder)
      foreach(folder ${folders})
        string(APPEND manifest "${t}[${folder}]\t${files_${folder}}\n")
        unset(files_${folder})
        unset(count_${folder})
      endforeach()
    else()
      string(APPEND manifest "${t}\t${files_}\n")
      unset(files_)
    endif()
  endforeach()
  if(NOT LUMARIX_TESTS)
    return()
  endif()
  # The project's headers: the names of the namespaces a source opens with
  # a using-directive.
  file(GLOB top LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/*)
  set(headers "")
  foreach(d ${top})
    get_filename_component(name ${d} NAME)
    if(IS_DIRECTORY ${d} AND NOT name MATCHES "^(build|\\.)")
      file(GLOB_RECURSE h ${d}/*.h)
      list(APPEND headers ${h})
    endif()
  endforeach()
  # The test files of each folder that may share a batch (lumarix_tests).
  get_property(test_folders GLOBAL PROPERTY LUMARIX_UNITY_TEST_FOLDERS)
  foreach(line ${test_folders})
    string(REPLACE "|" ";" line "${line}")
    string(APPEND manifest "${line}\n")
  endforeach()
  string(APPEND manifest "#headers\t${headers}\n")
  file(WRITE ${PROJECT_BINARY_DIR}/unity-sources.txt "${manifest}")
  find_package(Python3 COMPONENTS Interpreter QUIET)
  if(Python3_Interpreter_FOUND)
    add_test(NAME build.unity_names_unique
             COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/unity_names.py
                     ${PROJECT_BINARY_DIR}/unity-sources.txt)
  endif()
endfunction()
