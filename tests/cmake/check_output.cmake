# Runs the example host and checks its exit status and what it printed.
# cmake [-DEMULATOR=<;-list>] -DPROGRAM=<exe> -DARGS=<;-list> -DEXIT=<0|nonzero> -DEXPECT=<regex>
#       [-DSTDIN=<file> | -DPIPE=<file>] -P check_output.cmake
# EMULATOR runs a cross-built program (Wine for the Windows build). Windows writes text with
# CR LF line ends; they are read as LF. STDIN redirects standard input from a file; PIPE
# writes a file into the program's standard input through a pipe. Without either, standard
# input is the null device, so that the program does not read the test runner's.
if(PIPE)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E cat "${PIPE}"
                    COMMAND ${EMULATOR} "${PROGRAM}" ${ARGS}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
else()
    if(NOT STDIN)
        set(STDIN /dev/null)
    endif()
    execute_process(COMMAND ${EMULATOR} "${PROGRAM}" ${ARGS} INPUT_FILE "${STDIN}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
endif()
string(REPLACE "\r\n" "\n" out "${out}")
string(REPLACE "\r\n" "\n" err "${err}")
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
