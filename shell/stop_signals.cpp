/*
 * Turns signals into flags that ordinary code polls, because little more than setting a flag may
 * be done inside a handler. Nothing is caught until the matching Catch function has run, and of
 * the two for SIGHUP the one called last wins.
 */
#include "shell/stop_signals.h"

#include <signal.h>

namespace colvanta {
namespace {

std::atomic<bool> stopAsked{false};
std::atomic<int> stopSignal{0};

extern "C" void AskToStop(int signal) {
    // Stored before the flag, so whoever sees the flag set also finds the signal's number.
    stopSignal = signal;
    stopAsked = true;
}

std::atomic<bool> reloadAsked{false};

extern "C" void AskToReload(int) {
    reloadAsked = true;
}

}  // namespace

void CatchHangupAsReload() {
    struct sigaction action {};
    action.sa_handler = AskToReload;
    sigemptyset(&action.sa_mask);
    sigaction(SIGHUP, &action, nullptr);
}

bool TakeReloadRequest() {
    // Reads and clears in one step: several hangups before a call count as one, and a later one is
    // kept for the next call.
    return reloadAsked.exchange(false);
}

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = AskToStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait in a system call (a lock) returns and sees the request.
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void CatchHangupAsStop() {
    struct sigaction action {};
    action.sa_handler = AskToStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGHUP, &action, nullptr);
}

const std::atomic<bool>& StopAsked() {
    return stopAsked;
}

int ExitCodeOfStop() {
    return 128 + stopSignal.load();
}

}  // namespace colvanta
