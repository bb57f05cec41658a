/*
 * Reports the service's state to systemd and, when a watchdog is set, feeds it from a second
 * thread. That thread sends a sign of life only if the loop's Alive or the count of source bytes
 * read has moved since its last look. lastTurn_ is atomic because both threads use it, while
 * mutex_ guards only ending_, which stops the thread.
 */
#include "shell/service_notifier.h"

#include "common/translate.h"
#include "engine/byte_source.h"

#include <systemd/sd-daemon.h>

namespace colvanta {
namespace {

std::int64_t Now() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// The thread starts in the body, when the members it uses have been constructed.
ServiceNotifier::ServiceNotifier() : lastTurn_(Now()) {
    std::uint64_t usec = 0;
    if (sd_watchdog_enabled(0, &usec) > 0 && usec > 0) {
        interval_ = std::chrono::microseconds(usec);
        feeder_ = std::thread([this] { FeedWatchdog(); });
    }
}

ServiceNotifier::~ServiceNotifier() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex, so that the feeder cannot check it, miss the notification and then
        // sleep through another half interval.
        ending_ = true;
    }
    wake_.notify_all();
    if (feeder_.joinable()) feeder_.join();
}

void ServiceNotifier::Ready(const std::string& status) {
    status_ = status;
    sd_notifyf(0, "READY=1\nSTATUS=%s", status.c_str());
}

void ServiceNotifier::Status(const std::string& status) {
    if (status == status_) return;
    status_ = status;
    sd_notifyf(0, "STATUS=%s", status.c_str());
}

void ServiceNotifier::Reloading() {
    sd_notify(0, "RELOADING=1");
}

void ServiceNotifier::Stopping() {
    sd_notify(0, "STOPPING=1");
}

void ServiceNotifier::Alive() {
    lastTurn_ = Now();
}

void ServiceNotifier::FeedWatchdog() {
    // Twice per interval, as systemd advises; alive means the loop turned since the last
    // look, or a conversion read more of its source.
    const auto half = interval_ / 2;
    std::int64_t seenTurn = lastTurn_;
    std::uint64_t seenBytes = SourceBytesRead();
    std::unique_lock<std::mutex> lock(mutex_);
    // wait_for gives false when the half interval has passed, which leads to another look, and
    // true once ending_ is set. With an interval of 30 seconds it looks every 15.
    while (!wake_.wait_for(lock, half, [this] { return ending_; })) {
        const std::int64_t turn = lastTurn_;
        const std::uint64_t bytes = SourceBytesRead();
        // A look that finds no progress sends nothing; systemd acts only when a whole interval
        // passes without a sign.
        if (turn != seenTurn || bytes != seenBytes) sd_notify(0, "WATCHDOG=1");
        seenTurn = turn;
        seenBytes = bytes;
    }
}

std::string ServiceStatusText(int running, int watches) {
    return FormatTranslated("Watching %d of %d folders", running, watches);
}

}  // namespace colvanta
