# Differential fuzzing with libFuzzer (clang only): the fuzz preset builds it and runs it for
# QUENORIL_FUZZ_SECONDS.
option(QUENORIL_BUILD_FUZZERS "Build the libFuzzer targets (clang)" OFF)
set(QUENORIL_FUZZ_SECONDS 60 CACHE STRING "How long the fuzz test runs")
if(QUENORIL_BUILD_FUZZERS)
    add_executable(quenoril_differential_fuzzer fuzz/differential_fuzzer.cpp support/bits.cpp
        support/reference_ranks.c support/kernel_paths.cpp)
    if(NOT QUENORIL_ARCH STREQUAL "other")
        target_sources(quenoril_differential_fuzzer PRIVATE
            "${PROJECT_SOURCE_DIR}/src/paths/portable.cpp")
    endif()
    target_include_directories(quenoril_differential_fuzzer PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(quenoril_differential_fuzzer PRIVATE quenoril_kernel GTest::gtest)
    target_compile_options(quenoril_differential_fuzzer PRIVATE -fsanitize=fuzzer)
    target_link_options(quenoril_differential_fuzzer PRIVATE -fsanitize=fuzzer)
    quenoril_target_defaults(quenoril_differential_fuzzer)
    set(_corpus "${CMAKE_CURRENT_BINARY_DIR}/fuzz_corpus")
    file(MAKE_DIRECTORY "${_corpus}")
    add_test(NAME fuzz_differential
        COMMAND quenoril_differential_fuzzer -max_total_time=${QUENORIL_FUZZ_SECONDS}
                -max_len=4096 -print_final_stats=1 "${_corpus}")
    set_tests_properties(fuzz_differential PROPERTIES LABELS fuzz TIMEOUT 1800)
endif()
