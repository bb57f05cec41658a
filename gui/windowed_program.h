#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace colvanta {

// Whether this run shows a window (or a tray icon): no parameters, or "/min" alone on a
// desktop that has a display.
bool WantsWindow(const std::vector<std::string>& arguments);

// The windowed and tray runs: start-up, the window, its event loop until it is closed
// (or `stopAsked` turns true on SIGTERM or SIGINT), shutdown. Returns the exit code.
int RunWindowedProgram(int argc, char** argv, const std::vector<std::string>& arguments,
                       const std::atomic<bool>& stopAsked);

}  // namespace colvanta
