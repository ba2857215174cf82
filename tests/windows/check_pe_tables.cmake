# Checks a Windows DLL's export and import tables, as read by objdump -p:
#   - the export directory names the module MODULE_NAME;
#   - it exports exactly the names in EXPORTS (a ;-list), one address each, nothing by
#     ordinal only and no forwarders;
#   - it imports only from KERNEL32 and the C runtime (msvcrt.dll, or ucrtbase.dll and the
#     api-ms-win-crt-* sets), so that no MinGW runtime DLL (libstdc++-6, libgcc_s_seh-1,
#     libwinpthread-1) is needed beside it.
# cmake -DOBJDUMP=<objdump> -DMODULE=<dll> -DMODULE_NAME=<name> -DEXPORTS=<;-list>
#       -P check_pe_tables.cmake
# The listing is searched as text, never split into a CMake list: it holds brackets.
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/run.cmake")
quenoril_run(listing "objdump -p on ${MODULE}" COMMAND "${OBJDUMP}" -p "${MODULE}")
set(problems "")

# ---- exports
string(FIND "${listing}" "The Export Tables" at)
if(at EQUAL -1)
    message(FATAL_ERROR "${MODULE} has no export table:\n${listing}")
endif()
string(SUBSTRING "${listing}" ${at} -1 exports_text)
string(FIND "${exports_text}" "\n\nThe " end)  # the next table
if(NOT end EQUAL -1)
    string(SUBSTRING "${exports_text}" 0 ${end} exports_text)
endif()

if(NOT exports_text MATCHES "\nName[ \t]+[0-9a-fA-F]+ ([^\n]*)\n")
    string(APPEND problems "no module name in the export directory\n")
elseif(NOT CMAKE_MATCH_1 STREQUAL MODULE_NAME)
    string(APPEND problems "the export directory names the module '${CMAKE_MATCH_1}', "
                           "not '${MODULE_NAME}'\n")
endif()

# One "[ i] +base[ o] <rva> Export RVA" line per address; a forwarder says "Forwarder RVA".
string(REGEX MATCHALL "\\+base\\[[^\n]*" addresses "${exports_text}")
list(LENGTH addresses address_count)
list(LENGTH EXPORTS expected_count)
if(NOT address_count EQUAL expected_count)
    string(APPEND problems "${address_count} exported addresses, expected ${expected_count}\n")
endif()
if(exports_text MATCHES "Forwarder RVA")
    string(APPEND problems "the export table forwards to another DLL\n")
endif()

string(FIND "${exports_text}" "[Ordinal/Name Pointer] Table\n" names_at)
set(names "")
if(names_at EQUAL -1)
    string(APPEND problems "no exported names\n")
else()
    string(SUBSTRING "${exports_text}" ${names_at} -1 names_text)
    string(REGEX MATCHALL "\n\t\\[ *[0-9]+\\] [^\n]+" entries "${names_text}")
    foreach(entry IN LISTS entries)
        string(REGEX REPLACE "^\n\t\\[ *[0-9]+\\] " "" name "${entry}")
        list(APPEND names "${name}")
    endforeach()
endif()
if(NOT names STREQUAL EXPORTS)
    string(APPEND problems "exports '${names}', expected exactly '${EXPORTS}'\n")
endif()

# ---- imports
string(REGEX MATCHALL "DLL Name: [^\n]+" imports_text "${listing}")
set(imports "")
foreach(line IN LISTS imports_text)
    string(REGEX REPLACE "^DLL Name: " "" dll "${line}")
    string(STRIP "${dll}" dll)
    list(APPEND imports "${dll}")
    string(TOLOWER "${dll}" lower)
    if(NOT lower MATCHES "^(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\\.dll$")
        string(APPEND problems "imports from ${dll}: only KERNEL32 and the C runtime may be "
                               "needed\n")
    endif()
endforeach()
if(NOT imports)
    string(APPEND problems "no import table found\n")
endif()

if(problems)
    message(FATAL_ERROR "${MODULE}:\n${problems}\n${exports_text}")
endif()
message(STATUS "${MODULE_NAME} exports ${names}; imports from ${imports}")
