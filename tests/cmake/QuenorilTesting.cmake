# Functions that the tests' CMake files share.
include_guard(GLOBAL)

# quenoril_add_test_program(<target> <source>...): a GoogleTest program with the shared test
# code, built with the options every target carries.
function(quenoril_add_test_program name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE quenoril_test_support GTest::gtest_main Threads::Threads)
    quenoril_target_defaults(${name})
endfunction()

# quenoril_path_for_this_cpu(<variable> [WITHOUT <feature>...]): the path that the dispatch must
# take on the build machine's CPU, the first of the list (src/paths/paths.def) whose features
# the operating system reports in /proc/cpuinfo (which lists AVX2 and AVX-512 only where it also
# saves their registers), apart from the library's own reading of CPUID; empty where there is
# no /proc/cpuinfo. WITHOUT: as if the CPU lacked those features (of avx, avx2, fma, avx512f).
# AVX2, FMA and AVX-512F count only with AVX, as the library's query takes them.
function(quenoril_path_for_this_cpu variable)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "WITHOUT")
    set(path "")
    if(EXISTS /proc/cpuinfo)
        file(STRINGS /proc/cpuinfo flags REGEX "^flags" LIMIT_COUNT 1)
        foreach(candidate IN LISTS QUENORIL_PATHS)
            set(runs ON)
            set(needed ${QUENORIL_PATH_${candidate}_FEATURES})
            if(needed MATCHES "(^|;)(avx2|fma|avx512f)(;|$)")
                list(APPEND needed avx)
            endif()
            foreach(feature IN LISTS needed)
                if(NOT flags MATCHES "[ \t]${feature}([ \t]|$)" OR feature IN_LIST arg_WITHOUT)
                    set(runs OFF)
                endif()
            endforeach()
            if(runs)
                set(path ${candidate})
                break()
            endif()
        endforeach()
    endif()
    set(${variable} "${path}" PARENT_SCOPE)
endfunction()

# Paths that a CPU of this architecture may lack and that no emulated CPU reaches
# (tests/emulated_cpus.cmake): their tests run as tests of their own, so that CTest reports them
# as skipped, with the reason, on a CPU that cannot run them rather than counting a program
# whose cases skipped as passed.
set(QUENORIL_OPTIONAL_PATHS "")
foreach(_path IN LISTS QUENORIL_PATHS)
    if(QUENORIL_PATH_${_path}_FEATURES AND NOT QUENORIL_PATH_${_path}_EMULATED_CPU)
        list(APPEND QUENORIL_OPTIONAL_PATHS ${_path})
    endif()
endforeach()

# quenoril_add_path_tests(<test> <program>): a GoogleTest program whose cases are parameterised
# by path (named .../<path>), as the test <test> for every path but the optional ones, and as
# <test>_<path> for each optional path, skipped where the program says the CPU cannot run it.
function(quenoril_add_path_tests name program)
    set(optional "")
    foreach(path IN LISTS QUENORIL_OPTIONAL_PATHS)
        add_test(NAME ${name}_${path} COMMAND ${program} "--gtest_filter=*/${path}")
        set_tests_properties(${name}_${path} PROPERTIES
            SKIP_REGULAR_EXPRESSION "this CPU cannot run the ${path} path")
        list(APPEND optional "*/${path}")
    endforeach()
    if(optional)
        list(JOIN optional ":" optional)
        add_test(NAME ${name} COMMAND ${program} "--gtest_filter=-${optional}")
    else()
        add_test(NAME ${name} COMMAND ${program})
    endif()
endfunction()

# quenoril_add_output_test(<name> COMMAND <program> [<argument>...] EXPECT <regex>
#                          [EXIT 0|nonzero] [STDIN <file> | PIPE <file>]
#                          [WORKING_DIRECTORY <dir>])
# A test that runs one program and compares its exit status (0 unless EXIT says otherwise)
# and what it printed with a regular expression (cmake/run.cmake, quenoril_run_and_compare).
# A <program> that names a target is run as add_test runs one: its file, under the cross
# build's emulator; any other is run as it is (an interpreter, an installed program).
set(_quenoril_check_output "${CMAKE_CURRENT_LIST_DIR}/check_output.cmake")
function(quenoril_add_output_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "EXPECT;EXIT;STDIN;PIPE;WORKING_DIRECTORY" "COMMAND")
    if(NOT arg_COMMAND OR NOT DEFINED arg_EXPECT)
        message(FATAL_ERROR "quenoril_add_output_test(${name}) needs COMMAND and EXPECT")
    elseif(arg_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "quenoril_add_output_test(${name}): '${arg_UNPARSED_ARGUMENTS}' "
                            "follows an option's value (the program's arguments go after COMMAND)")
    endif()
    list(POP_FRONT arg_COMMAND program)
    set(emulator "")
    if(TARGET "${program}")
        set(emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
        set(program "$<TARGET_FILE:${program}>")
    endif()
    if(NOT DEFINED arg_EXIT)
        set(arg_EXIT 0)
    endif()
    set(input "")
    foreach(option IN ITEMS STDIN PIPE)
        if(arg_${option})
            set(input "-D${option}=${arg_${option}}")
        endif()
    endforeach()
    set(directory "")
    if(arg_WORKING_DIRECTORY)
        set(directory WORKING_DIRECTORY "${arg_WORKING_DIRECTORY}")
    endif()
    add_test(NAME ${name}
        COMMAND "${CMAKE_COMMAND}" "-DEMULATOR=${emulator}" "-DPROGRAM=${program}"
                "-DARGS=${arg_COMMAND}" "-DEXIT=${arg_EXIT}" "-DEXPECT=${arg_EXPECT}" ${input}
                -P "${_quenoril_check_output}"
        ${directory})
endfunction()

# quenoril_module_argument(<variable> <module target>): how a test program names a module
# that it loads at run time. On Windows by file name alone: the loader finds the DLL in the
# program's own folder, as it does for a Windows host. Elsewhere by its path.
function(quenoril_module_argument variable target)
    if(WIN32)
        set(${variable} "$<TARGET_FILE_NAME:${target}>" PARENT_SCOPE)
    else()
        set(${variable} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
    endif()
endfunction()

# What the hosts print for the table's two-point case (the points (0, 0) and (3, 4) with
# weights 1 and 3, whose ranks are (-0.45, -0.6) and (0.15, 0.2) rounded as README.md shows),
# one regular expression for each way of printing it:
#   QUENORIL_TWO_POINTS_C           printf("%.17g %.17g\n") per point: C snippets, the consumer
#   QUENORIL_TWO_POINTS_SECOND_ROW  the second point, last, as quenoril_ranks prints it (CSV)
#   QUENORIL_TWO_POINTS_R           print(r, digits = 17) in R
#   QUENORIL_TWO_POINTS_PYTHON      print(r.tolist()) in Python (the shortest repr)
set(QUENORIL_TWO_POINTS_C
    "^-0\\.44999999999999996 -0\\.60000000000000009\n0\\.14999999999999999 0\\.20000000000000001\n$")
# And what the consumer of the row-range module (examples/consumer/at.c) prints: the rank
# function of the same sample at (0, 4), (0, 1)·1/4 + (-1, 0)·3/4 = (-0.75, 0.25) with every
# operation exact, then the second point's row, as above.
set(QUENORIL_TWO_POINTS_AT_C "^-0\\.75 0\\.25\n0\\.14999999999999999 0\\.20000000000000001\n$")
set(QUENORIL_TWO_POINTS_SECOND_ROW "\n0\\.14999999999999999,0\\.20000000000000001\n$")
set(QUENORIL_TWO_POINTS_R
    "\n\\[1,\\] -0\\.44999999999999996 -0\\.60000000000000009\n\\[2,\\]  0\\.14999999999999999  0\\.20000000000000001\n$")
set(QUENORIL_TWO_POINTS_PYTHON
    "^\\[\\[-0\\.44999999999999996, -0\\.6000000000000001\\], \\[0\\.15, 0\\.2\\]\\]\n$")
