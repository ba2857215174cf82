# Fails unless every place that states the library's version states the CMake project's:
# QUENORIL_VERSION in the header, the R package's DESCRIPTION and the newest release in the
# changelog. (The Python package takes its version from CMakeLists.txt when it is built.)
# cmake -DVERSION=<x.y.z> -DHEADER=<quenoril.h> -DDESCRIPTION=<DESCRIPTION>
#       -DCHANGELOG=<CHANGELOG.md> -P check_versions.cmake
set(mismatches "")
function(expect what found)
    if(NOT found STREQUAL VERSION)
        set(mismatches "${mismatches}\n  ${what}: '${found}'" PARENT_SCOPE)
    endif()
endfunction()

file(READ "${HEADER}" header)
string(REGEX MATCH "#define QUENORIL_VERSION \"([^\"]*)\"" _ "${header}")
expect("QUENORIL_VERSION in ${HEADER}" "${CMAKE_MATCH_1}")
foreach(part MAJOR MINOR PATCH)
    string(REGEX MATCH "#define QUENORIL_VERSION_${part} ([0-9]+)" _ "${header}")
    list(APPEND parts "${CMAKE_MATCH_1}")
endforeach()
list(JOIN parts "." parts)
expect("QUENORIL_VERSION_MAJOR.MINOR.PATCH in ${HEADER}" "${parts}")

file(STRINGS "${DESCRIPTION}" line REGEX "^Version:")
string(REGEX REPLACE "^Version: *" "" line "${line}")
expect("Version in ${DESCRIPTION}" "${line}")

file(STRINGS "${CHANGELOG}" releases REGEX "^## [0-9]")
list(GET releases 0 newest)
string(REGEX REPLACE "^## " "" newest "${newest}")
expect("the newest release in ${CHANGELOG}" "${newest}")

if(mismatches)
    message(FATAL_ERROR "the project's version is ${VERSION}, but:${mismatches}")
endif()
message(STATUS "version ${VERSION} everywhere")
