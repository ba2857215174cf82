# Checks what loading the ELF module brings into a host process.
#   CHECK=needed        it needs no shared library but the C library and the maths library
#                       (no C++ runtime, no GCC runtime), and has no thread-local storage
#                       (which a host's loader would take from the heap on first use)
#   CHECK=initialisers  it runs nothing of its own at load or unload: no more initialiser and
#                       finaliser entries than a module without code of its own (BASELINE),
#                       linked by the same toolchain with the same options, and no fast-math
#                       start-up code (set_fast_math, which changes the process's FP control)
# cmake -DCHECK=<needed|initialisers> -DREADELF=<readelf> -DNM=<nm> -DMODULE=<module>
#       [-DBASELINE=<module>] -P check_elf_module.cmake
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/run.cmake")

# Sizes of the sections that hold start-up and shut-down entries, as "name=size;...".
function(start_up_sections module out)
    quenoril_run(sections "readelf -S" COMMAND "${READELF}" -S -W "${module}")
    set(sizes "")
    foreach(section IN ITEMS .preinit_array .init_array .fini_array .ctors .dtors)
        string(REPLACE "." "\\." pattern "${section}")
        if(sections MATCHES "\\] ${pattern} +[A-Z_]+ +[0-9a-f]+ [0-9a-f]+ ([0-9a-f]+)")
            list(APPEND sizes "${section}=0x${CMAKE_MATCH_1}")
        else()
            list(APPEND sizes "${section}=none")
        endif()
    endforeach()
    set(${out} "${sizes}" PARENT_SCOPE)
endfunction()

set(problems "")
if(CHECK STREQUAL "needed")
    quenoril_run(dynamic "readelf -d" COMMAND "${READELF}" -d -W "${MODULE}")
    string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*\\[[^]\n]+\\]" entries "${dynamic}")
    set(needed "")
    foreach(entry IN LISTS entries)
        string(REGEX REPLACE ".*\\[([^]]+)\\]$" "\\1" library "${entry}")
        list(APPEND needed "${library}")
        if(NOT library MATCHES "^lib(c|m)\\.so\\.[0-9]+$")
            string(APPEND problems "needs ${library}: only the C and maths libraries may be needed\n")
        endif()
    endforeach()
    quenoril_run(segments "readelf -l" COMMAND "${READELF}" -l -W "${MODULE}")
    if(segments MATCHES "\n +TLS ")
        string(APPEND problems "has a thread-local storage segment\n")
    endif()
    set(summary "needs ${needed}; no thread-local storage")
elseif(CHECK STREQUAL "initialisers")
    start_up_sections("${MODULE}" module_sizes)
    start_up_sections("${BASELINE}" baseline_sizes)
    if(NOT module_sizes STREQUAL baseline_sizes)
        string(APPEND problems "start-up and shut-down sections ${module_sizes}, a module without "
                               "code of its own has ${baseline_sizes}\n")
    endif()
    quenoril_run(symbols "nm -a" COMMAND "${NM}" -a "${MODULE}")
    if(symbols MATCHES "[ \n]set_fast_math\n")
        string(APPEND problems "holds the fast-math start-up code (set_fast_math)\n")
    endif()
    set(summary "start-up sections as a module without code: ${module_sizes}; no set_fast_math")
else()
    message(FATAL_ERROR "CHECK must be needed or initialisers")
endif()

if(problems)
    message(FATAL_ERROR "${MODULE}:\n${problems}")
endif()
message(STATUS "${MODULE}: ${summary}")
