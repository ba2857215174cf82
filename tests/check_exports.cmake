# Fails unless the module's dynamic symbol table defines exactly one global symbol: wtdr_.
# cmake -DNM=<nm> -DMODULE=<path> -P check_exports.cmake
execute_process(COMMAND "${NM}" -D --defined-only "${MODULE}"
                OUTPUT_VARIABLE listing RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${MODULE}")
endif()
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
if(NOT exported STREQUAL "wtdr_")
    message(FATAL_ERROR "expected exactly wtdr_ to be exported, found: ${exported}\n${listing}")
endif()
message(STATUS "exports: ${exported}")
