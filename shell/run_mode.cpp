/*
 * Decides from the arguments and the environment whether a run shows a window, and prepares what
 * the window's program is started with. WantsWindow and SplitWindowArguments both accept
 * "--window" only as the first argument, and have to stay in step on that.
 */
#include "shell/run_mode.h"

#include "common/path_helpers.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace colvanta {

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty does not count as a display.
        if (value && *value) return true;
    }
    return false;
}

bool WantsWindow(const std::vector<std::string>& arguments) {
    if (arguments.empty() || arguments[0] == kWindowOption) return true;
    // "/min" may be repeated, but one other argument makes this a command-line run. The empty
    // list, for which all_of would be true, has returned above.
    return HasDisplay() && std::all_of(arguments.begin(), arguments.end(),
                                       [](const std::string& a) { return a == "/min"; });
}

WindowStart SplitWindowArguments(const std::vector<std::string>& arguments,
                                 const std::string& workingDirectory) {
    // Without "--window" first, the arguments pass through unchanged, "/min" included, and no
    // files are added.
    if (arguments.empty() || arguments[0] != kWindowOption) return {arguments, {}};
    // A windowed run as if started without parameters: no command-line job, no lock.
    WindowStart start;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& file = arguments[i];
        if (file.empty()) continue;
        start.files.push_back(file.front() == '/' ? file
                                                  : WithTrailingSlash(workingDirectory) + file);
    }
    return start;
}

std::string WindowProgramPath(const std::string& executable) {
    const std::string folder = ExtractFilePath(executable);
    const std::string beside = folder + "colvanta-window";
    if (access(beside.c_str(), X_OK) == 0) return beside;
    // This path is returned unchecked, so a missing program shows only when it is started.
    return folder + "../libexec/colvanta/colvanta-window";
}

}  // namespace colvanta
