# Running programs from the test scripts (cmake -P), included by each script that runs one.

# quenoril_run(<variable> <what> [WORKING_DIRECTORY <dir>] [INPUT_FILE <file>]
#              COMMAND <program> [<argument>...])
# Runs the program and fails, naming <what> with the exit status and everything the program
# printed, unless it exits with status 0. Sets <variable> to what it wrote to standard output
# and <variable>_ERRORS to what it wrote to standard error.
function(quenoril_run variable what)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "WORKING_DIRECTORY;INPUT_FILE" "COMMAND")
    set(options "")
    foreach(option IN ITEMS WORKING_DIRECTORY INPUT_FILE)
        if(arg_${option})
            list(APPEND options ${option} "${arg_${option}}")
        endif()
    endforeach()
    execute_process(COMMAND ${arg_COMMAND} ${options}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${what} failed (${status}):\n${out}${err}")
    endif()
    set(${variable} "${out}" PARENT_SCOPE)
    set(${variable}_ERRORS "${err}" PARENT_SCOPE)
endfunction()

# quenoril_run_and_compare(PROGRAM <program> [ARGS <argument>...] [EMULATOR <command>...]
#                          EXIT 0|nonzero EXPECT <regex> [STDIN <file> | PIPE <file>])
# Runs the program (under EMULATOR, for a cross-built one) and fails unless its exit status is
# as expected and what it printed, standard output then standard error, matches EXPECT. A
# program that fails must say why on one line. Windows writes text with CR LF line ends; they
# are read as LF. STDIN redirects standard input from a file; PIPE writes a file into the
# program's standard input through a pipe. Without either, standard input is the null device,
# so that the program does not read the test runner's.
function(quenoril_run_and_compare)
    cmake_parse_arguments(PARSE_ARGV 0 arg "" "PROGRAM;EXIT;EXPECT;STDIN;PIPE" "ARGS;EMULATOR")
    if(arg_PIPE)
        execute_process(COMMAND "${CMAKE_COMMAND}" -E cat "${arg_PIPE}"
                        COMMAND ${arg_EMULATOR} "${arg_PROGRAM}" ${arg_ARGS}
                        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    else()
        if(NOT arg_STDIN)
            set(arg_STDIN /dev/null)
        endif()
        execute_process(COMMAND ${arg_EMULATOR} "${arg_PROGRAM}" ${arg_ARGS}
                        INPUT_FILE "${arg_STDIN}"
                        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    endif()
    string(REPLACE "\r\n" "\n" out "${out}")
    string(REPLACE "\r\n" "\n" err "${err}")
    if(arg_EXIT STREQUAL "0" AND NOT status EQUAL 0)
        message(FATAL_ERROR "${arg_PROGRAM}: exit status ${status}, expected 0\n${out}${err}")
    elseif(arg_EXIT STREQUAL "nonzero" AND status EQUAL 0)
        message(FATAL_ERROR "${arg_PROGRAM}: exit status 0, expected a failure\n${out}${err}")
    elseif(NOT arg_EXIT MATCHES "^(0|nonzero)$")
        message(FATAL_ERROR "EXIT must be 0 or nonzero, not '${arg_EXIT}'")
    endif()
    if(NOT "${out}${err}" MATCHES "${arg_EXPECT}")
        message(FATAL_ERROR "${arg_PROGRAM}: exit status ${status}; the output does not match "
                            "'${arg_EXPECT}':\n${out}${err}")
    endif()
    if(arg_EXIT STREQUAL "nonzero")
        string(STRIP "${err}" err)
        if(err MATCHES "\n")
            message(FATAL_ERROR "${arg_PROGRAM}: the error takes more than one line:\n${err}")
        endif()
    endif()
    message(STATUS "${arg_PROGRAM}: exit status ${status}, output as expected:\n${out}${err}")
endfunction()
