# Fails unless the document quotes the given fields of a run's JSON record as the record holds
# them (`"key": value`, a string value in double quotes), so that the text says which machine
# and how many cores the run had, as the run wrote it down.
# cmake -DDOCUMENT=<file> -DRECORD=<json file> -DKEYS=<;-list of top-level keys>
#       -P check_record.cmake
file(READ "${DOCUMENT}" document)
file(READ "${RECORD}" record)
set(missing "")
foreach(key IN LISTS KEYS)
    string(JSON value GET "${record}" "${key}")
    string(JSON type TYPE "${record}" "${key}")
    if(type STREQUAL "STRING")
        set(value "\"${value}\"")
    endif()
    set(quoted "`\"${key}\": ${value}`")
    string(FIND "${document}" "${quoted}" at)
    if(at EQUAL -1)
        list(APPEND missing "${quoted}")
    endif()
endforeach()
if(missing)
    list(JOIN missing "\n  " missing)
    message(FATAL_ERROR "${DOCUMENT} does not quote ${RECORD} as it holds:\n  ${missing}")
endif()
message(STATUS "${DOCUMENT} quotes ${RECORD}'s ${KEYS}")
