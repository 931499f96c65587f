#pragma once

// Wall time and peak memory, as the benchmarks report them.

#include <sys/resource.h>

#include <chrono>
#include <ctime>

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The process's peak resident memory so far, in KiB.
inline long PeakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The CPU time of every thread of the process so far, in seconds: on a
// machine shared with other work it tells what the wall time would be on
// a quiet one.
inline double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}
