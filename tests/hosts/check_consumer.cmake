# Builds the consumer project (examples/consumer) against an installed tree, the CMake way,
# and runs it.
# cmake -DSOURCE=<project> -DBINARY=<dir> -DPREFIX=<installed tree> -DGENERATOR=<generator>
#       -DC_COMPILER=<cc> -DC_FLAGS=<flags> -DEXPECT=<regex> -P check_consumer.cmake
file(REMOVE_RECURSE "${BINARY}")
function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out
                    ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${what} failed (${status}):\n${out}${err}")
    endif()
    set(output "${out}" PARENT_SCOPE)
endfunction()

run("configuring the consumer" "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BINARY}" -G "${GENERATOR}"
    "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_C_FLAGS=${C_FLAGS}"
    "-DCMAKE_PREFIX_PATH=${PREFIX}" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
# find_package must have found the installed tree, not another copy.
file(STRINGS "${BINARY}/CMakeCache.txt" found REGEX "^Quenoril_DIR:")
string(REGEX REPLACE "^Quenoril_DIR:[A-Z]*=" "" found "${found}")
file(REAL_PATH "${PREFIX}" prefix)
file(REAL_PATH "${found}" found)
if(NOT found MATCHES "^${prefix}/")
    message(FATAL_ERROR "find_package(Quenoril) found '${found}', not the tree in '${prefix}'")
endif()
run("building the consumer" "${CMAKE_COMMAND}" --build "${BINARY}")
run("running the consumer" "${BINARY}/ranks")
if(NOT output MATCHES "${EXPECT}")
    message(FATAL_ERROR "the consumer printed:\n${output}\nexpected to match: ${EXPECT}")
endif()
message(STATUS "package found in ${found}; the consumer printed:\n${output}")
