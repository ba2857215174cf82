// The kinds of sample the differential tests draw, by name: each reaches inputs that the paths
// treat apart (ties, special values, the edges of the fast paths' windows), and a failure names
// the kind its sample was drawn from.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "random_samples.hpp"

namespace quenoril::test {

struct SampleGenerator {
    const char* name;
    Sample (*draw)(SplitMix64& rng, std::int32_t n, std::int32_t p);
};

const std::vector<SampleGenerator>& sample_generators();

// One generator by its name; a name that is not in the table fails the test.
const SampleGenerator& sample_generator(const std::string& name);

struct Shape {
    std::int32_t n;
    std::int32_t p;
};

// Every pair of the counts, n varying fastest.
std::vector<Shape> every_shape(const std::vector<std::int32_t>& points,
                               const std::vector<std::int32_t>& coordinates);

// One sample of every generator for every shape, checked by `check` under a trace that names
// the generator and the shape. Each generator draws from a stream of its own (from the seed
// and its name), so adding a generator leaves the other generators' samples as they were. The
// sweep stops at the first fatal failure.
void for_each_sample(const std::vector<Shape>& shapes, std::uint64_t seed,
                     const std::function<void(const SampleGenerator&, const Sample&)>& check);

// The same samples, drawn beforehand (for tests that draw them in one floating-point
// environment and use them in others), each with the label the sweep's trace gives it.
struct LabelledSample {
    std::string label;  // "<generator>, n=<n> p=<p>"
    Sample sample;
};
std::vector<LabelledSample> draw_samples(const std::vector<Shape>& shapes, std::uint64_t seed);

}  // namespace quenoril::test
