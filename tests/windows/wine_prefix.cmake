# The Wine prefix of the Windows tests; WINEPREFIX and the rest come from the test's
# environment.
# cmake -DWINE=<wine> -DWINESERVER=<wineserver> -DACTION=setup|cleanup -P wine_prefix.cmake
#   setup    creates (or updates) the prefix, waits until its wineserver has exited, then
#            starts the server and the prefix's own processes for the tests to share: the
#            server stays until a minute after the last program has ended, so that no test
#            starts one, races one that is shutting down, or waits for the ones it started
#   cleanup  stops this prefix's wineserver, if one still runs, and nothing else
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/run.cmake")
if(NOT DEFINED ENV{WINEPREFIX})
    message(FATAL_ERROR "WINEPREFIX is not set")
endif()
if(ACTION STREQUAL "setup")
    quenoril_run(out "wineboot --init for $ENV{WINEPREFIX}" COMMAND ${WINE} wineboot --init)
    quenoril_run(ignored "wineserver -w" COMMAND "${WINESERVER}" -w)
    if(NOT EXISTS "$ENV{WINEPREFIX}/system.reg")
        message(FATAL_ERROR "wineboot left no prefix in $ENV{WINEPREFIX}:\n${out}${out_ERRORS}")
    endif()
    # The prefix's own processes (services, devices) are otherwise started by the first program
    # that finds no server, and hold its test's output open until they end. They and the
    # server keep standard output and error: given pipes, execute_process would wait for
    # them, so they write to a file in the prefix.
    set(log "$ENV{WINEPREFIX}/wineserver.log")
    foreach(command IN ITEMS "${WINESERVER};-p60" "${WINE};wineboot")
        execute_process(COMMAND ${command} RESULT_VARIABLE status
                        OUTPUT_FILE "${log}" ERROR_FILE "${log}")
        if(NOT status EQUAL 0)
            file(READ "${log}" text)
            message(FATAL_ERROR "${command} failed (${status}):\n${text}")
        endif()
    endforeach()
    message(STATUS "Wine prefix ready: $ENV{WINEPREFIX}")
elseif(ACTION STREQUAL "cleanup")
    # Exits non-zero when no server runs for the prefix, which is what we want anyway.
    execute_process(COMMAND "${WINESERVER}" -k)
else()
    message(FATAL_ERROR "ACTION must be setup or cleanup, not '${ACTION}'")
endif()
