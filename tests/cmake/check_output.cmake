# Runs a program and checks its exit status and what it printed (run.cmake,
# quenoril_run_and_compare); the tests that run it are added by quenoril_add_output_test.
# cmake [-DEMULATOR=<;-list>] -DPROGRAM=<exe> -DARGS=<;-list> -DEXIT=<0|nonzero> -DEXPECT=<regex>
#       [-DSTDIN=<file> | -DPIPE=<file>] -P check_output.cmake
include("${CMAKE_CURRENT_LIST_DIR}/run.cmake")
quenoril_run_and_compare(PROGRAM "${PROGRAM}" ARGS ${ARGS} EMULATOR ${EMULATOR}
                         EXIT "${EXIT}" EXPECT "${EXPECT}" STDIN "${STDIN}" PIPE "${PIPE}")
