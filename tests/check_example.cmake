# Runs the example host and checks its exit status and what it printed.
# cmake -DPROGRAM=<exe> -DARGS=<;-list> -DEXIT=<0|nonzero> -DEXPECT=<regex> -P check_example.cmake
execute_process(COMMAND "${PROGRAM}" ${ARGS}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(EXIT STREQUAL "0" AND NOT status EQUAL 0)
    message(FATAL_ERROR "exit status ${status}, expected 0\n${out}${err}")
elseif(EXIT STREQUAL "nonzero" AND status EQUAL 0)
    message(FATAL_ERROR "exit status 0, expected a failure\n${out}${err}")
endif()
if(NOT "${out}${err}" MATCHES "${EXPECT}")
    message(FATAL_ERROR "output does not match '${EXPECT}':\n${out}${err}")
endif()
if(EXIT STREQUAL "nonzero")
    string(STRIP "${err}" err)
    if(err MATCHES "\n")
        message(FATAL_ERROR "the error takes more than one line:\n${err}")
    endif()
endif()
