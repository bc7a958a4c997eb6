# Installs the build tree into PREFIX once for every test that builds a
# recorded script (they only read from it).
# Arguments: -DBUILD_DIR= -DPREFIX=
include(${CMAKE_CURRENT_LIST_DIR}/RecordedScriptSteps.cmake)
file(REMOVE_RECURSE ${PREFIX})
install_build_tree(${BUILD_DIR} ${PREFIX})
