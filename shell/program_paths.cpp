/*
 * Works out the program's folders from the executable's path, the environment and what is on disk.
 * Resolve hands the running executable's path to ResolveFor, which first decides whether the
 * program is installed, then chooses the folders to write to and creates them. The resource folder
 * follows from the installed decision alone, so COLVANTA_HOME moves settings and logs but not
 * resources.
 */
#include "shell/program_paths.h"

#include "batch/destination_rule.h"
#include "common/path_helpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace colvanta {
namespace {

std::string XdgFolder(const char* variable, const char* fallbackBelowHome) {
    // A relative value is passed over as if the variable were unset, and the folder below HOME is
    // used.
    if (const char* value = std::getenv(variable); value && *value == '/')
        return WithTrailingSlash(value);
    const char* home = std::getenv("HOME");
    return WithTrailingSlash(std::string(home && *home ? home : "/tmp") + fallbackBelowHome);
}

}  // namespace

std::string ProgramPaths::ExecutablePath() {
    char buffer[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink adds no terminating NUL, so the string is built from the returned length. On
    // failure the path is empty, which also rules out the executable's folder below.
    return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
}

ProgramPaths ProgramPaths::Resolve() {
    return ResolveFor(ExecutablePath());
}

ProgramPaths ProgramPaths::ResolveFor(const std::string& executable) {
    ProgramPaths paths;
    paths.executable = executable;
    const std::string exeFolder = ExtractFilePath(paths.executable);
    // An installed program has its resources in ../share/colvanta and never writes beside
    // itself, even when it could (run by root).
    const std::string installed = exeFolder + "../share/colvanta/";
    // A "locale" folder beside the executable marks a build tree and wins even when
    // ../share/colvanta exists too.
    const bool isInstalled = !IsFolder(exeFolder + "locale") && IsFolder(installed);
    if (const char* home = std::getenv("COLVANTA_HOME"); home && *home) {
        paths.settingsFolder = paths.logFolder = WithTrailingSlash(home);
    } else if (!isInstalled && !exeFolder.empty() && access(exeFolder.c_str(), W_OK) == 0) {
        paths.settingsFolder = paths.logFolder = exeFolder;
    } else {
        paths.settingsFolder = XdgFolder("XDG_CONFIG_HOME", "/.config") + "colvanta/";
        paths.logFolder = XdgFolder("XDG_STATE_HOME", "/.local/state") + "colvanta/";
    }
    ForceFolders(paths.settingsFolder);
    ForceFolders(paths.logFolder);
    paths.resourceFolder = isInstalled ? installed : exeFolder;
    return paths;
}

}  // namespace colvanta
