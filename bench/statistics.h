/*
 * Both functions sort a copy, so the caller's samples keep their order.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// The nearest-rank percentile (0 < p <= 100) of the samples; 0 when there are none.
inline double percentile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const auto rank = std::size_t(std::ceil(p / 100.0 * double(samples.size())));
    // The rank counts from 1: ten samples at p = 75 give 7.5, rounded up to 8, hence index 7.
    return samples[std::clamp<std::size_t>(rank, 1, samples.size()) - 1];
}

inline double median(const std::vector<double> &samples)
{
    if (samples.empty())
        return 0;
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t mid = sorted.size() / 2;
    // An even count averages the middle pair: 1, 2, 4, 9 gives 3.
    return sorted.size() % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}
