#include "gui/idle_drain.h"

#include "gui/window_test_support.h"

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
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

class IdleDrainTest : public ::testing::Test, public testing::WindowFixture {
  protected:
    IdleDrainTest() : WindowFixture("", /*withWindow=*/false) {}
};

TEST_F(IdleDrainTest, WorkFromAWorkerRunsOnTheGuiThreadOnlyWhenNoRunHoldsIt) {
    bool paused = true;  // as during a manual batch
    IdleDrain drain(*core, [&] { return paused; });
    std::atomic<bool> done{false};
    std::atomic<bool> ran{false};
    QThread* ranOn = nullptr;
    bool accepted = false;
    std::thread worker([&] {
        accepted = core->handOver().RunAndWait([&] {
            ranOn = QThread::currentThread();
            ran = true;
        });
        done = true;  // only after the work ran
    });
    // While paused the work waits, however many events run.
    for (int turn = 0; turn < 20; ++turn) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(ran);
    paused = false;
    drain.Wake();  // what the end of a run does
    RunEventsUntil(done);
    worker.join();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

}  // namespace
}  // namespace colvanta
