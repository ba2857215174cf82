cmake_minimum_required(VERSION 3.25)  # if(IN_LIST) in script mode
# Fails if a Windows binary holds an aligned 256-bit or 512-bit move with a memory operand
# (vmovapd, vmovaps, vmovdqa, vmovdqa32/64, vmovntpd/ps/dq), which the build's
# -Wa,-muse-unaligned-vector-move leaves none of (why: cmake/QuenorilCompileFlags.cmake,
# quenoril_platform). Non-temporal moves have no unaligned form: there must be none either.
#
# cmake -DOBJDUMP=<objdump> -DHAS_YMM=<;-list> -DCLEAN=<;-list> -DFLAGGED=<;-list>
#       -P check_vector_moves.cmake
#   HAS_YMM  binaries that must carry 256-bit code (the AVX2 paths) and 512-bit code (the
#            AVX-512 path), and no aligned move
#   CLEAN    binaries that must carry no aligned move
#   FLAGGED  binaries that must carry one, to show that the check sees them
include("${CMAKE_CURRENT_LIST_DIR}/../cmake/run.cmake")
set(aligned_move "(vmovapd|vmovaps|vmovdqa|vmovdqa32|vmovdqa64|vmovntpd|vmovntps|vmovntdq)")
set(wide_register "%[yz]mm[0-9]+")

# Sets <out_aligned> to the offending instructions, <out_wide> to the count of instructions
# that name a ymm or zmm register and <out_zmm> to the count of those that name a zmm one.
function(scan file out_aligned out_wide out_zmm)
    quenoril_run(listing "objdump -d on ${file}"
                 COMMAND "${OBJDUMP}" -d --no-show-raw-insn "${file}")
    # AT&T syntax: "vmovapd %ymm0,0x20(%rsp)" or "vmovapd 0x20(%rsp),%ymm0".
    string(REGEX MATCHALL
           "\t${aligned_move}[ \t]+([^\n]*\\([^\n]*,${wide_register}|${wide_register},[^\n]*\\()[^\n]*"
           aligned "${listing}")
    string(REGEX MATCHALL "\t[a-z0-9]+[ \t][^\n]*${wide_register}" wide "${listing}")
    string(REGEX MATCHALL "\t[a-z0-9]+[ \t][^\n]*%zmm[0-9]+" zmm "${listing}")
    list(LENGTH wide wide_count)
    list(LENGTH zmm zmm_count)
    set(${out_aligned} "${aligned}" PARENT_SCOPE)
    set(${out_wide} ${wide_count} PARENT_SCOPE)
    set(${out_zmm} ${zmm_count} PARENT_SCOPE)
endfunction()

set(problems "")
foreach(file IN LISTS HAS_YMM CLEAN)
    scan("${file}" aligned wide zmm)
    get_filename_component(name "${file}" NAME)
    if(aligned)
        list(LENGTH aligned count)
        list(SUBLIST aligned 0 5 first)
        list(JOIN first "\n" first)
        string(APPEND problems "${name}: ${count} aligned wide moves with a memory operand, "
                               "for example:\n${first}\n")
    elseif(file IN_LIST HAS_YMM AND (wide EQUAL zmm OR zmm EQUAL 0))
        string(APPEND problems "${name}: no 256-bit or no 512-bit code; the check shows nothing "
                               "of the path without it\n")
    else()
        message(STATUS "${name}: ${wide} instructions on ymm/zmm registers (${zmm} on zmm), no "
                       "aligned move with a memory operand")
    endif()
endforeach()
foreach(file IN LISTS FLAGGED)
    scan("${file}" aligned wide zmm)
    get_filename_component(name "${file}" NAME)
    list(LENGTH aligned count)
    string(REGEX MATCHALL "%zmm" aligned_zmm "${aligned}")
    if(count EQUAL 0 OR NOT aligned_zmm)
        string(APPEND problems "${name}: the aligned 256-bit and 512-bit moves it holds were "
                               "not all found (${count} found)\n")
    else()
        message(STATUS "${name}: ${count} aligned wide moves found, as built to have")
    endif()
endforeach()
if(problems)
    message(FATAL_ERROR "${problems}")
endif()
