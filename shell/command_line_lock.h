#pragma once

#include <string>

namespace colvanta {

// Keeps command-line runs one after another: an exclusive flock on "Colvanta.lock".
// The kernel drops it when its holder dies, so a killed run never blocks the next.
class CommandLineLock {
  public:
    CommandLineLock() = default;
    ~CommandLineLock() { Release(); }
    CommandLineLock(const CommandLineLock&) = delete;
    CommandLineLock& operator=(const CommandLineLock&) = delete;

    // Waits as long as another run holds the lock. False when the lock file cannot be
    // opened (the run then goes on unlocked).
    bool Acquire(const std::string& path);
    void Release();
    bool held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

}  // namespace colvanta
