/*
 * A polling thread turns a plain yes-or-no function into a stop token.
 */
#include "shell/stop_when.h"

#include <chrono>

namespace colvanta {

StopWhen::StopWhen(std::function<bool()> asked)
    : looker_([this, asked = std::move(asked)](std::stop_token ending) {
          std::unique_lock lock(mutex_);
          while (!asked()) {
              // Woken at once when this object ends.
              wake_.wait_for(lock, ending, std::chrono::milliseconds(50), [] { return false; });
              // Ending the object returns without asking source_, so tokens already handed out
              // stay unstopped.
              if (ending.stop_requested()) return;
          }
          source_.request_stop();
      }) {}

StopWhen::~StopWhen() {
    looker_.request_stop();
    looker_.join();
}

}  // namespace colvanta
