// Time per pair of the module (wtdr_, which picks its path per call), of every path the CPU
// supports, and of the plain loop built with the same optimisation level, followed by a table
// of speed-ups against the plain loop. On AVX2 machines also the divider bound: the time per
// pair of the square roots and divisions alone that the FMA path cannot do without.
//
//   quenoril_benchmark [--benchmark_filter=...] [--benchmark_out=FILE --benchmark_out_format=json]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cpu_features.hpp"
#include "divider_bound.hpp"
#include "paths/paths.hpp"
#include "quenoril.h"
#include "support/random_samples.hpp"
#include "plain_loop.hpp"

namespace {

using quenoril::test::Sample;

// Ordinary data: coordinates uniform in [-1, 1), weights 1 to 4.
const Sample& sample(std::int32_t n, std::int32_t p) {
    static std::map<std::pair<int, int>, Sample> cache;
    auto it = cache.find({n, p});
    if (it == cache.end()) {
        quenoril::test::SplitMix64 rng(static_cast<std::uint64_t>(n) * 1000 + p);
        Sample s;
        s.n = n;
        s.p = p;
        s.x.resize(static_cast<std::size_t>(n) * p);
        s.w.resize(n);
        for (double& v : s.x) v = 2.0 * rng.unit() - 1.0;
        for (double& w : s.w) w = 1.0 + static_cast<double>(rng.below(4));
        it = cache.emplace(std::make_pair(n, p), std::move(s)).first;
    }
    return it->second;
}

template <class Ranks>
void run(benchmark::State& state, Ranks ranks) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const auto p = static_cast<std::int32_t>(state.range(1));
    const Sample& s = sample(n, p);
    std::vector<double> r(s.x.size());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        ranks(s.x.data(), s.w.data(), n, p, r.data());
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    state.counters["ns_per_pair"] = elapsed.count() / (static_cast<double>(state.iterations()) *
                                                       static_cast<double>(n) * n);
}

void shapes(benchmark::internal::Benchmark* b) {
    for (int n : {500, 2000, 8000}) {
        for (int p : {1, 2, 3, 8, 32}) b->Args({n, p});
    }
    b->ArgNames({"n", "p"})->Unit(benchmark::kMillisecond);
}

// Remembers ns per pair by benchmark name, to print speed-ups after the runs.
class SpeedupReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto it = run.counters.find("ns_per_pair");
            if (it != run.counters.end()) ns_per_pair_[run.benchmark_name()] = it->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void print_speedups() const {
        std::printf("\nspeed-up against the plain loop (ns per pair of plain / ns per pair)\n");
        for (const auto& [name, ns] : ns_per_pair_) {
            const auto slash = name.find('/');
            if (slash == std::string::npos || name.compare(0, slash, "plain") == 0) continue;
            const auto plain = ns_per_pair_.find("plain" + name.substr(slash));
            if (plain == ns_per_pair_.end()) continue;
            std::printf("  %-28s %8.3f ns/pair  %6.2fx\n", name.c_str(), ns, plain->second / ns);
        }
    }

private:
    std::map<std::string, double> ns_per_pair_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::RegisterBenchmark("plain", [](benchmark::State& state) {
        run(state, quenoril::bench::plain_ranks);
    })->Apply(shapes);
    benchmark::RegisterBenchmark("module", [](benchmark::State& state) {
        run(state, [](const double* x, const double* w, std::int32_t n, std::int32_t p,
                      double* r) { wtdr_(x, w, &n, &p, r); });
    })->Apply(shapes);
    const quenoril::detail::RankPaths paths = quenoril::detail::rank_paths();
    for (const auto* path = paths.begin; path != paths.end; ++path) {
        if (!path->supported()) continue;
        benchmark::RegisterBenchmark(path->name, [path](benchmark::State& state) {
            run(state, [path](const double* x, const double* w, std::int32_t n, std::int32_t p,
                              double* r) { quenoril::detail::ranks_on_path(*path, x, w, n, p, r); });
        })->Apply(shapes);
    }

#if defined(QUENORIL_BENCH_DIVIDER_BOUND)
    if (quenoril::detail::cpu_features().avx2) {
        benchmark::RegisterBenchmark("divider_bound", [](benchmark::State& state) {
            double ns = 0.0;
            for (auto _ : state) ns = quenoril::bench::divider_bound_ns_per_pair(1 << 16);
            state.counters["ns_per_pair"] = ns;
        })->Unit(benchmark::kMillisecond);
    }
#endif

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SpeedupReporter console;
    benchmark::RunSpecifiedBenchmarks(&console);
    console.print_speedups();
    benchmark::Shutdown();
    return 0;
}
