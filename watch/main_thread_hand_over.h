#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace colvanta {

// How a worker thread gets work done on the main thread and waits for it. Its one kind is
// QueuedHandOver: the headless loop runs its queue, the window's idle drain runs it when
// woken by a queued event (SetOnQueued), and so do the tests.
class MainThreadHandOver {
  public:
    virtual ~MainThreadHandOver() = default;
    // Runs `work` on the main thread and returns once it has run; false when the main
    // thread takes no more work (it is shutting down), or `cancelled` became true before
    // the main thread took it (then WakeWaiters was called), and `work` did not run.
    virtual bool RunAndWait(std::function<void()> work,
                            const std::atomic<bool>* cancelled = nullptr) = 0;
    // Lets waiting workers look at their `cancelled` again.
    virtual void WakeWaiters() = 0;
};

// Work queued by workers and run by a main loop of the program's own.
class QueuedHandOver : public MainThreadHandOver {
  public:
    bool RunAndWait(std::function<void()> work,
                    const std::atomic<bool>* cancelled = nullptr) override;
    void WakeWaiters() override;
    // Main thread: runs what is queued; returns how many pieces of work ran.
    std::size_t RunPending();
    // Main thread: waits until work is queued or `timeout` passed.
    void WaitForWork(std::chrono::milliseconds timeout);
    // Refuses further work and releases every waiting worker.
    void Close();

    // `wake` is called on the worker's thread once its work is queued, before it waits,
    // with the queue locked: a way to wake the main loop (the window posts itself an
    // event). Safe to change while workers run.
    void SetOnQueued(std::function<void()> wake);

  private:
    std::function<void()> onQueued_;
    struct Item {
        std::function<void()> work;
        bool taken = false;  // the main thread runs it
        bool done = false;
        bool refused = false;
    };
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Item>> queue_;
    bool closed_ = false;
};

}  // namespace colvanta
