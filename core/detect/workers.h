#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace fry {

// Runs task(worker, index) for index 0..count-1 on `workers` threads, the caller's thread being
// worker 0; each index is taken once, in turn. The task returns false to stop every worker.
template <typename Task> bool RunOnWorkers(int workers, int count, Task &&task)
{
    std::atomic<int> next{0};
    std::atomic<bool> stop{false};
    const auto work = [&](int worker) {
        while (!stop.load(std::memory_order_relaxed)) {
            const int index = next.fetch_add(1);
            if (index >= count)
                return;
            if (!task(worker, index))
                stop = true;
        }
    };
    std::vector<std::thread> threads;
    for (int w = 1; w < std::min(workers, count); ++w)
        threads.emplace_back(work, w);
    work(0);
    for (std::thread &t : threads)
        t.join();
    return !stop;
}

} // namespace fry
