#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace colvanta {

// A stop token asked to stop soon after `asked()` turns true. What a signal handler may
// do is set a flag; a thread of this object's own looks at it every 50 ms and turns it
// into the token the core's waits take, and it ends with the object.
class StopWhen {
  public:
    explicit StopWhen(std::function<bool()> asked);
    ~StopWhen();
    StopWhen(const StopWhen&) = delete;
    StopWhen& operator=(const StopWhen&) = delete;

    std::stop_token token() const { return source_.get_token(); }

  private:
    std::stop_source source_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::jthread looker_;
};

}  // namespace colvanta
