#pragma once

#include <atomic>

namespace colvanta {

// SIGINT and SIGTERM ask the process to end: long work checks StopAsked() and ends in
// order (logs saved, nothing half-written) instead of dying on the spot.
void CatchStopSignals();
// SIGHUP (the terminal closed) asks a command-line run to end the same way, so that what
// it converted is logged; a service keeps SIGHUP for itself.
void CatchHangupAsStop();
// SIGHUP asks the headless watcher to read its settings again (systemctl reload).
void CatchHangupAsReload();
// Whether a reload was asked since the last call.
bool TakeReloadRequest();
// True once such a signal came; what the event loops and waits poll.
const std::atomic<bool>& StopAsked();
// The shell's convention for a run ended by a signal: 130 for Ctrl+C, 143 for SIGTERM,
// 129 for SIGHUP.
int ExitCodeOfStop();

}  // namespace colvanta
