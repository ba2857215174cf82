# Fails unless the document names every one of the given names, in backticks, alone or as the
# end of a path (`name` or `.../name`): file names matched by GLOBS under ROOT when the test
# runs, so that a file added later counts, and NAMES.
# cmake -DDOCUMENT=<file> [-DROOT=<dir> -DGLOBS=<;-list of patterns under ROOT>]
#       [-DNAMES=<;-list>] -P check_mentions.cmake
file(READ "${DOCUMENT}" document)
set(names ${NAMES})
foreach(pattern IN LISTS GLOBS)
    file(GLOB found RELATIVE "${ROOT}" "${ROOT}/${pattern}")
    foreach(path IN LISTS found)
        get_filename_component(name "${path}" NAME)
        list(APPEND names "${name}")
    endforeach()
endforeach()
if(NOT names)
    message(FATAL_ERROR "nothing to look for in ${DOCUMENT}: GLOBS '${GLOBS}' under '${ROOT}' "
                        "matched no file and NAMES is empty")
endif()
list(REMOVE_DUPLICATES names)
set(missing "")
foreach(name IN LISTS names)
    string(REGEX REPLACE "([][.+*?^$(){}|\\\\])" "\\\\\\1" pattern "${name}")
    if(NOT document MATCHES "`([^` \n]*/)?${pattern}`")
        list(APPEND missing "${name}")
    endif()
endforeach()
if(missing)
    list(JOIN missing "\n  " missing)
    message(FATAL_ERROR "${DOCUMENT} does not name, in backticks:\n  ${missing}")
endif()
list(LENGTH names count)
message(STATUS "${DOCUMENT} names all ${count}: ${names}")
