// Time per call and per pair of the module (loaded at run time, called through wtdr_, picking
// its path per call), of the plain loop built as its users build it (two modules of their own,
// at -O2 and at -O3 with -ffp-contract=off, loaded and called the same way), and of every path
// the CPU supports; then the module's and the paths' speed-ups against both plain loops from
// the same run; the rank function at as many other points through the row-range module's
// wtdr_at_, against the plain loop's query form built the same way. Also the cost of asking
// the CPU for its features, which small calls skip, and on x86-64 where the fastest path with
// the query of a route that traps (CPUID, Windows) overtakes the baseline path; on machines
// with AVX2 and FMA the FMA paths' bounds at each width: the time per pair of the square roots
// and divisions alone that they cannot do without, of their multiply-adds alone at each p, and
// of the two mixed, as a core that overlaps them perfectly would run them; the speed-up table
// shows the mixed bound beside the module and those paths. A second of calls before the first
// entry warms the core.
//
//   quenoril_benchmark [--benchmark_filter=...] [--benchmark_out=FILE --benchmark_out_format=json]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "machine.hpp"
#include "dispatch.hpp"
#if defined(__x86_64__)
#include "cpuid_features.hpp"
#endif
#include "divider_bound.hpp"
#include "quenoril.h"
#include "quenoril_rows.h"
#include "support/kernel_paths.hpp"
#include "support/platform.hpp"
#include "support/random_samples.hpp"

namespace {

// Storage on whole cache lines (and whole 512-bit vectors), so that no entry's speed depends on
// where the allocator happened to put its data.
template <class T>
struct CacheLines {
    using value_type = T;
    static constexpr std::align_val_t alignment{64};
    CacheLines() = default;
    template <class U>
    CacheLines(const CacheLines<U>&) {}
    T* allocate(std::size_t count) {
        return static_cast<T*>(::operator new(count * sizeof(T), alignment));
    }
    void deallocate(T* data, std::size_t) { ::operator delete(data, alignment); }
    bool operator==(const CacheLines&) const { return true; }
    bool operator!=(const CacheLines&) const { return false; }
};

struct Sample {
    std::int32_t n = 0;
    std::int32_t p = 0;
    std::vector<double, CacheLines<double>> x;
    std::vector<double, CacheLines<double>> w;
};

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
        ranks(s.x.data(), s.w.data(), &n, &p, r.data());
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
    const double calls = static_cast<double>(state.iterations());
    state.counters["ns_per_call"] = elapsed.count() / calls;
    state.counters["ns_per_pair"] = elapsed.count() / (calls * static_cast<double>(n) * n);
}

// One call's time through `module`, through the path the module chooses for the shape and
// through `plain`, each the median of its turns: ns_per_pair is the module's, path_ns and
// plain_ns per call the others'.
void run_in_turns(benchmark::State& state, quenoril_wtdr_fn module, quenoril_wtdr_fn plain) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const auto p = static_cast<std::int32_t>(state.range(1));
    const Sample& s = sample(n, p);
    std::vector<double> r(s.x.size());
    const quenoril::detail::RankPath& path = quenoril::detail::choose_path(
        s.x.data(), s.w.data(), static_cast<std::size_t>(n), static_cast<std::size_t>(p),
        {s.x.data(), n, 0, n}, r.data());
    const auto on_path = [&](const double* x, const double* w, const std::int32_t* n_,
                             const std::int32_t* p_, double* out) {
        quenoril::test::ranks_on_path(path, x, w, *n_, *p_, out);
    };
    // Calls per turn: some microseconds on the fastest path (about 0.2 ns per pair and
    // coordinate), many times the clock's resolution, and at least one call.
    const long calls = std::max(1L, 20000L / (static_cast<long>(n) * n * p));
    std::vector<double> turns[3];
    const auto turn = [&](auto&& ranks, std::vector<double>& times) {
        const auto start = std::chrono::steady_clock::now();
        for (long i = 0; i < calls; ++i) {
            ranks(s.x.data(), s.w.data(), &n, &p, r.data());
            benchmark::DoNotOptimize(r.data());
            benchmark::ClobberMemory();
        }
        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        times.push_back(elapsed.count() / static_cast<double>(calls));
    };
    for (auto _ : state) {
        turn(module, turns[0]);
        turn(on_path, turns[1]);
        turn(plain, turns[2]);
    }
    double median[3];
    for (int k = 0; k < 3; ++k) {
        std::sort(turns[k].begin(), turns[k].end());
        median[k] = turns[k][turns[k].size() / 2];
    }
    state.counters["ns_per_pair"] = median[0] / (static_cast<double>(n) * n);
    state.counters["module_ns"] = median[0];
    state.counters["path_ns"] = median[1];
    state.counters["plain_ns"] = median[2];
    state.SetLabel(path.name);
}

// The rank function at m = n other points: ns_per_pair per query point and sample point, so
// that the figures stand beside the in-sample ones of the same shape. The query points are the
// first n * p values of the sample of n + 1 points: drawn apart, the same spread, and stored
// (once, on whole cache lines) as the sample is.
void run_at(benchmark::State& state, quenoril_wtdr_at_fn at) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const auto p = static_cast<std::int32_t>(state.range(1));
    const double* y = sample(n + 1, p).x.data();
    run(state, [&](const double* x, const double* w, const std::int32_t* n_,
                   const std::int32_t* p_, double* r) { at(x, w, n_, p_, y, n_, r); });
}

// The sample's rows cut into 8 spans per thread, ranked through the row-range module's
// wtdr_rows_ on `threads` threads of this program that take the next span as they finish: what
// the cores of the machine give a host's threads (the Python package's workers= does the same
// from Python), without any host language's costs. Real time per call.
void run_on_threads(benchmark::State& state, quenoril_wtdr_rows_fn rows) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const auto p = static_cast<std::int32_t>(state.range(1));
    const auto threads = static_cast<int>(state.range(2));
    const Sample& s = sample(n, p);
    const int spans = 8 * threads;
    std::vector<std::vector<double>> parts(static_cast<std::size_t>(spans));
    for (auto _ : state) {
        std::atomic<int> next{0};
        std::vector<std::thread> pool;
        for (int t = 0; t < threads; ++t) {
            pool.emplace_back([&] {
                for (int span; (span = next.fetch_add(1)) < spans;) {
                    const auto begin = static_cast<std::int32_t>(std::int64_t{n} * span / spans);
                    const auto end = static_cast<std::int32_t>(std::int64_t{n} * (span + 1) / spans);
                    parts[span].resize(static_cast<std::size_t>(end - begin) * p);
                    rows(s.x.data(), s.w.data(), &n, &p, &begin, &end, parts[span].data());
                }
            });
        }
        for (std::thread& thread : pool) thread.join();
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_pair"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * n * n,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

#if defined(QUENORIL_BENCH_DIVIDER_BOUND)
// The module and each FMA path against the mixed bound of its width, timed in turns at one
// shape: a call through the module, then per path a call on it and the bound over as many
// pairs, so that a share is a ratio of medians of turns that met the same state of the machine
// (bounds and calls timed as separate entries differ by the machine's drift between them).
// Counters in ns per pair: `module`, and per path its own and `<path>_bound`.
void run_shares(benchmark::State& state, quenoril_wtdr_fn module) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const auto p = static_cast<std::int32_t>(state.range(1));
    const Sample& s = sample(n, p);
    std::vector<double> r(s.x.size());
    const double pairs = static_cast<double>(n) * n;
    const auto call = [&](auto&& ranks) {
        const auto start = std::chrono::steady_clock::now();
        ranks(s.x.data(), s.w.data(), &n, &p, r.data());
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        return elapsed.count() / pairs;
    };
    struct Turns {
        const quenoril::detail::RankPath* path;
        int lanes;
        std::vector<double> calls, bounds;
    };
    std::vector<Turns> paths;
    for (const quenoril::detail::RankPath* path : quenoril::test::all_paths()) {
        const int lanes = quenoril::bench::bound_lanes(path->name);
        if (lanes > 0 && quenoril::test::supported(*path)) paths.push_back({path, lanes, {}, {}});
    }
    std::vector<double> module_turns;
    for (auto _ : state) {
        module_turns.push_back(call(module));
        for (Turns& t : paths) {
            t.calls.push_back(call([&](const double* x, const double* w, const std::int32_t* n_,
                                       const std::int32_t* p_, double* out) {
                quenoril::test::ranks_on_path(*t.path, x, w, *n_, *p_, out);
            }));
            // Rounds of three lane vectors: as many pairs as the call.
            const long rounds = std::max(1L, static_cast<long>(pairs) / (3L * t.lanes));
            t.bounds.push_back(quenoril::bench::mixed_bound_ns_per_pair(t.lanes, p, rounds));
        }
    }
    const auto median = [](std::vector<double>& v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    state.counters["module"] = median(module_turns);
    for (Turns& t : paths) {
        state.counters[t.path->name] = median(t.calls);
        state.counters[std::string(t.path->name) + "_bound"] = median(t.bounds);
    }
}
#endif

#if defined(__x86_64__)
// The Windows route's query (machine.cpp) where the OS does not report AVX-512, as under Wine,
// on older Windows and on CPUs without it: leaves 1 and 7 and XGETBV. It leaves out the route's
// two calls of IsProcessorFeaturePresent, each a read of the page that the kernel shares with
// every process (nanoseconds), and so stands for Windows 10 and later, where that reports
// AVX-512 and leaf 7 is not read, at one leaf too many.
quenoril::detail::CpuFeatures windows_route_features() noexcept {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(1, eax, ebx, ecx, edx);
    const unsigned leaf1_ecx = ecx;
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    return quenoril::detail::cpuid::from_leaves(leaf1_ecx, ebx);
}

// Where the fastest path, with a route's CPU query before it, overtakes the baseline path that
// a small call takes without one: in turns, one call on the baseline path, the query alone,
// and the query then one call on the fastest path this CPU runs, each path called directly,
// each figure the median of its turns. Counters: baseline_ns, query_ns and fastest_ns (the
// query included) per call, ratio = baseline_ns / fastest_ns (above 1, the call would rather
// ask), and units, the call's work in pair_work units (n * n * pair_work(p)).
void run_crossing(benchmark::State& state, quenoril::detail::CpuFeatures (*query)() noexcept) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    const auto p = static_cast<std::int32_t>(state.range(1));
    const Sample& s = sample(n, p);
    std::vector<double> r(s.x.size());
    const quenoril::detail::RankPath& baseline = quenoril::detail::baseline_path();
    const quenoril::detail::RankPath* fastest = nullptr;
    for (const quenoril::detail::RankPath* path : quenoril::test::all_paths()) {
        if (fastest == nullptr && quenoril::test::supported(*path)) fastest = path;
    }
    std::vector<double> turns[3];
    const auto turn = [&](auto&& work, std::vector<double>& times) {
        const auto start = std::chrono::steady_clock::now();
        work();
        benchmark::ClobberMemory();
        const std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
        times.push_back(elapsed.count());
    };
    for (auto _ : state) {
        turn([&] {
            quenoril::test::ranks_on_path(baseline, s.x.data(), s.w.data(), n, p, r.data());
            benchmark::DoNotOptimize(r.data());
        }, turns[0]);
        turn([&] { benchmark::DoNotOptimize(query()); }, turns[1]);
        turn([&] {
            benchmark::DoNotOptimize(query());
            quenoril::test::ranks_on_path(*fastest, s.x.data(), s.w.data(), n, p, r.data());
            benchmark::DoNotOptimize(r.data());
        }, turns[2]);
    }
    double median[3];
    for (int k = 0; k < 3; ++k) {
        std::sort(turns[k].begin(), turns[k].end());
        median[k] = turns[k][turns[k].size() / 2];
    }
    state.counters["baseline_ns"] = median[0];
    state.counters["query_ns"] = median[1];
    state.counters["fastest_ns"] = median[2];
    state.counters["ratio"] = median[0] / median[2];
    state.counters["units"] = static_cast<double>(n) * n *
                              static_cast<double>(quenoril::detail::pair_work(static_cast<std::size_t>(p)));
    state.SetLabel(std::string(baseline.name) + " vs " + fastest->name);
}

// Shapes around the crossings of the routes that trap: at each p, the n whose work comes
// nearest each step of 10% from 4,000 to 80,000 units.
void crossing_shapes(benchmark::internal::Benchmark* b) {
    for (int p : {1, 2, 3, 8, 16}) {
        int last = 0;
        for (double units = 4000; units <= 80000; units *= 1.1) {
            const int n = static_cast<int>(std::lround(std::sqrt(
                units / static_cast<double>(quenoril::detail::pair_work(static_cast<std::size_t>(p))))));
            if (n != last) b->Args({n, p});
            last = n;
        }
    }
    b->ArgNames({"n", "p"})->Unit(benchmark::kMicrosecond);
}
#endif

constexpr int large_coordinates[] = {1, 2, 3, 4, 8, 16, 32};
// At n = 2000 every p to 9 as well, each against the mixed bound.
constexpr int bound_coordinates[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 32};
// Counts between them that take the FMA paths' loop for any count (arrays in the workspace),
// for the shares in turns.
constexpr int any_count_coordinates[] = {10, 12, 15, 20, 24, 31};

// Large samples, where the arithmetic dominates.
void large_shapes(benchmark::internal::Benchmark* b) {
    for (int n : {200, 2000, 20000}) {
        if (n == 2000) {
            for (int p : bound_coordinates) b->Args({n, p});
        } else {
            for (int p : large_coordinates) b->Args({n, p});
        }
    }
}

// Small calls, as hosts make them in loops (bootstrap samples, many small groups), where a
// fixed cost per call would show.
void small_shapes(benchmark::internal::Benchmark* b) {
    for (int n : {1, 2, 3, 4, 8, 16, 32, 64}) {
        for (int p : {1, 2, 3, 8}) b->Args({n, p});
    }
}

// Mid-size calls, around the small-call bound, where the CPU query (made once per call past
// the bound) is a visible share: every n to 64, then in steps to 300; and at the other
// coordinate counts the fewest points, where the crossing of the baseline path and the fastest
// one lies.
void midsize_shapes(benchmark::internal::Benchmark* b) {
    for (int n = 1; n <= 300; n += n < 64 ? 1 : n < 128 ? 8 : 32) {
        for (int p : {1, 2, 3, 8}) b->Args({n, p});
        if (n <= 6) {
            for (int p : {4, 5, 6, 7, 16, 32}) b->Args({n, p});
        }
    }
    b->ArgNames({"n", "p"})->Unit(benchmark::kMicrosecond);
}

void large_query_shapes(benchmark::internal::Benchmark* b) {
    large_shapes(b);
    b->ArgNames({"n", "p"})->Unit(benchmark::kMicrosecond);
}

void every_shape(benchmark::internal::Benchmark* b) {
    small_shapes(b);
    large_shapes(b);
    b->ArgNames({"n", "p"})->Unit(benchmark::kMicrosecond);
}

// A module that exports wtdr_, loaded by file name and called through that symbol.
struct Door {
    const char* name;
    const char* path;
    quenoril_wtdr_fn routine = nullptr;
};

// A module that exports wtdr_at_ (the row-range module, or a rival), the same way.
struct QueryDoor {
    const char* name;
    const char* path;
    quenoril_wtdr_at_fn routine = nullptr;
};

void* resolve(const char* door, const char* path, const char* routine) {
    void* module = quenoril::test::open_module(path);
    void* symbol = module != nullptr ? quenoril::test::find_symbol(module, routine) : nullptr;
    if (symbol == nullptr) {
        std::fprintf(stderr, "%s: cannot load %s from %s: %s\n", door, routine, path,
                     quenoril::test::last_module_error().c_str());
    }
    return symbol;  // the module is kept loaded for the whole run
}

bool open_door(Door& door) {
    void* symbol = resolve(door.name, door.path, "wtdr_");
    if (symbol != nullptr) std::memcpy(&door.routine, &symbol, sizeof door.routine);
    return symbol != nullptr;
}

bool open_door(QueryDoor& door) {
    void* symbol = resolve(door.name, door.path, "wtdr_at_");
    if (symbol != nullptr) std::memcpy(&door.routine, &symbol, sizeof door.routine);
    return symbol != nullptr;
}

// Every rival must do the module's work: the same bits on samples of several shapes.
bool same_results(const Door& module, const Door& rival) {
    for (const auto& [n, p] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{40, 2}, std::pair{33, 9}}) {
        const Sample& s = sample(n, p);
        std::vector<double> expected(s.x.size()), actual(s.x.size());
        module.routine(s.x.data(), s.w.data(), &s.n, &s.p, expected.data());
        rival.routine(s.x.data(), s.w.data(), &s.n, &s.p, actual.data());
        if (std::memcmp(expected.data(), actual.data(), expected.size() * sizeof(double)) != 0) {
            std::fprintf(stderr, "%s gives other results than the module at n = %d, p = %d\n",
                         rival.name, n, p);
            return false;
        }
    }
    return true;
}

// The same for the rank function at other points.
bool same_results(const QueryDoor& module, const QueryDoor& rival) {
    for (const auto& [n, p] : {std::pair{1, 1}, std::pair{7, 3}, std::pair{40, 2}, std::pair{33, 9}}) {
        const Sample& s = sample(n, p);
        const Sample& y = sample(n + 1, p);
        const std::int32_t m = n + 1;
        std::vector<double> expected(y.x.size()), actual(y.x.size());
        module.routine(s.x.data(), s.w.data(), &s.n, &s.p, y.x.data(), &m, expected.data());
        rival.routine(s.x.data(), s.w.data(), &s.n, &s.p, y.x.data(), &m, actual.data());
        if (std::memcmp(expected.data(), actual.data(), expected.size() * sizeof(double)) != 0) {
            std::fprintf(stderr, "%s gives other results than the module at n = %d, p = %d\n",
                         rival.name, n, p);
            return false;
        }
    }
    return true;
}

// Loads every door (the module first, then its rivals), checks that each rival does the
// module's work, and registers each: time(state, routine) over the shapes.
template <class AnyDoor, std::size_t N, class Time>
bool register_doors(AnyDoor (&doors)[N], Time time,
                    void (*shapes)(benchmark::internal::Benchmark*)) {
    for (AnyDoor& door : doors) {
        if (!open_door(door)) return false;
    }
    for (const AnyDoor& rival : doors) {
        if (&rival != &doors[0] && !same_results(doors[0], rival)) return false;
    }
    for (const AnyDoor& door : doors) {
        benchmark::RegisterBenchmark(door.name, [&door, time](benchmark::State& state) {
            time(state, door.routine);
        })->Apply(shapes);
    }
    return true;
}

// With --benchmark_repetitions, the aggregates other than the median: the speed-ups are formed
// of single runs or of medians only.
bool is_spread(const std::string& name) {
    for (const char* suffix : {"_mean", "_stddev", "_cv"}) {
        const std::size_t length = std::strlen(suffix);
        if (name.size() > length && name.compare(name.size() - length, length, suffix) == 0) {
            return true;
        }
    }
    return false;
}

// Remembers each run by benchmark name, to print the speed-ups after the runs.
class SpeedupReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string name = run.benchmark_name();
            if (name.compare(0, 7, "shares/") == 0 && !is_spread(name)) {
                if (shares_.count(name) == 0) share_names_.push_back(name);
                for (const auto& [counter, value] : run.counters) shares_[name][counter] = value.value;
            }
            auto it = run.counters.find("ns_per_pair");
            if (it == run.counters.end()) continue;
            if (ns_per_pair_.count(name) == 0) names_.push_back(name);
            ns_per_pair_[name] = it->second.value;
            const auto path = run.counters.find("path_ns");
            const auto plain = run.counters.find("plain_ns");
            const auto module = run.counters.find("module_ns");
            if (path != run.counters.end() && plain != run.counters.end() &&
                module != run.counters.end()) {
                turns_[name] = {module->second.value, path->second.value, plain->second.value,
                                run.report_label};
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The mixed bound at the entry's p, of the path's own width (the module's: that of the
    // widest FMA path this CPU runs), or 0 if it was not run. Not for p = 1, where the sign
    // kernel uses neither unit in its pair loop. With repetitions the medians are compared
    // with the bound's median.
    double bound(const std::string& name) const {
        const std::string median = "_median";
        const bool aggregate = name.size() > median.size() &&
                               name.compare(name.size() - median.size(), median.size(), median) == 0;
        const std::string suffix = aggregate ? median : "";
        const std::string base = name.substr(0, name.size() - suffix.size());
        const std::string door = base.substr(0, base.find('/'));
        const auto at = base.find("/p:");
        if (at == std::string::npos) return 0.0;
        std::string lanes;
        const int path_lanes = quenoril::bench::bound_lanes(door.c_str());
        if (path_lanes > 0) lanes = std::to_string(path_lanes);
        const std::string p = base.substr(at + 3);
        const auto mixed = [&](const std::string& width) {
            return ns_per_pair_.find("mixed_bound/lanes:" + width + "/p:" + p + suffix);
        };
        if (door == "module") lanes = mixed("8") != ns_per_pair_.end() ? "8" : "4";
        if (lanes.empty() || p == "1" || mixed(lanes) == ns_per_pair_.end()) return 0.0;
        return mixed(lanes)->second;
    }

    void print_speedups() const {
        std::printf("\nspeed-up against the plain loop at -O2 and at -O3 "
                    "(ns per pair of the plain loop / ns per pair), and for p > 1 on the FMA paths\n"
                    "the mixed bound of the path's width with the share of it reached "
                    "(bound / ns per pair)\n");
        std::printf("  %-28s %12s %9s %9s %9s %7s\n", "", "ns/pair", "vs -O2", "vs -O3", "bound",
                    "share");
        for (const std::string& name : in_table_order()) {
            const double ns = ns_per_pair_.at(name);
            const auto slash = name.find('/');
            if (slash == std::string::npos || name.compare(0, 6, "plain_") == 0) continue;
            if (name.compare(0, 8, "midsize/") == 0) continue;
            if (turns_.count(name) != 0) continue;  // the mid-size turns: print_midsize
            if (is_spread(name)) continue;
            // The rank function at other points against the plain loop's query form.
            const std::string door = name.substr(0, slash);
            const std::string rival = door.size() > 3 && door.compare(door.size() - 3, 3, "_at") == 0
                                          ? "_at" + name.substr(slash)
                                          : name.substr(slash);
            const auto o2 = ns_per_pair_.find("plain_O2" + rival);
            const auto o3 = ns_per_pair_.find("plain_O3" + rival);
            if (o2 == ns_per_pair_.end() || o3 == ns_per_pair_.end()) continue;
            std::printf("  %-28s %12.3f %8.2fx %8.2fx", name.c_str(), ns, o2->second / ns,
                        o3->second / ns);
            const double limit = bound(name);
            if (limit > 0.0) std::printf(" %9.3f %6.0f%%", limit, 100.0 * limit / ns);
            std::printf("\n");
        }
    }

    // Each mid-size call through the module against the same call on the path the module
    // chooses for it, called directly, and against the plain loop at -O2, timed in turns.
    void print_midsize() const {
        if (turns_.empty()) return;
        std::printf("\nmid-size calls, ns per call timed in turns: the module, the path it chooses "
                    "(called directly) and the plain loop at -O2; path / module and -O2 / module\n");
        std::printf("  %-28s %-10s %11s %11s %11s %9s %8s\n", "", "path", "module", "path",
                    "-O2", "path/mod", "O2/mod");
        for (const std::string& name : names_) {
            const auto t = turns_.find(name);
            if (t == turns_.end() || is_spread(name)) continue;
            const Turns& v = t->second;
            std::printf("  %-28s %-10s %11.1f %11.1f %11.1f %9.3f %7.2fx\n", name.c_str(),
                        v.path_name.c_str(), v.module, v.path, v.plain, v.path / v.module,
                        v.plain / v.module);
        }
    }

    // The shares of the mixed bound timed in turns: per p the module and each FMA path, in ns
    // per pair, against the plain loop at -O3 (its own entry at the shape, where it was run)
    // and as the share of the bound of its width timed beside it (bound / ns per pair; the
    // module's that of the widest path).
    void print_shares() const {
        if (share_names_.empty()) return;
        std::printf("\nthe mixed bound timed in turns with the module and each FMA path: ns per "
                    "pair, vs -O3, and the share of the bound (bound / ns per pair)\n");
        std::vector<std::string> names = share_names_;  // by p; the runs come in any order
        const auto p_of = [](const std::string& name) {
            return std::strtol(name.c_str() + name.find("/p:") + 3, nullptr, 10);
        };
        std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
            return p_of(a) < p_of(b);
        });
        for (const std::string& name : names) {
            const std::map<std::string, double>& c = shares_.at(name);
            const std::string shape = name.substr(name.find('/'));
            const auto o3 = ns_per_pair_.find("plain_O3" + shape);
            std::printf("  %-22s", name.c_str());
            const auto entry = [&](const char* door, const std::string& bound_of) {
                const auto ns = c.find(door);
                const auto bound = c.find(bound_of + "_bound");
                if (ns == c.end()) return;
                std::printf("  %s %.3f", door, ns->second);
                if (o3 != ns_per_pair_.end()) std::printf(" (%.1fx", o3->second / ns->second);
                else std::printf(" (");
                if (bound != c.end()) {
                    std::printf("%s%.0f%% of %.3f", o3 != ns_per_pair_.end() ? "; " : "",
                                100.0 * bound->second / ns->second, bound->second);
                }
                std::printf(")");
            };
            const bool wide = c.count("avx512") != 0;
            entry("module", wide ? "avx512" : "avx2_fma");
            entry("avx512", "avx512");
            entry("avx2_fma", "avx2_fma");
            std::printf("\n");
        }
    }

private:
    // The module first, then the paths fastest first, each by n and then p: with random
    // interleaving the runs come in any order.
    std::vector<std::string> in_table_order() const {
        struct Key {
            std::size_t door;
            long n, p;
            bool operator<(const Key& o) const {
                return door != o.door ? door < o.door : n != o.n ? n < o.n : p < o.p;
            }
        };
        static const std::vector<std::string> doors = [] {
            std::vector<std::string> names = {"module", "module_at"};
            for (const quenoril::detail::RankPath* path : quenoril::test::all_paths()) {
                names.push_back(path->name);
            }
            return names;
        }();
        const auto key = [](const std::string& name) {
            Key k{doors.size(), 0, 0};
            const std::string door = name.substr(0, name.find('/'));
            for (std::size_t i = 0; i < doors.size(); ++i) {
                if (door == doors[i]) k.door = i;
            }
            const auto n_at = name.find("/n:"), p_at = name.find("/p:");
            if (n_at != std::string::npos) k.n = std::strtol(name.c_str() + n_at + 3, nullptr, 10);
            if (p_at != std::string::npos) k.p = std::strtol(name.c_str() + p_at + 3, nullptr, 10);
            return k;
        };
        std::vector<std::string> names = names_;
        std::stable_sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
            return key(a) < key(b);
        });
        return names;
    }

    struct Turns {
        double module, path, plain;
        std::string path_name;
    };
    std::vector<std::string> names_;  // in the order of the runs
    std::map<std::string, Turns> turns_;
    std::map<std::string, double> ns_per_pair_;
    std::vector<std::string> share_names_;  // in the order of the runs
    std::map<std::string, std::map<std::string, double>> shares_;
};

// A second of calls before the timed entries. On a virtual machine a core that was idle runs
// the first bursts of work 1.3 to 1.7 times slower (the plain loop as much as the module), and
// without this the first entries, whichever they are, would carry that.
void warm_up(quenoril_wtdr_fn module) {
    const Sample& s = sample(200, 8);
    std::vector<double> r(s.x.size());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (std::chrono::steady_clock::now() < end) {
        module(s.x.data(), s.w.data(), &s.n, &s.p, r.data());
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
}

}  // namespace

int main(int argc, char** argv) {
    static Door doors[] = {
        {"module", QUENORIL_MODULE_PATH},
        {"plain_O2", QUENORIL_PLAIN_O2_PATH},
        {"plain_O3", QUENORIL_PLAIN_O3_PATH},
    };
    const auto run_door = [](benchmark::State& state, quenoril_wtdr_fn wtdr) { run(state, wtdr); };
    if (!register_doors(doors, run_door, every_shape)) return 1;

    // The rank function at n other points, through the row-range module's wtdr_at_ and the
    // plain loop's query form, large shapes.
    static QueryDoor query_doors[] = {
        {"module_at", QUENORIL_ROWS_MODULE_PATH},
        {"plain_O2_at", QUENORIL_PLAIN_O2_PATH},
        {"plain_O3_at", QUENORIL_PLAIN_O3_PATH},
    };
    if (!register_doors(query_doors, run_at, large_query_shapes)) return 1;

    // Spans of rows on threads, through wtdr_rows_.
    static quenoril_wtdr_rows_fn rows = nullptr;
    void* rows_symbol = resolve("rows_threads", QUENORIL_ROWS_MODULE_PATH, "wtdr_rows_");
    if (rows_symbol == nullptr) return 1;
    std::memcpy(&rows, &rows_symbol, sizeof rows);
    benchmark::RegisterBenchmark("rows_threads", [](benchmark::State& state) {
        run_on_threads(state, rows);
    })->ArgNames({"n", "p", "threads"})->ArgsProduct({{20000}, {3}, {1, 2, 4, 8}})
        ->UseRealTime()->Unit(benchmark::kMillisecond);

    for (const quenoril::detail::RankPath* path : quenoril::test::all_paths()) {
        if (!quenoril::test::supported(*path)) continue;
        benchmark::RegisterBenchmark(path->name, [path](benchmark::State& state) {
            run(state, [path](const double* x, const double* w, const std::int32_t* n,
                              const std::int32_t* p, double* r) {
                quenoril::test::ranks_on_path(*path, x, w, *n, *p, r);
            });
        })->Apply(every_shape);
    }

    // Mid-size calls: the module, the path it chooses for the shape (called directly, chosen
    // once) and the plain loop at -O2, in turns of a few microseconds each, so that the three
    // meet the same state of the machine.
    benchmark::RegisterBenchmark("midsize", [](benchmark::State& state) {
        run_in_turns(state, doors[0].routine, doors[1].routine);
    })->Apply(midsize_shapes);

    // What a call that asks the CPU for its features pays for the asking (on a virtual
    // machine, which traps CPUID, most of a small call's time), and on x86-64 what the CPUID
    // route (other C libraries, Windows' fallback) pays on this machine: three leaves and XGETBV.
    benchmark::RegisterBenchmark("cpu_features", [](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(quenoril::detail::cpu_features());
    })->Unit(benchmark::kMicrosecond);
#if defined(__x86_64__)
    benchmark::RegisterBenchmark("cpu_features_cpuid", [](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(quenoril::detail::cpuid::read());
    })->Unit(benchmark::kMicrosecond);
#endif

#if defined(__x86_64__)
    // Where the routes of the query that trap overtake the baseline path (run_crossing): the
    // CPUID route (three leaves and XGETBV) and the Windows route (two leaves and XGETBV).
    benchmark::RegisterBenchmark("crossing_cpuid", [](benchmark::State& state) {
        run_crossing(state, quenoril::detail::cpuid::read);
    })->Apply(crossing_shapes);
    benchmark::RegisterBenchmark("crossing_windows", [](benchmark::State& state) {
        run_crossing(state, windows_route_features);
    })->Apply(crossing_shapes);
#endif

#if defined(QUENORIL_BENCH_DIVIDER_BOUND)
    // The bounds at each width this CPU runs: divider_bound/lanes:4, fma_bound/lanes:4/p:.. and
    // mixed_bound/lanes:4/p:.. for avx2_fma, lanes:8 for avx512.
    const quenoril::detail::CpuFeatures features = quenoril::detail::cpu_features();
    for (const int lanes : {4, 8}) {
        if (!features.fma || (lanes == 8 && !features.avx512f)) continue;
        benchmark::RegisterBenchmark("divider_bound", [lanes](benchmark::State& state) {
            double ns = 0.0;
            for (auto _ : state) ns = quenoril::bench::divider_bound_ns_per_pair(lanes, 1 << 16);
            state.counters["ns_per_pair"] = ns;
        })->Arg(lanes)->ArgName("lanes")->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("fma_bound", [lanes](benchmark::State& state) {
            const auto p = static_cast<int>(state.range(1));
            double ns = 0.0;
            for (auto _ : state) ns = quenoril::bench::fma_bound_ns_per_pair(lanes, p, 1 << 16);
            state.counters["ns_per_pair"] = ns;
        })->ArgNames({"lanes", "p"})->ArgsProduct({{lanes}, {std::begin(large_coordinates),
                                                       std::end(large_coordinates)}})
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("mixed_bound", [lanes](benchmark::State& state) {
            const auto p = static_cast<int>(state.range(1));
            double ns = 0.0;
            for (auto _ : state) ns = quenoril::bench::mixed_bound_ns_per_pair(lanes, p, 1 << 16);
            state.counters["ns_per_pair"] = ns;
        })->ArgNames({"lanes", "p"})->ArgsProduct({{lanes}, {std::begin(bound_coordinates),
                                                       std::end(bound_coordinates)}})
            ->Unit(benchmark::kMillisecond);
    }
    // The shares of the bound, in turns (run_shares), at n = 2000: every p of the bound but 1,
    // and counts between them that take the loop for any count.
    benchmark::RegisterBenchmark("shares", [](benchmark::State& state) {
        run_shares(state, doors[0].routine);
    })->ArgNames({"n", "p"})->ArgsProduct({{2000}, {std::begin(bound_coordinates) + 1,
                                                   std::end(bound_coordinates)}})
        ->ArgsProduct({{2000}, {std::begin(any_count_coordinates),
                                std::end(any_count_coordinates)}})
        ->Unit(benchmark::kMillisecond);
#endif

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SpeedupReporter console;
    warm_up(doors[0].routine);
    benchmark::RunSpecifiedBenchmarks(&console);
    console.print_speedups();
    console.print_midsize();
    console.print_shares();
    benchmark::Shutdown();
    return 0;
}
