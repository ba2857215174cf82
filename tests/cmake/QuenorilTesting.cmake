# Functions that the tests' CMake files share.
include_guard(GLOBAL)

# quenoril_add_test_program(<target> <source>...): a GoogleTest program with the shared test
# code, built with the options every target carries.
function(quenoril_add_test_program name)
    add_executable(${name} ${ARGN})
    target_link_libraries(${name} PRIVATE quenoril_test_support GTest::gtest_main Threads::Threads)
    quenoril_target_defaults(${name})
endfunction()
