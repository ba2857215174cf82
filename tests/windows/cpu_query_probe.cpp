// What the CPU query costs the Windows build where it runs: the library's own cpu_features(),
// which a call past the small-call bound makes once, and for comparison the three CPUID leaves
// and XGETBV of the CPUID route, in ns per call, each the median of nine rounds of about 50 ms,
// the two in turns. Also what IsProcessorFeaturePresent answers for AVX2 and AVX-512F, which
// decides how many leaves the Windows route reads (machine.cpp). A probe to run by hand, not a
// test: times depend on the machine, and under Wine on its hypervisor too.
//
//   wine build/windows/bin/quenoril_cpu_query_probe.exe
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "cpuid_features.hpp"
#include "machine.hpp"

namespace {

// Keeps the compiler from dropping the calls whose answers are not used.
volatile bool sink;

template <class Query>
double ns_per_call(Query query, long calls) {
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) {
        const quenoril::detail::CpuFeatures f = query();
        sink = f.avx2 || f.fma || f.avx512f;
    }
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    return elapsed.count() / static_cast<double>(calls);
}

// Calls in a round of about 50 ms at the speed of a first, short one.
template <class Query>
long calls_per_round(Query query) {
    const double first = ns_per_call(query, 100);
    return std::max(1L, static_cast<long>(50e6 / std::max(first, 1.0)));
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    const auto library = [] { return quenoril::detail::cpu_features(); };
    const auto cpuid = [] { return quenoril::detail::cpuid::read(); };
    const long library_calls = calls_per_round(library);
    const long cpuid_calls = calls_per_round(cpuid);
    std::vector<double> library_ns, cpuid_ns;
    for (int round = 0; round < 9; ++round) {
        library_ns.push_back(ns_per_call(library, library_calls));
        cpuid_ns.push_back(ns_per_call(cpuid, cpuid_calls));
    }
    const quenoril::detail::CpuFeatures f = quenoril::detail::cpu_features();
    // The constants of the Windows 10 SDK, as machine.cpp spells them.
    std::printf("IsProcessorFeaturePresent: AVX2 %d, AVX512F %d\n",
                IsProcessorFeaturePresent(40) ? 1 : 0, IsProcessorFeaturePresent(41) ? 1 : 0);
    std::printf("cpu_features(): avx2 %d, fma %d, avx512f %d\n", f.avx2, f.fma, f.avx512f);
    std::printf("cpu_features(): %.1f ns per call\n", median(library_ns));
    std::printf("cpuid::read() (three leaves and XGETBV): %.1f ns per call\n", median(cpuid_ns));
    return 0;
}
