# The same programs on CPUs this machine is not, under user-mode emulation: the dispatch must
# pick the path each CPU can run (QUENORIL_EXPECT_PATH), and every path must give the same bits.
# Haswell without XSAVE reports AVX2 in CPUID while the OS side (OSXSAVE, XCR0) is missing, so
# it must get the SSE2 path.
find_program(QEMU_X86_64 qemu-x86_64)
if(QEMU_X86_64 AND QUENORIL_ARCH STREQUAL "x86_64" AND NOT CMAKE_CROSSCOMPILING
   AND NOT QUENORIL_SANITIZERS)
    # cpu=expected path=how much of the differential test (the floating-point environments
    # matter where the FMA path may or may not be taken; elsewhere the tail sweep suffices).
    set(_emulated_cpus
        "Nehalem=sse2=tails"
        "Haswell,-xsave=sse2=tails"
        "Haswell,-fma=avx2=all"
        "Haswell=avx2_fma=all"
        "max=avx2_fma=tails")
    foreach(entry IN LISTS _emulated_cpus)
        string(REPLACE "=" ";" entry "${entry}")
        list(GET entry 0 cpu)
        list(GET entry 1 expected_path)
        list(GET entry 2 extent)
        string(REPLACE "," "" cpu_name "${cpu}")
        foreach(program kernel differential loader)
            set(_filter "")
            if(program STREQUAL "differential" AND extent STREQUAL "tails")
                set(_filter "--gtest_filter=*EveryTailLength*:*Trap*")
            elseif(program STREQUAL "kernel")
                # Row ranges on the path the CPU gets (through the dispatch) only: every path
                # of this build already runs them natively, and emulated they take minutes.
                set(_filter "--gtest_filter=-Kernel/EveryPath.RowRangesMatchOneCall/*")
            endif()
            add_test(NAME qemu_${cpu_name}_${program}
                COMMAND "${QEMU_X86_64}" -cpu ${cpu} $<TARGET_FILE:quenoril_${program}_test> ${_filter})
            set_tests_properties(qemu_${cpu_name}_${program} PROPERTIES
                LABELS emulated ENVIRONMENT "QUENORIL_EXPECT_PATH=${expected_path}")
        endforeach()
    endforeach()
elseif(NOT QEMU_X86_64 AND NOT QUENORIL_SANITIZERS)
    message(STATUS "qemu-x86_64 not found: the emulated-CPU tests are not registered")
endif()
