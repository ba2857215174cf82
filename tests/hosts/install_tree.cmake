# Installs the build into a fresh PREFIX, as a user would with cmake --install.
# cmake -DBUILD=<build dir> -DPREFIX=<dir> -DCONFIG=<config> -P install_tree.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${PREFIX}"
                        --config "${CONFIG}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed (${status}):\n${out}${err}")
endif()
message(STATUS "${out}")
