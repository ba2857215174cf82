// The kernel's paths for GoogleTest: each as a rank function, and a fixture parameterised by
// path.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/cases.hpp"
#include "support/kernel_paths.hpp"
#include "support/row_ranges.hpp"

namespace quenoril::test {

inline RankFn on_path(const detail::RankPath& path) {
    return [&path](const double* x, const double* w, std::int32_t n, std::int32_t p, double* r) {
        ranks_on_path(path, x, w, n, p, r);
    };
}

inline RowRankFn rows_on_path(const detail::RankPath& path) {
    return [&path](const double* x, const double* w, std::int32_t n, std::int32_t p,
                   std::int32_t row_begin, std::int32_t row_end, double* r) {
        row_ranks_on_path(path, x, w, n, p, row_begin, row_end, r);
    };
}

inline std::string path_name(const ::testing::TestParamInfo<const detail::RankPath*>& info) {
    return info.param->name;
}

// A fixture parameterised by path; paths this CPU cannot run are skipped, and say so.
class EveryPath : public ::testing::TestWithParam<const detail::RankPath*> {
protected:
    void SetUp() override {
        if (!supported(*GetParam())) {
            GTEST_SKIP() << "this CPU cannot run the " << GetParam()->name << " path";
        }
    }
    const detail::RankPath& path() const { return *GetParam(); }
};

}  // namespace quenoril::test
