#pragma once

// Timing helpers the bench programs share.
#include <time.h>

#include <algorithm>
#include <vector>

// Nanoseconds on the monotonic clock: comparable across processes, so a child
// can print its own finishing time.
inline long long nowNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// The middle value of a non-empty list (the upper middle one for an even count).
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The middle value, the mean of the two middle ones for an even count; -1 for none.
inline double averagedMedian(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
