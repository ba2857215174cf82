# The kernel's vector paths, read from their one list, src/paths/paths.def (which says what
# each field means), for the processor family QUENORIL_ARCH. Sets:
#   QUENORIL_PATHS                     the family's paths, fastest first
#   QUENORIL_BASELINE_PATH             the first that needs nothing of the CPU
#   QUENORIL_PATH_<name>_FEATURES      the CPU features it needs, as /proc/cpuinfo names them
#   QUENORIL_PATH_<name>_EMULATED_CPU  the qemu CPU model on which it must be chosen, or empty
include_guard(GLOBAL)

set(_quenoril_path_list "${PROJECT_SOURCE_DIR}/src/paths/paths.def")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_quenoril_path_list}")
file(STRINGS "${_quenoril_path_list}" _quenoril_path_lines REGEX "^QUENORIL_(FMA_)?PATH\\(")
set(QUENORIL_PATHS "")
set(QUENORIL_BASELINE_PATH "")
foreach(_line IN LISTS _quenoril_path_lines)
    set(_fields "([a-z0-9_]+), ([a-z0-9_]+), ([^,]+), \"([^\"]*)\"")
    if(NOT _line MATCHES "^QUENORIL_(FMA_)?PATH\\(${_fields}\\)$")
        message(FATAL_ERROR "src/paths/paths.def: cannot read the line '${_line}'")
    endif()
    set(_name "${CMAKE_MATCH_2}")
    set(_family "${CMAKE_MATCH_3}")
    set(_needs "${CMAKE_MATCH_4}")
    set(_emulated "${CMAKE_MATCH_5}")
    if(NOT _family STREQUAL QUENORIL_ARCH)
        continue()
    endif()
    set(_features "")
    if(NOT _needs STREQUAL "true")
        string(REPLACE "&&" ";" _terms "${_needs}")
        foreach(_term IN LISTS _terms)
            string(STRIP "${_term}" _term)
            if(NOT _term MATCHES "^cpu\\.([a-z0-9_]+)$")
                message(FATAL_ERROR "src/paths/paths.def: ${_name} needs '${_needs}', which is "
                                    "not `true` or cpu.<feature> terms joined by &&")
            endif()
            list(APPEND _features "${CMAKE_MATCH_1}")
        endforeach()
    elseif(NOT QUENORIL_BASELINE_PATH)
        set(QUENORIL_BASELINE_PATH "${_name}")
    endif()
    list(APPEND QUENORIL_PATHS "${_name}")
    set(QUENORIL_PATH_${_name}_FEATURES "${_features}")
    set(QUENORIL_PATH_${_name}_EMULATED_CPU "${_emulated}")
endforeach()
if(NOT QUENORIL_BASELINE_PATH)
    message(FATAL_ERROR "src/paths/paths.def: no ${QUENORIL_ARCH} path needs `true`, so no "
                        "path runs on every CPU of the family")
endif()
