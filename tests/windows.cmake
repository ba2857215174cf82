# The Windows build's tests, included from tests/CMakeLists.txt when cross-compiling for
# Windows: one throw-away Wine prefix that every test shares, and the checks of the built DLL.
# Every test program runs under Wine through CMAKE_CROSSCOMPILING_EMULATOR (set by
# cmake/toolchains/mingw-w64-x86_64.cmake). The scripts these tests run are in tests/windows/.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
    message(FATAL_ERROR "the Windows tests run under Wine, which was not found: install it "
                        "(Debian: wine wine64) or configure with -DQUENORIL_BUILD_TESTS=OFF")
endif()

# ---- Wine -------------------------------------------------------------------------------
# A prefix of its own inside the build tree, headless, with no prompt to install Mono or
# Gecko. Wine's first start on a new prefix races when several programs start it at once, so
# a setup fixture creates it, and starts the server that every test's programs share, before
# any test runs a Windows program; the cleanup stops only this prefix's wineserver.
set(QUENORIL_WINE_PREFIX "${CMAKE_CURRENT_BINARY_DIR}/wine-prefix")
set(_wine_environment
    "WINEPREFIX=set:${QUENORIL_WINE_PREFIX}"
    "WINEARCH=set:win64"
    "WINEDEBUG=set:-all"
    "WINEDLLOVERRIDES=set:mscoree,mshtml="
    "DISPLAY=unset:"
    "WAYLAND_DISPLAY=unset:")
get_filename_component(_wine_dir "${CMAKE_CROSSCOMPILING_EMULATOR}" DIRECTORY)
find_program(QUENORIL_WINESERVER NAMES wineserver wineserver64 HINTS "${_wine_dir}" /usr/lib/wine
             REQUIRED)
foreach(action setup cleanup)
    add_test(NAME wine_prefix_${action}
        COMMAND "${CMAKE_COMMAND}" "-DWINE=${CMAKE_CROSSCOMPILING_EMULATOR}"
                "-DWINESERVER=${QUENORIL_WINESERVER}" -DACTION=${action}
                -P "${CMAKE_CURRENT_SOURCE_DIR}/windows/wine_prefix.cmake")
endforeach()
set_tests_properties(wine_prefix_setup PROPERTIES FIXTURES_SETUP wine_prefix TIMEOUT 600)
set_tests_properties(wine_prefix_cleanup PROPERTIES FIXTURES_CLEANUP wine_prefix)

# Tests that read the built files only and start no Windows program.
set(_wine_free_tests pe_tables rows_pe_tables vector_moves)

# Wine runs the programs on the build machine's own CPU. Where Linux sees AVX2 (and FMA)
# there, the kernel test must find them under Wine too and take the widest path, rather than
# skip the AVX2 paths.
quenoril_path_for_this_cpu(_expected_path)

# Run at the end of this directory, so that it reaches every test that the included files
# added. (The hosts/ subdirectory adds only the snippet checks on a cross build, scripts that
# start no Windows program.)
function(quenoril_run_tests_under_wine)
    get_property(tests DIRECTORY PROPERTY TESTS)
    foreach(test IN LISTS tests)
        set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION ${_wine_environment})
        if(NOT test MATCHES "^wine_prefix_" AND NOT test IN_LIST _wine_free_tests)
            set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine_prefix)
        endif()
    endforeach()
    if(_expected_path AND TEST kernel)
        set_property(TEST kernel APPEND PROPERTY ENVIRONMENT_MODIFICATION
                     "QUENORIL_EXPECT_PATH=set:${_expected_path}")
    endif()
endfunction()
cmake_language(DEFER CALL quenoril_run_tests_under_wine)

# ---- The built DLL ------------------------------------------------------------------------
# The target's objdump, which CMake found beside the compiler.
if(NOT CMAKE_OBJDUMP)
    message(FATAL_ERROR "no objdump for the target (binutils-mingw-w64-x86-64)")
endif()

# Exports exactly wtdr_ under the module name Quenoril.dll (and wtdr_rows_ under
# QuenorilRows.dll); imports only from KERNEL32 and the C runtime.
add_test(NAME pe_tables
    COMMAND "${CMAKE_COMMAND}" "-DOBJDUMP=${CMAKE_OBJDUMP}" -DMODULE=$<TARGET_FILE:Quenoril>
            -DMODULE_NAME=Quenoril.dll -DEXPORTS=wtdr_
            -P "${CMAKE_CURRENT_SOURCE_DIR}/windows/check_pe_tables.cmake")
add_test(NAME rows_pe_tables
    COMMAND "${CMAKE_COMMAND}" "-DOBJDUMP=${CMAKE_OBJDUMP}" -DMODULE=$<TARGET_FILE:QuenorilRows>
            -DMODULE_NAME=QuenorilRows.dll "-DEXPORTS=wtdr_at_;wtdr_rows_"
            -P "${CMAKE_CURRENT_SOURCE_DIR}/windows/check_pe_tables.cmake")

# No aligned 256-bit (or 512-bit) move with a memory operand in the binaries that carry the
# AVX2 path. The probe holds such moves in assembly: compiled with the options every target
# gets, the assembler must have rewritten them; compiled without, the check must find them.
add_library(quenoril_vector_move_probe STATIC vector_move_probe.cpp)
quenoril_target_defaults(quenoril_vector_move_probe)
add_library(quenoril_vector_move_probe_unaligned_off STATIC vector_move_probe.cpp)
add_test(NAME vector_moves
    COMMAND "${CMAKE_COMMAND}" "-DOBJDUMP=${CMAKE_OBJDUMP}"
            "-DHAS_YMM=$<TARGET_FILE:Quenoril>;$<TARGET_FILE:QuenorilRows>;$<TARGET_FILE:quenoril_kernel_test>;$<TARGET_FILE:quenoril_alloc_failure_test>"
            "-DCLEAN=$<TARGET_FILE:quenoril_vector_move_probe>"
            "-DFLAGGED=$<TARGET_FILE:quenoril_vector_move_probe_unaligned_off>"
            -P "${CMAKE_CURRENT_SOURCE_DIR}/windows/check_vector_moves.cmake")

# ---- The Windows snippet of docs/hosts.md ------------------------------------------------
# It loads Quenoril.dll by file name from its own folder and prints the two-point ranks.
if(TARGET quenoril_load_at_run_time_windows)
    quenoril_add_output_test(example_load_at_run_time_windows
        COMMAND quenoril_load_at_run_time_windows EXPECT "${QUENORIL_TWO_POINTS_C}")
endif()

# ---- The same bits as the native build ----------------------------------------------------
# The example host of a native build (the windows preset names the release build's) and the
# Windows one print the same text for the same input: %.17g gives every double's bits.
set(QUENORIL_NATIVE_EXAMPLE "" CACHE FILEPATH
    "A native build's quenoril_ranks, whose output the Windows one must reproduce")
if(QUENORIL_BUILD_EXAMPLES AND QUENORIL_NATIVE_EXAMPLE)
    add_test(NAME example_matches_native
        COMMAND "${CMAKE_COMMAND}" "-DEMULATOR=${CMAKE_CROSSCOMPILING_EMULATOR}"
                -DPROGRAM=$<TARGET_FILE:quenoril_ranks> "-DNATIVE=${QUENORIL_NATIVE_EXAMPLE}"
                "-DDATA=${CMAKE_CURRENT_SOURCE_DIR}/data"
                -P "${CMAKE_CURRENT_SOURCE_DIR}/windows/compare_with_native.cmake")
    set_tests_properties(example_matches_native PROPERTIES SKIP_REGULAR_EXPRESSION "SKIPPED:")
endif()

# ---- What the CPU query costs under Wine ---------------------------------------------------
# A probe to run by hand, not a test (its times depend on the machine): ns per call of the
# kernel's cpu_features() and of the three CPUID leaves, as the Windows build pays them.
add_executable(quenoril_cpu_query_probe windows/cpu_query_probe.cpp)
target_link_libraries(quenoril_cpu_query_probe PRIVATE quenoril_kernel)
quenoril_target_defaults(quenoril_cpu_query_probe)
