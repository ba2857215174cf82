# Cross-build for 64-bit Arm Linux with Debian's g++-aarch64-linux-gnu, and run the programs
# under user-mode emulation (qemu-aarch64 from qemu-user) with the cross sysroot's loader and
# libraries.
#
#   cmake -S . -B build/aarch64 --toolchain cmake/toolchains/aarch64-linux-gnu.cmake
#
# GCC contracts a*b + c into FMA by default on AArch64, where every CPU has it; the compile
# options every target carries (cmake/QuenorilCompileFlags.cmake) switch that off.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(QUENORIL_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${QUENORIL_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QUENORIL_CROSS_TRIPLE}-g++)

# Headers and libraries come from the cross sysroot only; programs from the build machine.
set(QUENORIL_CROSS_SYSROOT /usr/${QUENORIL_CROSS_TRIPLE} CACHE PATH
    "The target's libraries, for the linker search and for the emulator's loader")
set(CMAKE_FIND_ROOT_PATH "${QUENORIL_CROSS_SYSROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest runs every target program through qemu-aarch64; -L gives it the sysroot's dynamic
# loader and C/C++ runtime.
find_program(QUENORIL_QEMU_AARCH64 qemu-aarch64)
if(QUENORIL_QEMU_AARCH64)
    set(CMAKE_CROSSCOMPILING_EMULATOR "${QUENORIL_QEMU_AARCH64};-L;${QUENORIL_CROSS_SYSROOT}")
endif()
