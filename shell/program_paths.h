#pragma once

#include <string>

namespace colvanta {

// Where the program's files live. COLVANTA_HOME names one folder for everything; else
// the executable's folder when it is writable and not an installed program's (one with
// ../share/colvanta beside it); else the XDG folders: settings and the watch list in
// $XDG_CONFIG_HOME/colvanta, logs and the command-line lock in $XDG_STATE_HOME/colvanta. Folders
// are created.
struct ProgramPaths {
    std::string executable;
    std::string settingsFolder;  // with a trailing "/"
    std::string logFolder;       // with a trailing "/"
    std::string resourceFolder;  // with a trailing "/"

    static ProgramPaths Resolve();
    // The same for an executable at this path.
    static ProgramPaths ResolveFor(const std::string& executable);
    // The running executable's absolute path.
    static std::string ExecutablePath();
};

}  // namespace colvanta
