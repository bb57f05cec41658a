#pragma once

#include <string>
#include <vector>

namespace colvanta {

// Whether a desktop can be reached: DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set.
bool HasDisplay();

// Whether this run shows a window (or a tray icon): no parameters, "/min" alone on a
// desktop that has a display, or "--window" first.
bool WantsWindow(const std::vector<std::string>& arguments);

// "colvanta --window FILE...": the window, with these files (or folders) added to its
// list, as a file manager's "Open with" starts it.
constexpr const char* kWindowOption = "--window";
struct WindowStart {
    std::vector<std::string> arguments;  // what the window's run is started with
    std::vector<std::string> files;      // to add to the list, each made absolute
};
// Splits a window run's arguments; relative files are taken from `workingDirectory`.
WindowStart SplitWindowArguments(const std::vector<std::string>& arguments,
                                 const std::string& workingDirectory);

// The window's program, which `colvanta` runs in its place when a window is wanted, so
// that command-line runs never load the window's libraries: "colvanta-window" beside the
// executable (the build tree), else in ../libexec/colvanta (an installed program).
std::string WindowProgramPath(const std::string& executable);

// The environment variable through which the window's program learns the path of the
// `colvanta` that started it: its folders and its autostart entry follow that one.
constexpr const char* kLauncherVariable = "COLVANTA_LAUNCHER";

}  // namespace colvanta
