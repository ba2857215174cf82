# Compile options that every Quenoril target carries.
#
# Supported compilers: GCC and Clang, on Linux for x86-64 and AArch64 (native or cross), and
# MinGW-w64 GCC for the 64-bit Windows DLL. The kernel is written with GCC's builtins and
# attributes (src/paths/generic_ranks.hpp) and the options below are spelled as GCC and Clang
# take them; a compiler that does not take them would build the library without the options
# that make it exact (Intel's icx, for one, defaults to fast floating point), so configuring
# with one stops here. AppleClang takes the same options; macOS builds are not tested.
#
# quenoril_exact_fp: the arithmetic must be exactly the written sequence of rounded binary64
# operations. The options sit on the targets (after any CMAKE_<LANG>_FLAGS a caller passes),
# so no fast-math or contraction option in a caller's flags can reach the kernel:
#   -fno-fast-math       undoes every fast-math sub-option a caller may have set
#   -ffp-contract=off    no multiply-add fused by the compiler
#   -frounding-math      no transformation that assumes round-to-nearest: results follow the
#                        caller's rounding mode. With it g++ 12.2 misplaces static tables of
#                        doubles initialised from long double constants such as denorm_min()
#                        (cmake/reproducers/frounding_math_table.cpp): give such values as
#                        bit patterns or exact literals
# The link line needs the same care: given a fast-math option (in CMAKE_<LANG>_FLAGS, which
# CMake puts on the link line too, or in CMAKE_SHARED_LINKER_FLAGS), GCC and Clang link start-up
# code (crtfastmath.o) into the module that sets flush-to-zero and denormals-are-zero (MXCSR,
# FPCR) for the whole host process as soon as the module is loaded. The driver leaves that code
# out only if each option that brings it in is cancelled later on the line: the fast-math
# option by -fno-fast-math, the unsafe-optimisations one by -fno-unsafe-math-optimizations, and
# the fastest optimisation level by a later -O (here the configuration's own level). Later
# means after the parent's flags, and generators disagree on where those go among a target's
# link options (the Makefile generators put CMAKE_SHARED_LINKER_FLAGS after them, Ninja
# before), so the cancelling options are given as link items: every generator writes a
# target's libraries after all of its link flags. quenoril_check_link_map then makes sure of
# it on the linked module, whatever put an option where (a toolchain file, a compiler wrapper,
# CMAKE_<LANG>_STANDARD_LIBRARIES, which come later still): a module linked with crtfastmath.o
# fails the build and is removed. tests/module/check_parent_fast_math.cmake builds both modules
# with such a parent's flags, with each generator and through the Python package's build.
# quenoril_warnings: -Wall -Wextra, optionally as errors.
# quenoril_platform: what a platform needs on every target; on MinGW-w64 see below.
include_guard(GLOBAL)

foreach(_quenoril_lang IN ITEMS C CXX)
    if(NOT CMAKE_${_quenoril_lang}_COMPILER_ID MATCHES "^(GNU|Clang|AppleClang)$"
       OR CMAKE_${_quenoril_lang}_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC")
        set(_quenoril_front_end "")
        if(CMAKE_${_quenoril_lang}_COMPILER_FRONTEND_VARIANT STREQUAL "MSVC")
            set(_quenoril_front_end ", with MSVC's command line")
        endif()
        message(FATAL_ERROR
            "the ${_quenoril_lang} compiler ${CMAKE_${_quenoril_lang}_COMPILER} "
            "(${CMAKE_${_quenoril_lang}_COMPILER_ID} "
            "${CMAKE_${_quenoril_lang}_COMPILER_VERSION}${_quenoril_front_end}) is not "
            "supported: Quenoril builds "
            "with GCC or Clang (Linux x86-64 and AArch64) and with MinGW-w64 GCC (Windows), "
            "whose options keep its arithmetic exact (cmake/QuenorilCompileFlags.cmake)")
    endif()
endforeach()

# The options themselves are written once, in src/exact_fp.hpp beside the guards that check
# them, and read from there here and by the R package's configure.
set(_quenoril_exact_fp_header "${CMAKE_CURRENT_LIST_DIR}/../src/exact_fp.hpp")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_quenoril_exact_fp_header}")
file(STRINGS "${_quenoril_exact_fp_header}" _quenoril_exact_fp REGEX "^// exact floating point: ")
string(REGEX REPLACE "^// exact floating point: " "" _quenoril_exact_fp "${_quenoril_exact_fp}")
separate_arguments(_quenoril_exact_fp UNIX_COMMAND "${_quenoril_exact_fp}")
if(NOT _quenoril_exact_fp)
    message(FATAL_ERROR "src/exact_fp.hpp has no line '// exact floating point: <options>'")
endif()
add_library(quenoril_exact_fp INTERFACE)
target_compile_options(quenoril_exact_fp INTERFACE ${_quenoril_exact_fp})
set(_quenoril_link_level
    "$<$<CONFIG:Debug>:-O0>$<$<CONFIG:Release>:-O3>$<$<CONFIG:RelWithDebInfo>:-O2>$<$<CONFIG:MinSizeRel>:-Os>$<$<STREQUAL:$<CONFIG>,>:-O0>")
target_link_libraries(quenoril_exact_fp INTERFACE
    -fno-fast-math -fno-unsafe-math-optimizations "${_quenoril_link_level}")

# quenoril_check_link_map(<module target>): the linker writes a map of the module's inputs, and a
# step after the link fails the build, removing the module, if the fast-math start-up code is
# among them (cmake/check_link_map.cmake). GNU-style linkers (ELF and MinGW-w64) write maps with
# -Map; elsewhere there is no check.
set(_quenoril_check_link_map "${CMAKE_CURRENT_LIST_DIR}/check_link_map.cmake")
function(quenoril_check_link_map target)
    if(NOT (CMAKE_SYSTEM_NAME MATCHES "Linux|FreeBSD|NetBSD|OpenBSD" OR MINGW))
        return()
    endif()
    set(map "${CMAKE_CURRENT_BINARY_DIR}${CMAKE_FILES_DIRECTORY}/${target}.dir/link.map")
    target_link_options(${target} PRIVATE "LINKER:-Map=${map}")
    add_custom_command(TARGET ${target} POST_BUILD
        COMMAND "${CMAKE_COMMAND}" "-DMAP=${map}" "-DMODULE=$<TARGET_FILE:${target}>"
                -P "${_quenoril_check_link_map}"
        VERBATIM)
endfunction()

option(QUENORIL_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
add_library(quenoril_warnings INTERFACE)
target_compile_options(quenoril_warnings INTERFACE
    -Wall -Wextra "$<$<BOOL:${QUENORIL_WARNINGS_AS_ERRORS}>:-Werror>")

# Sanitizers, chosen by the presets: a ;-list such as "address;undefined" or "thread".
set(QUENORIL_SANITIZERS "" CACHE STRING "Sanitizers to build every target with")
add_library(quenoril_sanitizers INTERFACE)
if(QUENORIL_SANITIZERS)
    list(JOIN QUENORIL_SANITIZERS "," _quenoril_sanitize)
    target_compile_options(quenoril_sanitizers INTERFACE
        -fsanitize=${_quenoril_sanitize} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_link_options(quenoril_sanitizers INTERFACE -fsanitize=${_quenoril_sanitize})
endif()

# 64-bit Windows with MinGW-w64 GCC:
#   -Wa,-muse-unaligned-vector-move   GCC assumes only 16-byte stack alignment there, so a
#       256-bit register that it spills to the stack with an aligned move (vmovapd and the
#       like) can fault. The assembler writes every aligned vector move as the unaligned one,
#       which is as fast on aligned data. (Debian's MinGW-w64 GCC already emits unaligned
#       moves itself; the option makes that hold for any GCC and for inline assembly.)
#       tests/windows/check_vector_moves.cmake checks the binaries; the R package's
#       tools/configure.R gives its Windows objects the same option.
#   -static   libgcc, libstdc++ and winpthread are linked in, so the module and the programs
#       need only Windows system DLLs (tests/windows/check_pe_tables.cmake checks the imports).
add_library(quenoril_platform INTERFACE)
if(MINGW)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS "-Wa,-muse-unaligned-vector-move")
    check_cxx_source_compiles("int main() { return 0; }" QUENORIL_HAVE_UNALIGNED_VECTOR_MOVE)
    unset(CMAKE_REQUIRED_FLAGS)
    if(NOT QUENORIL_HAVE_UNALIGNED_VECTOR_MOVE)
        message(FATAL_ERROR "the assembler does not take -muse-unaligned-vector-move "
                            "(GNU binutils 2.38 or later has it); without it 256-bit code can "
                            "fault on a 16-byte aligned stack")
    endif()
    target_compile_options(quenoril_platform INTERFACE -Wa,-muse-unaligned-vector-move)
    target_link_options(quenoril_platform INTERFACE -static)
endif()

# quenoril_no_cxx_runtime, for the kernel and the module: nothing on the call path may need the
# C++ runtime (a host may load it late, and its exception machinery takes per-thread storage
# from the heap, which may be refusing). No exceptions and no RTTI, so that neither the
# personality routine nor type information is referenced; the working storage comes from
# malloc. On ELF the module links the C++ and GCC runtime libraries only as needed, which is
# not at all: it needs the C library and the maths library alone
# (tests/module/check_elf_module.cmake).
add_library(quenoril_no_cxx_runtime INTERFACE)
target_compile_options(quenoril_no_cxx_runtime INTERFACE
    "$<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions;-fno-rtti>")
# Clang's undefined-behaviour sanitizer checks each indirect call against the C++ type
# information of the callee's function type, which would bring the C++ runtime into a
# sanitized module; the module's indirect calls are the path table's, all of one type.
if("undefined" IN_LIST QUENORIL_SANITIZERS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(quenoril_no_cxx_runtime INTERFACE
        "$<$<COMPILE_LANGUAGE:CXX>:-fno-sanitize=function>")
endif()

# quenoril_code_alignment, for the kernel: its pair loops run a few dozen instructions per
# iteration, and how they fall across the CPU's 32- and 64-byte fetch blocks depends on where
# the linker places them, which differs between the module and a program that links the kernel
# itself (what that cost on one machine: docs/speed.md, "What moves these figures"). Functions
# on 64-byte boundaries keep each unit's internal layout wherever it lands, and loop heads on
# 32-byte boundaries put every loop at the start of a fetch block. It changes no instruction,
# only the padding between them.
add_library(quenoril_code_alignment INTERFACE)
target_compile_options(quenoril_code_alignment INTERFACE -falign-functions=64 -falign-loops=32)

# quenoril_kernel_speed, for the kernel: -O3 in the configurations that optimise for speed,
# Release and RelWithDebInfo (whose -O2 a parent project or a sanitizer build would otherwise
# give it). The pair loops are written for a compile-time count of vectors per block and of
# coordinates, and GCC unrolls those small loops completely only at -O3 (-O2 unrolls a loop
# only where that does not grow the code): at -O2 the block's arrays of vectors stay in memory
# and the FMA paths run 1.5 to 3.4 times slower (docs/speed.md, "What moves these figures").
# It changes no result: every option that keeps the arithmetic exact applies at any level.
add_library(quenoril_kernel_speed INTERFACE)
target_compile_options(quenoril_kernel_speed INTERFACE "$<$<CONFIG:Release,RelWithDebInfo>:-O3>")

# quenoril_function_sections, for the kernel and the modules: each function and datum in a
# section of its own, and an ELF module keeps only the sections that its exported routines
# reach. So each holds the front and the paths of its own routines and nothing else of the
# kernel (not the other module's routines, nor the quotient steps the tests call alone). It
# changes no instruction. MinGW-w64's linker keeps every function that has unwind data (its
# script keeps all of .pdata, which points at each function), which on x86-64 Windows is every
# function, so there the sections would collect nothing.
add_library(quenoril_function_sections INTERFACE)
if(CMAKE_SYSTEM_NAME MATCHES "Linux|FreeBSD|NetBSD|OpenBSD")
    target_compile_options(quenoril_function_sections INTERFACE -ffunction-sections -fdata-sections)
    target_link_options(quenoril_function_sections INTERFACE "LINKER:--gc-sections")
endif()

# One call gives a target all of them.
function(quenoril_target_defaults target)
    target_link_libraries(${target} PRIVATE
        quenoril_exact_fp quenoril_warnings quenoril_sanitizers quenoril_platform)
endfunction()
