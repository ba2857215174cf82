# Cross-build for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix), and run
# the Windows programs under Wine (wine64).
#
#   cmake -S . -B build/windows --toolchain cmake/toolchains/mingw-w64-x86_64.cmake
#
# The posix thread model gives the C++ standard library std::thread (the kernel test starts
# threads); the runtime libraries are linked statically into every program and the module
# (see cmake/QuenorilCompileFlags.cmake), so nothing but Windows system DLLs is needed at run
# time.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUENORIL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUENORIL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUENORIL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUENORIL_MINGW_TRIPLE}-windres)

# Headers and libraries come from the MinGW-w64 sysroot only; programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${QUENORIL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest runs every Windows program through Wine. The tests give it a prefix of its own inside
# the build tree and keep it headless (tests/windows.cmake).
find_program(QUENORIL_WINE NAMES wine wine64 PATHS /usr/lib/wine)
if(QUENORIL_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${QUENORIL_WINE}")
endif()
