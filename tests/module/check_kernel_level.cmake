cmake_minimum_required(VERSION 3.25)
# The kernel's pair loops run at -O3 in a parent's RelWithDebInfo build too, whose -O2 would
# leave their blocks of vectors in memory (cmake/QuenorilCompileFlags.cmake,
# quenoril_kernel_speed). Configures the source tree as such a parent does and reads the
# compile commands: the last optimisation level on each path unit's command line must be -O3,
# after the configuration's -O2.
#
# cmake -DSOURCE=<source tree> -DBINARY=<build dir> -DGENERATOR=<generator>
#       -DCXX_COMPILER=<c++> -P check_kernel_level.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/run.cmake")

file(REMOVE_RECURSE "${BINARY}")
quenoril_run(output "configuring a RelWithDebInfo build"
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BINARY}" -G "${GENERATOR}"
            "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
            -DCMAKE_EXPORT_COMPILE_COMMANDS=ON
            -DQUENORIL_BUILD_TESTS=OFF -DQUENORIL_BUILD_EXAMPLES=OFF
            -DQUENORIL_BUILD_BENCHMARKS=OFF -DQUENORIL_INSTALL=OFF)
file(READ "${BINARY}/compile_commands.json" commands)

string(JSON count LENGTH "${commands}")
math(EXPR last "${count} - 1")
set(checked 0)
set(problems "")
foreach(i RANGE ${last})
    string(JSON file GET "${commands}" ${i} file)
    if(NOT file MATCHES "/src/paths/[^/]+\\.cpp$")
        continue()
    endif()
    string(JSON command GET "${commands}" ${i} command)
    string(REGEX MATCHALL "(^| )-O[0-9sgz]*" levels "${command}")
    list(GET levels -1 level)
    string(STRIP "${level}" level)
    if(NOT "${levels}" MATCHES "-O2" OR NOT level STREQUAL "-O3")
        string(APPEND problems "${file}: levels ${levels}, the last ${level}\n")
    endif()
    math(EXPR checked "${checked} + 1")
endforeach()
if(checked EQUAL 0)
    message(FATAL_ERROR "no path unit among the compile commands of ${BINARY}")
endif()
if(problems)
    message(FATAL_ERROR "path units not at -O3 after the configuration's -O2:\n${problems}")
endif()
message(STATUS "${checked} path units at -O3 after RelWithDebInfo's -O2")
