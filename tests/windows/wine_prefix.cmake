# The Wine prefix of the Windows tests; WINEPREFIX and the rest come from the test's
# environment.
# cmake -DWINE=<wine> -DWINESERVER=<wineserver> -DACTION=setup|cleanup -P wine_prefix.cmake
#   setup    creates (or updates) the prefix, then waits until its wineserver has exited, so
#            that the tests start from a finished prefix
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
    message(STATUS "Wine prefix ready: $ENV{WINEPREFIX}")
elseif(ACTION STREQUAL "cleanup")
    # Exits non-zero when no server runs for the prefix, which is what we want anyway.
    execute_process(COMMAND "${WINESERVER}" -k)
else()
    message(FATAL_ERROR "ACTION must be setup or cleanup, not '${ACTION}'")
endif()
