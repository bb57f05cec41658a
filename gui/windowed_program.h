#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace colvanta {

// The windowed and tray runs: start-up, the window, its event loop until it is closed
// (or `stopAsked` turns true on SIGTERM or SIGINT), shutdown. Returns the exit code.
// `launcher` is the `colvanta` the user ran: the program's folders follow it.
int RunWindowedProgram(int argc, char** argv, const std::string& launcher,
                       const std::vector<std::string>& arguments,
                       const std::atomic<bool>& stopAsked);

}  // namespace colvanta
