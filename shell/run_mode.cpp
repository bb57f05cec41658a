#include "shell/run_mode.h"

#include "common/path_helpers.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace colvanta {

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    return false;
}

bool WantsWindow(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return true;
    return HasDisplay() && std::all_of(arguments.begin(), arguments.end(),
                                       [](const std::string& a) { return a == "/min"; });
}

std::string WindowProgramPath(const std::string& executable) {
    const std::string folder = ExtractFilePath(executable);
    const std::string beside = folder + "colvanta-window";
    if (access(beside.c_str(), X_OK) == 0) return beside;
    return folder + "../libexec/colvanta/colvanta-window";
}

}  // namespace colvanta
