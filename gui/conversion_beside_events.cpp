#include "gui/conversion_beside_events.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace colvanta {

std::string ConvertBesideEvents(const BatchEnvironment::Conversion& conversion, UserInterface& ui) {
    std::string error;
    std::exception_ptr thrown;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::thread worker([&] {
        SilentUserInterface nobody;
        try {
            error = conversion(nobody);
        } catch (...) {
            thrown = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(mutex);
        done = true;
        finished.notify_all();
    });
    for (;;) {
        ui.ProcessPendingEvents();
        std::unique_lock<std::mutex> lock(mutex);
        if (finished.wait_for(lock, std::chrono::milliseconds(20), [&] { return done; })) break;
    }
    worker.join();
    if (thrown) std::rethrow_exception(thrown);
    return error;
}

}  // namespace colvanta
