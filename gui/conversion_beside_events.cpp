#include "gui/conversion_beside_events.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>

#include <atomic>
#include <exception>
#include <thread>

namespace colvanta {

void RunBesideEvents(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::exception_ptr thrown;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            thrown = std::current_exception();
        }
        done = true;
        // Any event ends the wait below; this one comes after `done`.
        QMetaObject::invokeMethod(
            qApp, [] {}, Qt::QueuedConnection);
    });
    // Not a QEventLoop: once the application is asked to quit, those return at once, and
    // the work may still wait for a call on this thread.
    while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    worker.join();
    if (thrown) std::rethrow_exception(thrown);
}

std::string ConvertBesideEvents(const BatchEnvironment::Conversion& conversion) {
    std::string error;
    RunBesideEvents([&] { error = conversion(); });
    return error;
}

}  // namespace colvanta
