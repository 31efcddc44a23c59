#pragma once

// The JACK helper programs' clock line: JACK's time next to
// CLOCK_MONOTONIC_RAW and CLOCK_MONOTONIC, read one right after the other,
// in microseconds ("clock <jack> <raw> <monotonic>"), so that a caller can
// tell which clock JACK's time stamps follow.

#include <jack/jack.h>

#include <cstdio>
#include <ctime>

inline unsigned long long clockMicroseconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<unsigned long long>(t.tv_sec) * 1000000ull + t.tv_nsec / 1000;
}

inline void printClockLine()
{
    const unsigned long long jackNow = jack_get_time();
    const unsigned long long raw = clockMicroseconds(CLOCK_MONOTONIC_RAW);
    const unsigned long long monotonic = clockMicroseconds(CLOCK_MONOTONIC);
    std::printf("clock %llu %llu %llu\n", jackNow, raw, monotonic);
}
