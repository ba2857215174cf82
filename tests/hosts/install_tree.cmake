# Installs the build into a fresh PREFIX, as a user would with cmake --install.
# cmake -DBUILD=<build dir> -DPREFIX=<dir> -DCONFIG=<config> -P install_tree.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/run.cmake")
file(REMOVE_RECURSE "${PREFIX}")
quenoril_run(output "cmake --install"
    COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}" --config "${CONFIG}")
message(STATUS "${output}")
