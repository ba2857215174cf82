cmake_minimum_required(VERSION 3.25)
# The kernel's sources refuse to be compiled for other arithmetic (src/exact_fp.hpp): a unit
# compiled with fast-math or with one of its value-changing parts, or by GCC without the
# options at all, must stop at the guard with its message, and with the options (also after a
# parent's fast-math flags) it must compile.
#
# cmake -DCXX=<compiler> -DCOMPILER_ID=<GNU|Clang> -DSOURCE_DIR=<repository> -DUNIT=<path unit>
#       -P check_exact_fp_guard.cmake
file(STRINGS "${SOURCE_DIR}/src/exact_fp.hpp" exact REGEX "^// exact floating point: ")
string(REGEX REPLACE "^// exact floating point: " "" exact "${exact}")

set(fast_math "compiled with fast-math or a part of it")
set(without "compiled without -frounding-math")
# name | options | what the compiler must say ("" for: it compiles)
set(cases
    "the options|${exact}|"
    "the options after a parent's fast-math|-ffast-math -ffp-contract=fast ${exact}|"
    "fast-math|-ffast-math|${fast_math}"
    "the options, then fast-math|${exact} -ffast-math|${fast_math}"
    "the options, then finite maths only|${exact} -ffinite-math-only|${fast_math}")
if(COMPILER_ID STREQUAL "GNU")
    set(reassociation "-fassociative-math -fno-signed-zeros -fno-trapping-math")
    list(APPEND cases
        "the options, then reassociation|${exact} ${reassociation}|${fast_math}"
        "the options, then reciprocals|${exact} -freciprocal-math|${fast_math}"
        "no options|-O2|${without}"
        "contraction alone switched off|-ffp-contract=off|${without}")
endif()

set(problems "")
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 name)
    list(GET case 1 options)
    list(GET case 2 expected)
    separate_arguments(options UNIX_COMMAND "${options}")
    execute_process(
        COMMAND "${CXX}" -std=c++17 "-I${SOURCE_DIR}/src" ${options} -fsyntax-only "${UNIT}"
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(expected STREQUAL "" AND NOT status EQUAL 0)
        string(APPEND problems "${name}: the unit does not compile:\n${out}${err}\n")
    elseif(NOT expected STREQUAL "" AND (status EQUAL 0 OR NOT err MATCHES "${expected}"))
        string(APPEND problems "${name}: the compiler did not stop with '${expected}' "
                               "(exit status ${status}):\n${out}${err}\n")
    endif()
endforeach()
if(problems)
    message(FATAL_ERROR "${problems}")
endif()
list(LENGTH cases count)
message(STATUS "${count} option sets, each as the guard requires")
