#pragma once

#include <functional>
#include <string>

namespace colvanta {

// An exclusive flock on a lock file, for as long as the process wants it. The kernel drops
// it when its holder dies, so a killed process never blocks the next. Command-line runs
// wait for "Colvanta.lock" so that they run one after another (the command-line lock);
// a watch service takes "service.lock" without waiting, so that one runs per settings
// folder.
class ProcessLock {
  public:
    enum class Result {
        Acquired,
        Unavailable,    // the lock file cannot be opened: the caller goes on unlocked
        Stopped,        // `stop` turned true while waiting
        HeldByAnother,  // TryAcquire only
    };

    ProcessLock() = default;
    ~ProcessLock() { Release(); }
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    // Waits as long as another process holds the lock, or until `stop` says so (checked
    // whenever a signal interrupts the wait).
    Result Acquire(const std::string& path, const std::function<bool()>& stop = {});
    // Takes the lock only when nobody holds it.
    Result TryAcquire(const std::string& path);
    void Release();
    bool held() const { return fd_ >= 0; }

  private:
    Result Take(const std::string& path, bool wait, const std::function<bool()>& stop);

    int fd_ = -1;
};

}  // namespace colvanta
