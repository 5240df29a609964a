#pragma once
// Statistics the benchmarks report over their own samples.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace benchstats {

// The median of values (0 for none): the middle one, or the mean of the middle two.
inline double median(std::vector<double> values) {
    if (values.empty()) return 0.0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

} // namespace benchstats
