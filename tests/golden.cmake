# Golden vectors: inputs and the bits of their ranks, written once by a seeded generator and
# committed. Every build checks them through every path and through the module; the
# generator's output must be the committed file byte for byte, so neither the generator nor
# the file can drift on its own. Cross builds run both under their emulator.
set(_golden "${CMAKE_CURRENT_SOURCE_DIR}/golden/golden_vectors.txt")
quenoril_add_test_program(quenoril_golden_vectors_test golden/golden_vectors_test.cpp)
target_link_libraries(quenoril_golden_vectors_test PRIVATE quenoril_kernel_paths Quenoril)
target_compile_definitions(quenoril_golden_vectors_test PRIVATE
    "QUENORIL_GOLDEN_VECTORS=\"${_golden}\"")
quenoril_add_path_tests(golden_vectors quenoril_golden_vectors_test)

add_executable(quenoril_write_golden_vectors golden/write_golden_vectors.cpp)
target_link_libraries(quenoril_write_golden_vectors PRIVATE quenoril_test_support)
quenoril_target_defaults(quenoril_write_golden_vectors)
set(_regenerated "${CMAKE_CURRENT_BINARY_DIR}/golden_vectors.txt")
add_test(NAME golden_file_generate
    COMMAND quenoril_write_golden_vectors "${_regenerated}")
add_test(NAME golden_file_unchanged
    COMMAND "${CMAKE_COMMAND}" "-DCOMMITTED=${_golden}" "-DREGENERATED=${_regenerated}"
            -P "${CMAKE_CURRENT_SOURCE_DIR}/golden/compare_golden_file.cmake")
set_tests_properties(golden_file_generate PROPERTIES FIXTURES_SETUP golden_file)
set_tests_properties(golden_file_unchanged PROPERTIES FIXTURES_REQUIRED golden_file)
