# Runs a native build's example host and the Windows one on the same inputs and fails unless
# they print the same text (line ends aside). Skipped when the native build is not there.
# cmake -DEMULATOR=<;-list> -DPROGRAM=<exe> -DNATIVE=<program> -DDATA=<dir>
#       -P compare_with_native.cmake
if(NOT EXISTS "${NATIVE}")
    message("SKIPPED: no native example host at ${NATIVE}; build the release preset first")
    return()
endif()

function(compare)
    # Standard input is the null device: the programs read no points from the test runner's.
    execute_process(COMMAND "${NATIVE}" ${ARGN} INPUT_FILE /dev/null RESULT_VARIABLE native_status
                    OUTPUT_VARIABLE native_out ERROR_VARIABLE native_err)
    execute_process(COMMAND ${EMULATOR} "${PROGRAM}" ${ARGN} INPUT_FILE /dev/null
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REPLACE "\r\n" "\n" out "${out}")
    if(NOT native_status EQUAL 0 OR NOT status EQUAL 0)
        message(FATAL_ERROR "'${ARGN}': exit status ${native_status} (native) and ${status} "
                            "(Windows)\n${native_err}${err}")
    endif()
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
