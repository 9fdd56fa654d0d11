#pragma once

// The times of interleaved runs of one program or path, in milliseconds: wall
// time, and the processor time of this process and the child processes it
// waited for (which tells more than wall time on a loaded machine).
#include <QElapsedTimer>

#include <algorithm>
#include <sys/resource.h>
#include <vector>

struct RunTimes {
    std::vector<double> runs;
    std::vector<double> cpu;

    static double min(const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); }
    static double median(std::vector<double> times) {
        std::sort(times.begin(), times.end());
        return times[times.size() / 2];
    }
    double min() const { return min(runs); }
    double median() const { return median(runs); }

    // Runs `work` once, adds its times and returns what it returned.
    template <typename Work>
    auto time(Work work) {
        const double cpuBefore = cpuMilliseconds();
        QElapsedTimer timer;
        timer.start();
        auto result = work();
        runs.push_back(double(timer.nsecsElapsed()) / 1e6);
        cpu.push_back(cpuMilliseconds() - cpuBefore);
        return result;
    }

private:
    static double cpuMilliseconds() {
        double total = 0;
        for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
            rusage usage{};
            getrusage(who, &usage);
            for (const timeval& t : {usage.ru_utime, usage.ru_stime}) total += t.tv_sec * 1e3 + t.tv_usec / 1e3;
        }
        return total;
    }
};
