# A parent build's fast-math flags must not reach the module. This script configures and builds
# a separate copy of the module the way a parent project or a distribution's build might, with
# fast-math options in its C, C++ and shared-linker flags, then has a host load it at run time
# and watch its floating-point control register (tests/fp_control_host.c) and check the golden
# vectors through it; on ELF it also checks the copy's start-up sections and needed libraries.
#
# This is the one file in the source tree that spells those options: every other build file
# only cancels them (cmake/QuenorilCompileFlags.cmake), and a check of the build files for such
# spellings points here.
#
# cmake -DSOURCE=<source tree> -DBINARY=<build dir> -DGENERATOR=<generator>
#       -DC_COMPILER=<cc> -DCXX_COMPILER=<c++> [-DTOOLCHAIN=<file>] -DBUILD_TYPE=<type>
#       -DMODULE_NAME=<file name> -DHOST=<fp_control_host> -DGOLDEN=<golden_vectors.txt>
#       [-DEMULATOR=<;-list>] [-DREADELF=<readelf> -DNM=<nm> -DBASELINE=<empty module>]
#       -P check_parent_fast_math.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/run.cmake")
set(parent_flags "-ffast-math -Ofast -ffp-contract=fast")

set(toolchain "")
if(TOOLCHAIN)
    set(toolchain "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}")
endif()
quenoril_run(output "configuring with the parent's flags"
    COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${BINARY}" -G "${GENERATOR}" ${toolchain}
            "-DCMAKE_C_COMPILER=${C_COMPILER}" "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}"
            "-DCMAKE_BUILD_TYPE=${BUILD_TYPE}"
            "-DCMAKE_C_FLAGS=${parent_flags}" "-DCMAKE_CXX_FLAGS=${parent_flags}"
            "-DCMAKE_SHARED_LINKER_FLAGS=${parent_flags}"
            -DQUENORIL_BUILD_TESTS=OFF -DQUENORIL_BUILD_EXAMPLES=OFF
            -DQUENORIL_BUILD_BENCHMARKS=OFF -DQUENORIL_INSTALL=OFF)
quenoril_run(output "building with the parent's flags"
    COMMAND "${CMAKE_COMMAND}" --build "${BINARY}" --target Quenoril)
set(module "${BINARY}/bin/${MODULE_NAME}")
message(STATUS "built ${module} with C, C++ and linker flags: ${parent_flags}")

# The host first: what a process that loads the module meets.
set(problems "")
execute_process(COMMAND ${EMULATOR} "${HOST}" "${module}" "${GOLDEN}"
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
message(STATUS "${HOST}:\n${output}${errors}")
if(NOT status EQUAL 0)
    string(APPEND problems "the host's control register or the golden vectors (exit ${status})\n")
endif()

if(BASELINE)
    foreach(check IN ITEMS initialisers needed)
        execute_process(
            COMMAND "${CMAKE_COMMAND}" -DCHECK=${check} "-DREADELF=${READELF}" "-DNM=${NM}"
                    "-DMODULE=${module}" "-DBASELINE=${BASELINE}"
                    -P "${CMAKE_CURRENT_LIST_DIR}/check_elf_module.cmake"
            RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
        message(STATUS "${output}")
        if(NOT status EQUAL 0)
            string(APPEND problems "the ${check} check\n")
        endif()
    endforeach()
endif()

if(problems)
    message(FATAL_ERROR "the module built with the parent's flags fails:\n${problems}")
endif()
