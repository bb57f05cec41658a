#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace colvanta {

// Tells systemd how the headless watcher is (a unit of Type=notify): ready once its
// watches are started, its status line, alive for the watchdog, stopping. Does nothing
// when systemd did not start it (no NOTIFY_SOCKET).
class ServiceNotifier {
  public:
    ServiceNotifier();
    ~ServiceNotifier();

    void Ready(const std::string& status);
    // Sends the status line when it changed.
    void Status(const std::string& status);
    // Reading the settings again (SIGHUP); Ready follows when done.
    void Reloading();
    void Stopping();
    // The service's loop has turned. The watchdog is fed while the loop turns, and while
    // a long conversion in it reads its source; a loop that hangs is restarted by systemd.
    void Alive();

    // The watchdog's interval from WATCHDOG_USEC, zero without one.
    std::chrono::microseconds watchdogInterval() const { return interval_; }

  private:
    void FeedWatchdog();

    std::chrono::microseconds interval_{0};
    std::string status_;
    std::atomic<std::int64_t> lastTurn_;  // steady clock, in microseconds
    std::mutex mutex_;
    std::condition_variable wake_;
    bool ending_ = false;
    std::thread feeder_;
};

// "Watching 2 of 3 folders": the status line of the headless watcher.
std::string ServiceStatusText(int running, int watches);

}  // namespace colvanta
