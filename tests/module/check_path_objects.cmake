cmake_minimum_required(VERSION 3.25)
# Fails if an object compiled for a wider instruction set (a unit with a target region,
# src/paths/target.hpp) defines a weak or unique global symbol: an inline function or template
# instance with external linkage. The linker keeps one copy of such a symbol for every caller,
# and the copy it keeps may be this unit's, built for a CPU the caller does not have.
#
# cmake -DNM=<nm> -DOBJECTS=<;-list> -DPATTERN=<regex> -DPROBE=<object> -P check_path_objects.cmake
#   OBJECTS  the kernel's objects; those whose file name matches PATTERN are checked
#   PROBE    an object built to hold such a symbol, to show that the check finds it
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/run.cmake")

# Sets <out> to the weak (W, V) and unique (u) symbols the object defines.
function(shared_symbols object out)
    quenoril_run(listing "nm on ${object}" COMMAND "${NM}" --defined-only "${object}")
    string(REGEX MATCHALL "[0-9a-f]+ [WVu] [^\n]+" symbols "${listing}")
    set(${out} "${symbols}" PARENT_SCOPE)
endfunction()

set(problems "")
set(checked 0)
foreach(object IN LISTS OBJECTS)
    get_filename_component(name "${object}" NAME)
    if(NOT name MATCHES "${PATTERN}")
        continue()
    endif()
    math(EXPR checked "${checked} + 1")
    shared_symbols("${object}" symbols)
    if(symbols)
        list(JOIN symbols "\n  " symbols)
        string(APPEND problems "${name} defines symbols that another unit may share:\n  ${symbols}\n")
    else()
        message(STATUS "${name}: no weak or unique symbols")
    endif()
endforeach()
if(checked EQUAL 0)
    string(APPEND problems "no object matches ${PATTERN}: the check shows nothing\n")
endif()
shared_symbols("${PROBE}" symbols)
if(NOT symbols)
    string(APPEND problems "the probe's weak symbol was not found\n")
endif()
if(problems)
    message(FATAL_ERROR "${problems}")
endif()
