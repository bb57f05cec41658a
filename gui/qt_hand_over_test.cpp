/*
 * Exercises the hand-over with a real worker thread while the test's own thread plays the GUI
 * thread. One test runs the event loop so that queued work gets executed; the other runs no
 * events, so only Close can end the worker's wait.
 */
#include "gui/qt_hand_over.h"

#include <QApplication>
#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace colvanta {
namespace {

// Runs the GUI thread's event loop until `done` or ten seconds passed.
void RunEventsUntil(const std::atomic<bool>& done) {
    // The deadline keeps the loop from spinning forever if the work is never run.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

TEST(QtHandOver, WorkFromAWorkerRunsOnTheGuiThreadAndIsWaitedFor) {
    QtHandOver handOver;
    std::atomic<bool> done{false};
    // Plain variables suffice here, since they are read only after join, which makes the worker's
    // writes visible.
    QThread* ranOn = nullptr;
    bool accepted = false;
    std::thread worker([&] {
        accepted = handOver.RunAndWait([&] { ranOn = QThread::currentThread(); });
        done = true;  // only after the work ran
    });
    RunEventsUntil(done);
    worker.join();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

TEST(QtHandOver, ClosingReleasesAWaitingWorker) {
    QtHandOver handOver;
    std::atomic<bool> started{false};
    // Starts as true so that the expected false can only come from RunAndWait.
    bool accepted = true;
    bool ran = false;
    std::thread worker([&] {
        started = true;
        accepted = handOver.RunAndWait([&] { ran = true; });
    });
    while (!started) std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // let it wait; no events run
    handOver.Close();
    worker.join();
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace colvanta
