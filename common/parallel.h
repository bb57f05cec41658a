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
// thread is one of them) and hands each result to inOrder(i, result) strictly in the
// order of i, one at a time; what inOrder returns goes with the result to
// afterwards(i, result, ticket), which runs at once on the producing thread. So the
// ordered step can stay short (say, taking a file offset) while the slow work after it
// runs in parallel. A thread holds at most one result at a time, so memory stays
// bounded by the number of threads. The first exception thrown stops the others and is
// rethrown here.
template <typename Produce, typename InOrder, typename Afterwards>
void RunInOrder(std::size_t count, unsigned threads, Produce produce, InOrder inOrder,
                Afterwards afterwards) {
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
                auto ticket = inOrder(i, result);
                {
                    const std::lock_guard lock(mutex);
                    ++turn;
                }
                turnChanged.notify_all();
                afterwards(i, result, ticket);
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

// The same with nothing to do after the ordered step.
template <typename Produce, typename Consume>
void RunInOrder(std::size_t count, unsigned threads, Produce produce, Consume consume) {
    RunInOrder(
        count, threads, produce,
        [&](std::size_t i, auto& result) {
            consume(i, result);
            return 0;
        },
        [](std::size_t, auto&, int) {});
}

}  // namespace colvanta
