#pragma once

// The times of interleaved runs of one program or path, in milliseconds.
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

struct RunTimes {
    std::vector<double> runs;

    double min() const { return *std::min_element(runs.begin(), runs.end()); }
    double median() const {
        std::vector<double> sorted = runs;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    // Runs `work` once, adds its time and returns what it returned.
    template <typename Work>
    auto time(Work work) {
        QElapsedTimer timer;
        timer.start();
        auto result = work();
        runs.push_back(double(timer.nsecsElapsed()) / 1e6);
        return result;
    }
};
