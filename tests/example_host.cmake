# The example host quenoril_ranks: its built-in sample, a weighted CSV file, and clear one-line
# errors.
set(_data "${CMAKE_CURRENT_SOURCE_DIR}/data")
# quenoril_example_test(<name> <exit> <expect> [<argument>...] [STDIN <file> | PIPE <file>])
function(quenoril_example_test name exit expect)
    quenoril_add_output_test(example_${name} COMMAND quenoril_ranks ${ARGN}
                             EXIT ${exit} EXPECT "${expect}")
endfunction()
quenoril_example_test(built_in 0 "6 points in 2 dimensions \\(built-in sample\\)")
# The two-point case: the second row is exactly (0.15, 0.2), from a file, from standard
# input named by '-' and through a pipe, and with a header row.
quenoril_example_test(weighted_csv 0 "${QUENORIL_TWO_POINTS_SECOND_ROW}"
    --weights ${_data}/two_points_weighted.csv)
quenoril_example_test(stdin_dash 0 "\\(standard input\\)\n.*${QUENORIL_TWO_POINTS_SECOND_ROW}"
    --weights - STDIN ${_data}/two_points_weighted.csv)
quenoril_example_test(stdin_pipe 0 "\\(standard input\\)\n.*${QUENORIL_TWO_POINTS_SECOND_ROW}"
    --weights PIPE ${_data}/two_points_weighted.csv)
quenoril_example_test(header 0 "2 points in 2 dimensions.*${QUENORIL_TWO_POINTS_SECOND_ROW}"
    --weights --header ${_data}/two_points_header.csv)
quenoril_example_test(header_missing nonzero "two_points_header\\.csv:1: field 1 is not a number"
    --weights ${_data}/two_points_header.csv)
# A zero weight total: 0/0 everywhere, printed as nan (glibc alone would print -nan).
quenoril_example_test(nan 0 "dimensions [^\n]*\nnan,nan\nnan,nan\n$"
    --weights ${_data}/zero_weight_total.csv)
# A module that cannot be loaded: the system's own words, on one line.
if(WIN32)
    quenoril_example_test(module_not_loadable nonzero
        "cannot load no_such_module\\.dll: [A-Za-z][^\n]* \\(error 126\\)\n$"
        --module no_such_module.dll)
else()
    quenoril_example_test(module_not_loadable nonzero
        "cannot load [^\n]*no_such_module\\.so: cannot open shared object file"
        --module ${_data}/no_such_module.so)
endif()
quenoril_example_test(help 0 "^usage: quenoril_ranks .*--header.*--help" --help)
quenoril_example_test(unknown_option nonzero "unknown option --no-such-option" --no-such-option)
quenoril_example_test(missing_file nonzero "cannot open .*no_such_file\\.csv"
    ${_data}/no_such_file.csv)
quenoril_example_test(ragged_rows nonzero "ragged\\.csv:3: expected 2 fields, found 3"
    ${_data}/ragged.csv)
quenoril_example_test(not_a_number nonzero "not_a_number\\.csv:2: field 2 is not a number"
    ${_data}/not_a_number.csv)
