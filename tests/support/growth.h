#pragma once

#include <QtGlobal>

#include <time.h>

#include <algorithm>
#include <limits>

// The processor time this thread has used, in nanoseconds: unlike the clock,
// it does not run on while other programs have the processor.
inline qint64 threadTimeNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// How many times more processor time `work()` takes after `prepare(4 * n)`
// than after `prepare(n)`: about 1 for work that does not depend on the size,
// 4 for work that grows with it, 16 for work that grows with its square. Only
// `work` is measured. Each size runs five times, the two in turn, and the
// quickest run of each counts, so that caches and a busy machine are not taken
// for growth.
template <typename Prepare, typename Work>
double fourfoldGrowth(qsizetype n, const Prepare& prepare, const Work& work) {
    const auto timed = [&](qsizetype size) {
        prepare(size);
        const qint64 start = threadTimeNs();
        work();
        return std::max<qint64>(threadTimeNs() - start, 1);
    };
    qint64 small = std::numeric_limits<qint64>::max();
    qint64 large = std::numeric_limits<qint64>::max();
    for (int run = 0; run < 5; ++run) {
        small = std::min(small, timed(n));
        large = std::min(large, timed(4 * n));
    }
    return double(large) / double(small);
}

// The same for work on an input of the size given, made untimed by `make`.
template <typename Make, typename Work>
double fourfoldGrowthOf(qsizetype n, const Make& make, const Work& work) {
    decltype(make(n)) input;
    return fourfoldGrowth(n, [&](qsizetype size) { input = make(size); }, [&] { work(input); });
}
