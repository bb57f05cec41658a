#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace colvanta {

// Runs produce(i) for every i in [0, count) on up to `threads` threads (the calling
// thread is one of them) and hands each result to consume(i, result) strictly in the
// order of i, one at a time. A thread holds at most one result while it waits for its
// turn, so memory stays bounded by the number of threads. The first exception thrown
// stops the others and is rethrown here.
template <typename Produce, typename Consume>
void RunInOrder(std::size_t count, unsigned threads, Produce produce, Consume consume) {
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable turnChanged;
    std::size_t turn = 0;
    bool failed = false;
    std::exception_ptr error;

    auto work = [&] {
        try {
            for (std::size_t i; (i = next.fetch_add(1)) < count;) {
                auto result = produce(i);
                {
                    std::unique_lock lock(mutex);
                    turnChanged.wait(lock, [&] { return turn == i || failed; });
                    if (failed) return;
                }
                consume(i, result);
                {
                    const std::lock_guard lock(mutex);
                    ++turn;
                }
                turnChanged.notify_all();
            }
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!failed) error = std::current_exception();
            failed = true;
            turnChanged.notify_all();
        }
    };
    std::vector<std::thread> helpers;
    const std::size_t threadCount = std::min<std::size_t>(threads, count);
    for (std::size_t t = 1; t < threadCount; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads: the parts are shared out all the same
        }
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    if (error) std::rethrow_exception(error);
}

}  // namespace colvanta
