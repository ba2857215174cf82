# The built module as a host meets it: loaded at run time by file name (C++ and C hosts), its
# dynamic symbol table, what loading it brings into a process, a heap that refuses, a parent
# build's fast-math flags, the floating-point control register, leaks over many loads, and the
# row-range module. The scripts these tests run are in tests/module/.

quenoril_module_argument(_module Quenoril)

# A C host whose heap refuses every allocation while the module runs (see the program). The
# sanitizers bring allocators of their own, which the program's cannot replace.
if(QUENORIL_SANITIZERS)
    message(STATUS "refused_memory skipped: the sanitizers' allocators cannot be replaced")
else()
    add_executable(quenoril_refused_memory_host refused_memory_host.c support/reference_ranks.c)
    target_include_directories(quenoril_refused_memory_host PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
    quenoril_loads_modules(quenoril_refused_memory_host Quenoril)
    if(NOT WIN32)
        target_link_libraries(quenoril_refused_memory_host PRIVATE m)
        # Its malloc and the others go into the dynamic symbol table, where the loader binds
        # the module's calls to them.
        set_target_properties(quenoril_refused_memory_host PROPERTIES ENABLE_EXPORTS ON)
    endif()
    quenoril_target_defaults(quenoril_refused_memory_host)
    add_test(NAME refused_memory COMMAND quenoril_refused_memory_host "${_module}")
endif()

quenoril_add_test_program(quenoril_loader_test loader_test.cpp)
quenoril_loads_modules(quenoril_loader_test Quenoril)
target_compile_definitions(quenoril_loader_test PRIVATE "QUENORIL_MODULE_PATH=\"${_module}\"")
add_test(NAME loader COMMAND quenoril_loader_test)

# On a cross build the target's nm reads the table, and its readelf shows that the module
# was built for the target's machine (the ELF header's name for it).
if(QUENORIL_ELF)  # the DLL's export and import tables: windows.cmake
    set(_elf_machine "")
    if(CMAKE_CROSSCOMPILING AND QUENORIL_ARCH STREQUAL "aarch64")
        set(_elf_machine AArch64)
    endif()
    add_test(NAME exports
        COMMAND "${CMAKE_COMMAND}" -DNM=${CMAKE_NM} -DMODULE=$<TARGET_FILE:Quenoril>
                "-DREADELF=${CMAKE_READELF}" "-DMACHINE=${_elf_machine}"
                -P "${CMAKE_CURRENT_SOURCE_DIR}/module/check_exports.cmake")
    add_test(NAME rows_exports
        COMMAND "${CMAKE_COMMAND}" -DNM=${CMAKE_NM} -DMODULE=$<TARGET_FILE:QuenorilRows>
                "-DEXPECTED=wtdr_at_;wtdr_rows_" "-DREADELF=${CMAKE_READELF}" "-DMACHINE=${_elf_machine}"
                -P "${CMAKE_CURRENT_SOURCE_DIR}/module/check_exports.cmake")
endif()

# Each module holds the front of its own routines and not the other module's, as its link map
# shows (GNU-style linkers write one: cmake/QuenorilCompileFlags.cmake).
if(CMAKE_SYSTEM_NAME MATCHES "Linux|FreeBSD|NetBSD|OpenBSD" OR MINGW)
    foreach(module IN ITEMS Quenoril QuenorilRows)
        if(module STREQUAL "Quenoril")
            set(_own weighted_spatial_ranks.cpp)
            set(_other weighted_spatial_ranks_rows.cpp)
        else()
            set(_own weighted_spatial_ranks_rows.cpp)
            set(_other weighted_spatial_ranks.cpp)
        endif()
        add_test(NAME ${module}_front
            COMMAND "${CMAKE_COMMAND}"
                    "-DMAP=${PROJECT_BINARY_DIR}${CMAKE_FILES_DIRECTORY}/${module}.dir/link.map"
                    "-DOWN=(${_own}" "-DOTHER=(${_other}"
                    -P "${CMAKE_CURRENT_SOURCE_DIR}/module/check_module_fronts.cmake")
    endforeach()
endif()

# What loading the module brings into a host: the shared libraries it needs, thread-local
# storage, and initialisers of its own (compared with a module without code of its own, linked
# the same way). Sanitizer builds add their runtimes and initialisers, so only plain builds check.
if(QUENORIL_ELF AND NOT QUENORIL_SANITIZERS)
    add_library(quenoril_empty_module MODULE empty_module.c)
    quenoril_target_defaults(quenoril_empty_module)
    foreach(check IN ITEMS needed initialisers)
        add_test(NAME module_${check}
            COMMAND "${CMAKE_COMMAND}" -DCHECK=${check} "-DREADELF=${CMAKE_READELF}"
                    "-DNM=${CMAKE_NM}" -DMODULE=$<TARGET_FILE:Quenoril>
                    -DBASELINE=$<TARGET_FILE:quenoril_empty_module>
                    -P "${CMAKE_CURRENT_SOURCE_DIR}/module/check_elf_module.cmake")
    endforeach()
endif()

# A parent build's fast-math flags: a separate build of both modules with them, configured with
# each generator (they put a parent's linker flags at different places on the link line), each
# module loaded by a C host that watches its floating-point control register and checks the
# golden vectors through it (module/check_parent_fast_math.cmake; the Python package's build:
# tests/packages/packages.cmake). The sanitizer presets add nothing to what the plain builds
# show here.
if(NOT QUENORIL_SANITIZERS AND QUENORIL_ARCH MATCHES "^(x86_64|aarch64)$")
    add_executable(quenoril_fp_control_host fp_control_host.c)
    quenoril_loads_modules(quenoril_fp_control_host Quenoril QuenorilRows)
    quenoril_target_defaults(quenoril_fp_control_host)
    set(_elf_checks "")
    if(QUENORIL_ELF)
        set(_elf_checks "-DREADELF=${CMAKE_READELF}" "-DNM=${CMAKE_NM}"
                        "-DBASELINE=$<TARGET_FILE:quenoril_empty_module>")
    endif()
    # The emulator is a list (qemu-aarch64;-L;<sysroot>): one argument of the test's command.
    string(REPLACE ";" "\\;" _emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
    set(QUENORIL_PARENT_FAST_MATH_CHECKS
        "-DMODULE_NAME=$<TARGET_FILE_NAME:Quenoril>"
        "-DROWS_MODULE_NAME=$<TARGET_FILE_NAME:QuenorilRows>"
        "-DHOST=$<TARGET_FILE:quenoril_fp_control_host>"
        "-DGOLDEN=${CMAKE_CURRENT_SOURCE_DIR}/golden/golden_vectors.txt"
        "-DEMULATOR=${_emulator}" ${_elf_checks})
    find_program(QUENORIL_NINJA NAMES ninja ninja-build)
    find_program(QUENORIL_MAKE NAMES gmake make)
    foreach(_generator IN ITEMS Ninja "Unix Makefiles")
        if(_generator STREQUAL "Ninja")
            set(_name parent_fast_math_ninja)
            set(_program "${QUENORIL_NINJA}")
        else()
            set(_name parent_fast_math_makefiles)
            set(_program "${QUENORIL_MAKE}")
        endif()
        if(NOT _program)
            message(STATUS "${_name} skipped: no build program for the ${_generator} generator")
            continue()
        endif()
        add_test(NAME ${_name}
            COMMAND "${CMAKE_COMMAND}" "-DSOURCE=${PROJECT_SOURCE_DIR}" -DBUILD_WITH=cmake
                    "-DBINARY=${CMAKE_CURRENT_BINARY_DIR}/${_name}" "-DGENERATOR=${_generator}"
                    "-DC_COMPILER=${CMAKE_C_COMPILER}" "-DCXX_COMPILER=${CMAKE_CXX_COMPILER}"
                    "-DTOOLCHAIN=${CMAKE_TOOLCHAIN_FILE}" "-DBUILD_TYPE=$<CONFIG>"
                    ${QUENORIL_PARENT_FAST_MATH_CHECKS}
                    -P "${CMAKE_CURRENT_SOURCE_DIR}/module/check_parent_fast_math.cmake")
        # A nested build of both modules: `build`, which the quick loop leaves out.
        set_tests_properties(${_name} PROPERTIES TIMEOUT 900 LABELS "module;build")
    endforeach()
    # The same host on this build's modules.
    add_test(NAME fp_control
        COMMAND quenoril_fp_control_host "$<TARGET_FILE:Quenoril>"
                "${CMAKE_CURRENT_SOURCE_DIR}/golden/golden_vectors.txt")
    add_test(NAME rows_fp_control
        COMMAND quenoril_fp_control_host "$<TARGET_FILE:QuenorilRows>"
                "${CMAKE_CURRENT_SOURCE_DIR}/golden/golden_vectors.txt")
endif()

# A parent's RelWithDebInfo build still compiles the pair loops at -O3 (its -O2 would leave the
# blocks' vectors in memory): the compile commands of such a configuration, read back.
find_program(QUENORIL_NINJA NAMES ninja ninja-build)
if(QUENORIL_NINJA AND NOT CMAKE_CROSSCOMPILING)
    add_test(NAME kernel_level_relwithdebinfo
        COMMAND "${CMAKE_COMMAND}" "-DSOURCE=${PROJECT_SOURCE_DIR}"
                "-DBINARY=${CMAKE_CURRENT_BINARY_DIR}/kernel_level_relwithdebinfo"
                -DGENERATOR=Ninja "-DCXX_COMPILER=${CMAKE_CXX_COMPILER}"
                -P "${CMAKE_CURRENT_SOURCE_DIR}/module/check_kernel_level.cmake")
    set_tests_properties(kernel_level_relwithdebinfo PROPERTIES LABELS "module")
endif()

# A host's view of the row-range module: loaded by file name beside the wtdr_ module, spans
# against whole calls, and threads of one process ranking disjoint spans at once.
quenoril_add_test_program(quenoril_rows_module_test rows_module_test.cpp)
quenoril_loads_modules(quenoril_rows_module_test QuenorilRows Quenoril)
quenoril_module_argument(_rows_module QuenorilRows)
target_compile_definitions(quenoril_rows_module_test PRIVATE
    "QUENORIL_ROWS_MODULE_PATH=\"${_rows_module}\"" "QUENORIL_MODULE_PATH=\"${_module}\"")
add_test(NAME rows_module COMMAND quenoril_rows_module_test)

# Leak check of a host that loads, calls and unloads the module many times. The sanitizer
# builds check leaks with LeakSanitizer instead; the build machine's valgrind runs no
# cross-built program.
if(NOT CMAKE_CROSSCOMPILING AND NOT QUENORIL_SANITIZERS)
    find_program(VALGRIND valgrind)
    if(VALGRIND)
        add_test(NAME loader_leaks
            COMMAND "${VALGRIND}" --leak-check=full --errors-for-leak-kinds=definite,indirect,possible
                    --show-leak-kinds=definite,indirect,possible --error-exitcode=1
                    $<TARGET_FILE:quenoril_loader_test> --gtest_filter=ModuleLifetime.*:Module.TableOfCases)
    else()
        message(STATUS "valgrind not found: the loader leak check is not registered")
    endif()
endif()

# Opt-in: more than 2^31 elements, about 17 GB. Run with: ctest --preset large
if(NOT WIN32)  # maps its zero pages with mmap
    quenoril_add_test_program(quenoril_large_test large_test.cpp)
    target_link_libraries(quenoril_large_test PRIVATE Quenoril)
    add_test(NAME large_matrix COMMAND quenoril_large_test)
    set_tests_properties(large_matrix PROPERTIES LABELS large)
endif()
