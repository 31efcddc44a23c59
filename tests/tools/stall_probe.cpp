// Watches for moments when this machine runs nothing at all: one thread on
// each processor, at the highest realtime priority the system grants, wakes
// every millisecond and prints each wake-up that came late by more than the
// threshold. A late wake-up at that priority is a stall of the whole
// processor (a virtual machine's processor taken away by its host), which no
// program on the machine can hear through, so an audio test can tell a gap
// of its own program from a gap of the machine.
//
//     stall_probe [THRESHOLD_MS]
//
// Prints "ready" once every thread runs, then "stall CPU MS" lines.

#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr long kPeriodNs = 1'000'000;

long long nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1'000'000'000LL + t.tv_nsec;
}

void watch(int cpu, long long thresholdNs)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    pthread_setaffinity_np(pthread_self(), sizeof set, &set);
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_FIFO);
    // Without the right to realtime scheduling the probe still sees the
    // longest stalls, only less sharply.
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);

    long long due = nowNs();
    for (;;) {
        due += kPeriodNs;
        const timespec at{static_cast<time_t>(due / 1'000'000'000LL),
                          static_cast<long>(due % 1'000'000'000LL)};
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
        const long long late = nowNs() - due;
        if (late > thresholdNs) {
            std::printf("stall %d %.1f\n", cpu, late / 1e6);
            std::fflush(stdout);
            due = nowNs();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const double thresholdMs = argc > 1 ? std::atof(argv[1]) : 2.0;
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    std::vector<std::thread> threads;
    for (int cpu = 0; cpu < cpus; ++cpu)
        threads.emplace_back(watch, cpu, static_cast<long long>(thresholdMs * 1e6));
    std::printf("ready\n");
    std::fflush(stdout);
    for (auto& thread : threads)
        thread.join();
}
