// Every rank path compiled into the library, for tests that run each one the CPU supports.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dispatch.hpp"
#include "support/cases.hpp"
#include "support/row_ranges.hpp"

namespace quenoril::test {

inline std::vector<const detail::RankPath*> all_paths() {
    std::vector<const detail::RankPath*> paths;
    const detail::RankPaths range = detail::rank_paths();
    for (const detail::RankPath* p = range.begin; p != range.end; ++p) paths.push_back(p);
    return paths;
}

inline RankFn on_path(const detail::RankPath& path) {
    return [&path](const double* x, const double* w, std::int32_t n, std::int32_t p, double* r) {
        detail::ranks_on_path(path, x, w, n, p, r);
    };
}

inline RowRankFn rows_on_path(const detail::RankPath& path) {
    return [&path](const double* x, const double* w, std::int32_t n, std::int32_t p,
                   std::int32_t row_begin, std::int32_t row_end, double* r) {
        detail::row_ranks_on_path(path, x, w, n, p, row_begin, row_end, r);
    };
}

inline std::string path_name(const ::testing::TestParamInfo<const detail::RankPath*>& info) {
    return info.param->name;
}

// A fixture parameterised by path; paths this CPU cannot run are skipped, and say so.
class EveryPath : public ::testing::TestWithParam<const detail::RankPath*> {
protected:
    void SetUp() override {
        if (!GetParam()->supported()) {
            GTEST_SKIP() << "this CPU cannot run the " << GetParam()->name << " path";
        }
    }
    const detail::RankPath& path() const { return *GetParam(); }
};

}  // namespace quenoril::test
