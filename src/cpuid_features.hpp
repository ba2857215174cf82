// The CPU's features read from CPUID and XGETBV themselves, on x86-64 with GCC or Clang: the
// source wherever the C library does not hold them (machine.cpp), and the tests' second
// opinion where it does.
//
// A feature is usable only if the CPU reports it and the operating system saves the registers
// it needs on a context switch: XCR0 (read with XGETBV, which exists once CPUID reports
// OSXSAVE) must hold the SSE and AVX state (bits 1 and 2) for 256-bit code, and the opmask,
// ZMM_Hi256 and Hi16_ZMM state (bits 5, 6 and 7) besides for AVX-512.
#pragma once

#include <cpuid.h>

#include "machine.hpp"

namespace quenoril::detail::cpuid {
namespace {

constexpr unsigned long long ymm_state = 0x6;
constexpr unsigned long long zmm_state = 0xE6;

// XCR0; only valid once CPUID has reported OSXSAVE.
inline unsigned long long xcr0() noexcept {
    unsigned eax = 0, edx = 0;
    __asm__ volatile("xgetbv" : "=a"(eax), "=d"(edx) : "c"(0));
    return (static_cast<unsigned long long>(edx) << 32) | eax;
}

// Leaf 1's ECX (OSXSAVE, AVX, FMA) and leaf 7's EBX (AVX2, AVX512F), with XCR0.
inline CpuFeatures from_leaves(unsigned leaf1_ecx, unsigned leaf7_ebx) noexcept {
    CpuFeatures f;
    const bool osxsave = (leaf1_ecx & bit_OSXSAVE) != 0;
    const bool avx = (leaf1_ecx & bit_AVX) != 0;
    if (!osxsave || !avx) return f;
    const unsigned long long state = xcr0();
    if ((state & ymm_state) != ymm_state) return f;
    f.avx2 = (leaf7_ebx & bit_AVX2) != 0;
    f.fma = f.avx2 && (leaf1_ecx & bit_FMA) != 0;
    f.avx512f = (leaf7_ebx & bit_AVX512F) != 0 && (state & zmm_state) == zmm_state;
    return f;
}

// Three leaves: 0 (the highest leaf, without which leaf 7's answer means nothing), 1 and 7.
inline CpuFeatures read() noexcept {
    unsigned highest = 0, eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(0, highest, ebx, ecx, edx);
    if (highest < 7) return {};
    __cpuid(1, eax, ebx, ecx, edx);
    const unsigned leaf1_ecx = ecx;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return from_leaves(leaf1_ecx, ebx);
}

}  // namespace
}  // namespace quenoril::detail::cpuid
