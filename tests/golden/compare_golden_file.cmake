# Fails unless the regenerated golden vector file is the committed one byte for byte, and
# names the first line that differs.
# cmake -DCOMMITTED=<file> -DREGENERATED=<file> -P compare_golden_file.cmake
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${COMMITTED}" "${REGENERATED}"
                RESULT_VARIABLE differ)
if(differ EQUAL 0)
    return()
endif()
file(STRINGS "${COMMITTED}" committed)
file(STRINGS "${REGENERATED}" regenerated)
list(LENGTH committed committed_lines)
list(LENGTH regenerated regenerated_lines)
set(line 0)
foreach(a b IN ZIP_LISTS committed regenerated)
    math(EXPR line "${line} + 1")
    if(NOT a STREQUAL b)
        string(SUBSTRING "${a}" 0 120 a)
        string(SUBSTRING "${b}" 0 120 b)
        message(FATAL_ERROR "${COMMITTED} differs from the generator's output ${REGENERATED} "
                            "at line ${line}:\n  committed:   ${a}\n  regenerated: ${b}\n"
                            "The file changes only with the generator's inputs; see "
                            "tests/golden/write_golden_vectors.cpp.")
    endif()
endforeach()
message(FATAL_ERROR "${COMMITTED} (${committed_lines} lines) differs from the generator's output "
                    "${REGENERATED} (${regenerated_lines} lines) in its bytes, not in its lines "
                    "(line ends, or the end of the file)")
