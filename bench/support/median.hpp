#pragma once
// The middle figure of a set of runs, so one run slowed by the machine's other work does not decide it.

#include <algorithm>
#include <vector>

namespace zelvora::bench {

// The middle value (of an even count, the upper of the two middle ones); `values` must not be empty.
inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace zelvora::bench
