#pragma once

#include <string>

namespace colvanta {

// Whether a window could be opened now: the display named by QT_QPA_PLATFORM,
// WAYLAND_DISPLAY or DISPLAY answers a connection (an X server's socket, local or on
// its TCP port; a Wayland compositor's socket). Qt ends the process when it cannot open
// its display, so this is asked before the window's program is started. Never waits
// longer than about a second.
bool CanOpenDisplay();

// What the environment names as the display, for messages: "DISPLAY=:5", or empty.
std::string NamedDisplay();

}  // namespace colvanta
