# The same programs on CPUs this machine is not, under user-mode emulation: the dispatch must
# pick the path each CPU can run (QUENORIL_EXPECT_PATH), and that path must give the same bits
# there. Haswell without XSAVE reports AVX2 in CPUID while the OS side (OSXSAVE, XCR0) is
# missing, so it must get the SSE2 path.
#
# Each CPU runs the dispatch tests and the tests of the path it is there to reach, nothing
# else: the other paths of this build (portable and sequential use no instruction that needs
# emulating) already run natively in the kernel and differential tests, and under emulation
# they cost minutes. A filter that matches no test, or a test of the path skipped because the
# emulated CPU cannot run it, fails the test rather than passing it empty.
find_program(QEMU_X86_64 qemu-x86_64)
if(QEMU_X86_64 AND QUENORIL_ARCH STREQUAL "x86_64" AND NOT CMAKE_CROSSCOMPILING
   AND NOT QUENORIL_SANITIZERS)
    # cpu=expected path=how much of the differential test: the floating-point environments
    # where the FMA path may or may not be taken, else the tails (every n to two of the
    # widest blocks and one, each array against an inaccessible page) and the traps. The
    # full tail sweep of every generator at 17 coordinate counts runs natively on each path,
    # whose instructions are the same on every CPU that runs it; emulated it took minutes.
    #
    # Each path's own CPU from the list of paths (src/paths/paths.def), all of the differential
    # test for the paths with features and the tails for the baseline; then two CPUs for the
    # dispatch itself: Haswell without XSAVE must get the baseline path, and qemu's "max" CPU,
    # with every feature qemu emulates, the fastest path that one of the CPUs reaches.
    set(_emulated_cpus "")
    set(_fastest_emulated "")
    foreach(path IN LISTS QUENORIL_PATHS)
        set(cpu "${QUENORIL_PATH_${path}_EMULATED_CPU}")
        if(NOT cpu)
            continue()
        endif()
        if(NOT _fastest_emulated)
            set(_fastest_emulated ${path})
        endif()
        if(QUENORIL_PATH_${path}_FEATURES)
            list(APPEND _emulated_cpus "${cpu}=${path}=all")
        else()
            list(APPEND _emulated_cpus "${cpu}=${path}=tails")
        endif()
    endforeach()
    list(APPEND _emulated_cpus
        "Haswell,-xsave=${QUENORIL_BASELINE_PATH}=tails"
        "max=${_fastest_emulated}=tails")
    foreach(entry IN LISTS _emulated_cpus)
        string(REPLACE "=" ";" entry "${entry}")
        list(GET entry 0 cpu)
        list(GET entry 1 path)
        list(GET entry 2 extent)
        string(REPLACE "," "" cpu_name "${cpu}")
        # Path-parameterised test names end in /<path name>.
        if(extent STREQUAL "all")
            set(_differential
                "FpEnvironments.*:Differential/EveryPath.*/${path}-Differential/EveryPath.EveryTailLength/*")
        else()
            set(_differential "*.NoAccessPastTheArrays/${path}:*Trap*/${path}")
        endif()
        # Query points on this path: the environments, or every query tail against guard pages.
        if(extent STREQUAL "all")
            set(_query "Query/EveryPath.QueriesInEveryFloatingPointEnvironment/${path}")
        else()
            set(_query "Query/EveryPath.NoAccessPastTheQueryArrays/${path}")
        endif()
        # Row ranges on this path through the dispatch only (Dispatch.RowRangesMatchOneCall):
        # the path's own row-range sweep runs natively, and emulated it takes seconds more.
        set(_kernel "Dispatch.*:Kernel/EveryPath.*/${path}-Kernel/EveryPath.RowRangesMatchOneCall/*")
        foreach(program kernel differential query loader)
            set(_filter "")
            if(DEFINED _${program})
                set(_filter "--gtest_filter=${_${program}}")
            endif()
            add_test(NAME qemu_${cpu_name}_${program}
                COMMAND "${QEMU_X86_64}" -cpu ${cpu} $<TARGET_FILE:quenoril_${program}_test> ${_filter})
            set_tests_properties(qemu_${cpu_name}_${program} PROPERTIES
                LABELS emulated ENVIRONMENT "QUENORIL_EXPECT_PATH=${path}"
                FAIL_REGULAR_EXPRESSION "\\[  SKIPPED \\]|\\[  PASSED  \\] 0 tests")
        endforeach()
    endforeach()
elseif(NOT QEMU_X86_64 AND NOT QUENORIL_SANITIZERS)
    message(STATUS "qemu-x86_64 not found: the emulated-CPU tests are not registered")
endif()
