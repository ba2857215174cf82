# Builds the consumer project (examples/consumer) against an installed tree, the CMake way,
# and runs its programs: ranks (Quenoril::Quenoril), whose output must match EXPECT, and
# ranks_at (Quenoril::QuenorilRows), EXPECT_AT.
# cmake -DSOURCE=<project> -DBINARY=<dir> -DPREFIX=<installed tree> -DGENERATOR=<generator>
#       -DC_COMPILER=<cc> -DC_FLAGS=<flags> -DEXPECT=<regex> -DEXPECT_AT=<regex>
#       -P check_consumer.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/run.cmake")
file(REMOVE_RECURSE "${BINARY}")
quenoril_run(output "configuring the consumer"
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BINARY}" -G "${GENERATOR}"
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
message(STATUS "package found in ${found}")
quenoril_run(output "building the consumer" COMMAND "${CMAKE_COMMAND}" --build "${BINARY}")
quenoril_run_and_compare(PROGRAM "${BINARY}/ranks" EXIT 0 EXPECT "${EXPECT}")
quenoril_run_and_compare(PROGRAM "${BINARY}/ranks_at" EXIT 0 EXPECT "${EXPECT_AT}")
