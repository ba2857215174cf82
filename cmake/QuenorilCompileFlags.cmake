# Compile options that every Quenoril target carries.
#
# quenoril_exact_fp: the arithmetic must be exactly the written sequence of rounded binary64
# operations. The options sit on the targets (after any CMAKE_<LANG>_FLAGS a caller passes),
# so a caller's -ffast-math, -Ofast or -ffp-contract=fast cannot reach the kernel:
#   -fno-fast-math       undoes every fast-math sub-option a caller may have set
#   -ffp-contract=off    no multiply-add fused by the compiler
#   -frounding-math      no transformation that assumes round-to-nearest: results follow the
#                        caller's rounding mode
# quenoril_warnings: -Wall -Wextra, optionally as errors.
include_guard(GLOBAL)

add_library(quenoril_exact_fp INTERFACE)
target_compile_options(quenoril_exact_fp INTERFACE
    "$<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang,AppleClang>:-fno-fast-math;-ffp-contract=off;-frounding-math>"
    "$<$<COMPILE_LANG_AND_ID:C,GNU,Clang,AppleClang>:-fno-fast-math;-ffp-contract=off;-frounding-math>"
    "$<$<COMPILE_LANG_AND_ID:CXX,MSVC>:/fp:strict>"
    "$<$<COMPILE_LANG_AND_ID:C,MSVC>:/fp:strict>")

option(QUENORIL_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
add_library(quenoril_warnings INTERFACE)
target_compile_options(quenoril_warnings INTERFACE
    "$<$<COMPILE_LANG_AND_ID:CXX,GNU,Clang,AppleClang>:-Wall;-Wextra>"
    "$<$<COMPILE_LANG_AND_ID:C,GNU,Clang,AppleClang>:-Wall;-Wextra>"
    "$<$<AND:$<BOOL:${QUENORIL_WARNINGS_AS_ERRORS}>,$<COMPILE_LANG_AND_ID:CXX,GNU,Clang,AppleClang>>:-Werror>"
    "$<$<AND:$<BOOL:${QUENORIL_WARNINGS_AS_ERRORS}>,$<COMPILE_LANG_AND_ID:C,GNU,Clang,AppleClang>>:-Werror>")

# Sanitizers, chosen by the presets: a ;-list such as "address;undefined" or "thread".
set(QUENORIL_SANITIZERS "" CACHE STRING "Sanitizers to build every target with")
add_library(quenoril_sanitizers INTERFACE)
if(QUENORIL_SANITIZERS)
    list(JOIN QUENORIL_SANITIZERS "," _quenoril_sanitize)
    target_compile_options(quenoril_sanitizers INTERFACE
        -fsanitize=${_quenoril_sanitize} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(quenoril_sanitizers INTERFACE -fsanitize=${_quenoril_sanitize})
endif()

# One call gives a target all three.
function(quenoril_target_defaults target)
    target_link_libraries(${target} PRIVATE quenoril_exact_fp quenoril_warnings quenoril_sanitizers)
endfunction()
