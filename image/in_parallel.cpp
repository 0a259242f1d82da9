// SPDX-License-Identifier: GPL-3.0-or-later
#include "in_parallel.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <thread>
#include <vector>

// Indices are handed out through one shared atomic counter, so a worker takes the next free one as
// soon as its last is done, and exceptions are parked by index until the pool is joined.
void eachInParallel(std::size_t count, const std::function<void(std::size_t)>& work,
                    std::size_t mostThreads) {
    const std::size_t threads = std::min(count, std::max<std::size_t>(mostThreads, 1));
    std::atomic<std::size_t> next{0};
    // One slot per index means no two threads write the same element, so no lock is needed.
    std::vector<std::exception_ptr> failures(count);
    const auto worker = [&] {
        for (std::size_t i; (i = next++) < count;) {
            try {
                work(i);
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread& thread : pool)
        thread.join();
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
}
