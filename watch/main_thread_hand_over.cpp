/*
 * Workers append items to one queue and sleep on one condition variable until the main loop's
 * RunPending has run them. One mutex guards the queue, the items' flags, the closed state and the
 * wake callback. A worker's wait ends when its work has run, when Close refuses the item while it
 * is still queued, or when the worker is cancelled before the item was taken.
 */
#include "watch/main_thread_hand_over.h"

#include <algorithm>

namespace colvanta {

bool QueuedHandOver::RunAndWait(std::function<void()> work, const std::atomic<bool>* cancelled) {
    auto item = std::make_shared<Item>();
    item->work = std::move(work);
    std::unique_lock lock(mutex_);
    if (closed_) return false;
    queue_.push_back(item);
    // Under the lock, so that Close (and the owner's end after it) cannot come between.
    if (onQueued_) onQueued_();
    changed_.notify_all();
    // Once taken, an item can be neither cancelled nor refused: the worker stays until the work
    // has run, so whatever the work refers to on the worker's side remains alive.
    changed_.wait(lock, [&] {
        return item->done || item->refused || (cancelled && *cancelled && !item->taken);
    });
    if (!item->done && !item->refused) std::erase(queue_, item);  // withdrawn, never run
    return item->done;
}

void QueuedHandOver::WakeWaiters() {
    const std::lock_guard lock(mutex_);
    changed_.notify_all();
}

void QueuedHandOver::SetOnQueued(std::function<void()> wake) {
    const std::lock_guard lock(mutex_);
    onQueued_ = std::move(wake);
}

std::size_t QueuedHandOver::RunPending() {
    std::size_t ran = 0;
    for (;;) {
        std::shared_ptr<Item> item;
        {
            const std::lock_guard lock(mutex_);
            if (queue_.empty()) return ran;
            item = queue_.front();
            queue_.pop_front();
            item->taken = true;
        }
        // Runs unlocked, because work that calls WakeWaiters or Close would otherwise lock the
        // same mutex twice.
        item->work();
        ++ran;
        {
            const std::lock_guard lock(mutex_);
            item->done = true;
        }
        changed_.notify_all();
    }
}

void QueuedHandOver::WaitForWork(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return !queue_.empty() || closed_; });
}

void QueuedHandOver::Close() {
    const std::lock_guard lock(mutex_);
    closed_ = true;
    for (const auto& item : queue_) item->refused = true;
    queue_.clear();
    changed_.notify_all();
}

}  // namespace colvanta
