// Aligned 256-bit and 512-bit moves to and from the stack, in assembly, for the vector move
// check: built with the options every Windows target gets, the assembler writes them as
// unaligned moves; built without, they stay aligned and the check must find them. Assembled,
// never run.
extern "C" void quenoril_vector_move_probe() {
    __asm__ volatile(
        "vmovapd %%ymm0, 32(%%rsp)\n\t"
        "vmovaps 64(%%rsp), %%ymm1\n\t"
        "vmovdqa %%ymm2, -32(%%rbp)\n\t"
        "vmovapd %%zmm3, 64(%%rsp)\n\t"
        "vmovdqa64 -128(%%rbp), %%zmm4"
        :
        :
        : "memory");
}
