# The kernel linked into C++ test programs: every path through the table of cases, against
# each other and the reference loop (differential), the working storage refused, the exactness
# lemmas of the fast paths, the sign window and the FMA paths' choice of loop.
# tests/emulated_cpus.cmake runs some of them again on other CPUs.

# The kernel's paths as the tests reach them (support/paths.hpp): the module's table, the
# portable blocks where the table leaves them out, and on x86-64 the FMA quotient steps alone.
# None of it is in the module.
add_library(quenoril_kernel_paths STATIC support/kernel_paths.cpp)
if(NOT QUENORIL_ARCH STREQUAL "other")
    target_sources(quenoril_kernel_paths PRIVATE "${PROJECT_SOURCE_DIR}/src/paths/portable.cpp")
endif()
if(QUENORIL_ARCH STREQUAL "x86_64")
    target_sources(quenoril_kernel_paths PRIVATE support/fma_quotients.cpp)
endif()
target_link_libraries(quenoril_kernel_paths PUBLIC quenoril_kernel quenoril_test_support)
quenoril_target_defaults(quenoril_kernel_paths)

# quenoril_add_kernel_test(<test> <source> [PER_PATH]): the GoogleTest program
# quenoril_<source name>, linked with the kernel itself. PER_PATH: its cases are parameterised
# by path, and those of the optional paths are tests of their own.
function(quenoril_add_kernel_test name source)
    cmake_parse_arguments(PARSE_ARGV 2 arg "PER_PATH" "" "")
    get_filename_component(program "${source}" NAME_WE)
    quenoril_add_test_program(quenoril_${program} ${source})
    target_link_libraries(quenoril_${program} PRIVATE quenoril_kernel_paths)
    if(arg_PER_PATH)
        quenoril_add_path_tests(${name} quenoril_${program})
    else()
        add_test(NAME ${name} COMMAND quenoril_${program})
    endif()
endfunction()

quenoril_add_kernel_test(kernel kernel_test.cpp PER_PATH)
if(QUENORIL_ARCH STREQUAL "aarch64")
    # Every AArch64 CPU has Advanced SIMD, the family's baseline path: it must be the one taken.
    set_tests_properties(kernel PROPERTIES
        ENVIRONMENT "QUENORIL_EXPECT_PATH=${QUENORIL_BASELINE_PATH}")
elseif(QUENORIL_ARCH STREQUAL "x86_64" AND NOT CMAKE_CROSSCOMPILING)
    # The path this CPU must get, named from outside the library (Wine: windows.cmake).
    quenoril_path_for_this_cpu(_expected_path)
    if(_expected_path)
        set_tests_properties(kernel PROPERTIES ENVIRONMENT "QUENORIL_EXPECT_PATH=${_expected_path}")
    endif()
endif()
# glibc's copy of the CPU's features, with one feature masked by the glibc.cpu.hwcaps tunable:
# the dispatch must honour the mask as it would the feature's absence, on the path that CPUID
# gives a CPU without it (glibc clears only the masked bit, and keeps AVX2, FMA and AVX512F
# active without AVX).
include(CheckIncludeFileCXX)
check_include_file_cxx(sys/platform/x86.h QUENORIL_HAVE_GLIBC_CPU_FEATURES)
if(QUENORIL_ARCH STREQUAL "x86_64" AND NOT CMAKE_CROSSCOMPILING AND QUENORIL_HAVE_GLIBC_CPU_FEATURES
   AND EXISTS /proc/cpuinfo)
    foreach(feature IN ITEMS AVX AVX2 FMA AVX512F)
        string(TOLOWER "${feature}" masked)
        quenoril_path_for_this_cpu(_expected_path WITHOUT ${masked})
        add_test(NAME dispatch_masked_${masked}
            COMMAND quenoril_kernel_test "--gtest_filter=Dispatch.TakesTheExpectedPath")
        set_tests_properties(dispatch_masked_${masked} PROPERTIES
            ENVIRONMENT "GLIBC_TUNABLES=glibc.cpu.hwcaps=-${feature};QUENORIL_EXPECT_PATH=${_expected_path}"
            FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
    endforeach()
endif()
quenoril_add_kernel_test(differential differential_test.cpp PER_PATH)
quenoril_add_kernel_test(query query_test.cpp PER_PATH)

quenoril_add_kernel_test(alloc_failure alloc_failure_test.cpp PER_PATH)
target_link_options(quenoril_alloc_failure_test PRIVATE "LINKER:--wrap=malloc")

# The exactness lemmas of the fast paths, on every operand of small binary formats.
quenoril_add_kernel_test(fma_quotients quotient_test.cpp PER_PATH)
# The sweeps over every operand of the small formats prove the lemmas themselves, which no
# change to the kernel's code can make false: `lemma`, left out of the quick loop. Their cases
# at the binary64 edges, one of them through the kernel's own quotient steps, stay in it.
quenoril_add_test_program(quenoril_small_format_test small_format_test.cpp)
target_link_libraries(quenoril_small_format_test PRIVATE quenoril_kernel_paths)
add_test(NAME small_formats COMMAND quenoril_small_format_test "--gtest_filter=-*Binary64*")
set_tests_properties(small_formats PROPERTIES LABELS "kernel;lemma")
add_test(NAME small_formats_binary64 COMMAND quenoril_small_format_test "--gtest_filter=*Binary64*")
quenoril_add_kernel_test(sign_window sign_window_test.cpp)
quenoril_add_kernel_test(fma_window fma_window_test.cpp)

# The units built for wider instruction sets define no symbol that the linker could share with
# code built for a narrower one (src/paths/target.hpp). ELF objects, read with nm.
if(QUENORIL_ARCH STREQUAL "x86_64" AND NOT WIN32 AND CMAKE_NM)
    add_library(quenoril_weak_symbol_probe OBJECT module/weak_symbol_probe.cpp)
    quenoril_target_defaults(quenoril_weak_symbol_probe)
    list(JOIN QUENORIL_PATHS "|" _path_units)
    add_test(NAME path_objects
        COMMAND "${CMAKE_COMMAND}" "-DNM=${CMAKE_NM}"
                "-DOBJECTS=$<TARGET_OBJECTS:quenoril_kernel>"
                "-DPATTERN=^(${_path_units})\\.cpp\\.o$"
                "-DPROBE=$<TARGET_OBJECTS:quenoril_weak_symbol_probe>"
                -P "${CMAKE_CURRENT_SOURCE_DIR}/module/check_path_objects.cmake")
endif()

# The kernel's sources stop a build that would compile them for other arithmetic, as the
# baseline path's unit shows under each set of options (src/exact_fp.hpp).
add_test(NAME exact_fp_guard
    COMMAND "${CMAKE_COMMAND}" "-DCXX=${CMAKE_CXX_COMPILER}"
            "-DCOMPILER_ID=${CMAKE_CXX_COMPILER_ID}" "-DSOURCE_DIR=${PROJECT_SOURCE_DIR}"
            "-DUNIT=${PROJECT_SOURCE_DIR}/src/paths/${QUENORIL_BASELINE_PATH}.cpp"
            -P "${CMAKE_CURRENT_SOURCE_DIR}/module/check_exact_fp_guard.cmake")
