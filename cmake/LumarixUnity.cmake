# Unity build of the libraries (LUMARIX_UNITY, on in scripts/test): a
# library's sources are compiled in batches of LUMARIX_UNITY_BATCH, one
# translation unit each, so the headers and the inline and template code
# they bring are compiled once per batch instead of once per file (about
# 40% of the libraries' compile time under the sanitizers). Test programs
# are one file each and stay as they are; so do the vector bodies (each
# instruction set's object library), whose files share private headers
# written to be included once per file.
#
# Off by default: then a change to one file recompiles only that file, and
# the objects stay shared between checkouts through the compiler cache. The
# plain build (and the package stage of scripts/test) still compiles every
# file on its own, so each keeps including what it uses.
#
# Files whose file-local names (an anonymous namespace's constants and
# helpers, a using-directive) clash with those of another file of their
# library stay out of the batches: list them below, by path from the top.
option(LUMARIX_UNITY "Compile the libraries' sources in batches (unity build; scripts/test)" OFF)
set(LUMARIX_UNITY_BATCH 8 CACHE STRING "Sources per batch of the unity build")

set(LUMARIX_UNITY_SKIP
    activex/src/measure/MeasureControl.cpp
    base/src/draw/YDrawImageDC.cpp
    blobs/src/lists/Features.cpp
    controls/grabber/src/camera/CameraMap.cpp
    controls/grabber/src/config/Config.cpp
    frontend/dialogs/GreyThresholdTool.cpp
    frontend/dialogs/YAccConvolutionDlg.cpp
    frontend/dialogs/YAccEqualizeDlg.cpp
    frontend/dialogs/YAccGainOffsetDlg.cpp
    frontend/dialogs/YAccMorphologyDlg.cpp
    frontend/dialogs/YAccOptionsDlg.cpp
    frontend/dialogs/YAccRegisterDlg.cpp
    frontend/dialogs/YAccRingWarpDlg.cpp
    frontend/dialogs/YAccScaleRotateDlg.cpp
    frontend/dialogs/YAccSourceImageDlg.cpp
    frontend/dialogs/YAccStatisticsDlgs.cpp
    frontend/dialogs/YAccUniformizeDlg.cpp
    frontend/docs/ImageDialogs.cpp
    frontend/shell/YAccScriptDocVB.cpp
    frontend/tests/tools/ToolFamilySteps.cpp
    frontend/toolsheets/bga/BgaRunPages.cpp
    frontend/toolsheets/blob/BlobAnalysePages.cpp
    frontend/toolsheets/blob/BlobBuildPages.cpp
    frontend/toolsheets/blob/MakeMinMaxDlg.cpp
    frontend/toolsheets/find/YAccYFindFrame.cpp
    frontend/toolsheets/match/YAccYMatchFrame.cpp
    frontend/toolsheets/matrixcode/MatrixCodeReadPages.cpp
    frontend/toolsheets/matrixcode/MatrixCodeTool.cpp
    frontend/toolsheets/measure/MeasureTool.cpp
    frontend/toolsheets/ocr/OcrTool.cpp
    frontend/toolsheets/ocv/OcvDialogs.cpp
    frontend/toolsheets/ocv/OcvFrame.cpp
    imaging/src/profile/ImgProfileFilters.cpp
    imaging/src/vectorops/ImgVectorArith.cpp
    imaging/src/vectorops/ImgVectorProfiles.cpp
    match/src/matcher/Search.cpp
    measure/src/fit/Fit.cpp
    measure/src/probe/YMeasure.cpp
    ocv/src/verifier/File.cpp
    platform/com/src/TypeInfo.cpp
    platform/src/AviWrite.cpp
    platform/uiwx/src/Session.cpp
    shapes/src/geometry/Geometry.cpp
    shapes/src/measure/WedgeGauge.cpp
    shapes/src/tree/Shapes.cpp
)

# lumarix_unity_libraries(<target>...)
#   Turns the unity build on for every library among the given targets that
#   has more than one source, but the vector bodies'; keeps the files of
#   LUMARIX_UNITY_SKIP out of the batches.
function(lumarix_unity_libraries)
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
    set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${LUMARIX_UNITY_BATCH})
    get_target_property(tdir ${t} SOURCE_DIR)
    foreach(s ${srcs})
      get_filename_component(abs ${s} ABSOLUTE BASE_DIR ${tdir})
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
      if(rel IN_LIST LUMARIX_UNITY_SKIP)
        set_source_files_properties(${abs} DIRECTORY ${tdir} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()
