# Runs a native build's example host and the Windows one on the same inputs and fails unless
# they print the same text (line ends aside). Skipped when the native build is not there.
# cmake -DEMULATOR=<;-list> -DPROGRAM=<exe> -DNATIVE=<program> -DDATA=<dir>
#       -P compare_with_native.cmake
if(NOT EXISTS "${NATIVE}")
    message("SKIPPED: no native example host at ${NATIVE}; build the release preset first")
    return()
endif()

include("${CMAKE_CURRENT_LIST_DIR}/../cmake/run.cmake")

function(compare)
    # Standard input is the null device: the programs read no points from the test runner's.
    quenoril_run(native_out "the native program on '${ARGN}'" INPUT_FILE /dev/null
                 COMMAND "${NATIVE}" ${ARGN})
    quenoril_run(out "the Windows program on '${ARGN}'" INPUT_FILE /dev/null
                 COMMAND ${EMULATOR} "${PROGRAM}" ${ARGN})
    string(REPLACE "\r\n" "\n" out "${out}")
    if(NOT out STREQUAL native_out)
        message(FATAL_ERROR "'${ARGN}': the outputs differ\nnative:\n${native_out}\n"
                            "Windows:\n${out}")
    endif()
    string(REGEX MATCHALL "\n" lines "${out}")
    list(LENGTH lines count)
    message(STATUS "'${ARGN}': the same ${count} lines")
endfunction()

compare()  # the built-in sample
compare(--weights "${DATA}/two_points_weighted.csv")
compare(--weights --header "${DATA}/two_points_header.csv")
compare(--weights "${DATA}/zero_weight_total.csv")  # NaN everywhere
