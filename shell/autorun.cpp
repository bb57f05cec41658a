/*
 * Adds or removes the desktop entry that starts the program at log-on, working only from the
 * executable path and configuration folder it is handed.
 */
#include "shell/autorun.h"

#include "batch/destination_rule.h"
#include "common/failure.h"
#include "common/replacement_file.h"
#include "common/translate.h"

#include <unistd.h>

#include <cstdlib>

namespace colvanta {

std::string ConfigHome() {
    // A relative or empty value is passed over, since the XDG specification accepts absolute paths
    // only.
    if (const char* value = std::getenv("XDG_CONFIG_HOME"); value && *value == '/') return value;
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.config";
}

std::string AutorunEntryPath(const std::string& configHome) {
    return configHome + "/autostart/Colvanta.desktop";
}

std::string DesktopExecValue(const std::string& executable) {
    // Inside the quotes ", `, $ and \ take a backslash; the value itself is a string in
    // which a backslash is doubled; a % must be doubled for Exec.
    std::string value = "\"";
    for (const char c : executable) {
        if (c == '"' || c == '`' || c == '$') {
            // Two backslashes reach the file: reading the string value halves them, and unquoting
            // Exec then takes the one left. So a$b is stored as a\\$b, and a single backslash
            // needs four.
            value += "\\\\";
            value += c;
        } else if (c == '\\') {
            value += "\\\\\\\\";
        } else if (c == '%') {
            value += "%%";
        } else {
            value += c;
        }
    }
    return value + "\"";
}

void SetAutorunEntry(bool on, const std::string& executable, const std::string& configHome) {
    const std::string path = AutorunEntryPath(configHome);
    if (!on) {
        // The result is not looked at, so switching off an entry that was never there succeeds.
        unlink(path.c_str());
        return;
    }
    try {
        ForceFolders(configHome + "/autostart");
        ReplacementFile file(path);
        file.Write("[Desktop Entry]\nType=Application\nName=Colvanta\nExec=" +
                   DesktopExecValue(executable) + "\nX-GNOME-Autostart-enabled=true\n");
        file.Commit();
    } catch (const Failure&) {
        // The caller gets this one message whichever step failed.
        throw Failure(FormatTranslated("Failed to set data for '%s'", std::string("Colvanta")));
    }
}

}  // namespace colvanta
