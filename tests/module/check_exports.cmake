# Fails unless the module's dynamic symbol table defines exactly one global symbol: wtdr_
# (or exactly the sorted ;-list EXPECTED), and, given READELF and MACHINE, unless the module's
# ELF header names that machine.
# cmake -DNM=<nm> -DMODULE=<path> [-DEXPECTED=<names>] [-DREADELF=<readelf> -DMACHINE=<name>]
#       -P check_exports.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/run.cmake")
if(NOT EXPECTED)
    set(EXPECTED wtdr_)
endif()
if(MACHINE)
    quenoril_run(header "readelf -h on ${MODULE}" COMMAND "${READELF}" -h "${MODULE}")
    if(NOT header MATCHES "Machine: +${MACHINE}\n")
        message(FATAL_ERROR "expected a module for ${MACHINE}:\n${header}")
    endif()
    message(STATUS "machine: ${MACHINE}")
endif()
quenoril_run(listing "nm -D on ${MODULE}" COMMAND "${NM}" -D --defined-only "${MODULE}")
string(REPLACE "\n" ";" lines "${listing}")
set(exported "")
foreach(line IN LISTS lines)
    # "<address> <type> <name>"; upper-case types are global, lower-case local.
    if(line MATCHES "^[0-9a-fA-F]* *([A-Za-z]) ([^ ]+)$")
        set(type "${CMAKE_MATCH_1}")
        set(name "${CMAKE_MATCH_2}")
        if(type MATCHES "[A-Z]" AND NOT type STREQUAL "A")
            list(APPEND exported "${name}")
        endif()
    endif()
endforeach()
list(SORT exported)
if(NOT exported STREQUAL EXPECTED)
    message(FATAL_ERROR "expected exactly ${EXPECTED} to be exported, found: ${exported}\n${listing}")
endif()
message(STATUS "exports: ${exported}")
