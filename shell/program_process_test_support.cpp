/*
 * Starts the built program in a child process, sends its output to two files and turns its end
 * into an Outcome. The constructor forks and returns at once in the parent, while the child sets
 * up its environment, folder and output before execv. The wait methods share status_ and ended_:
 * once waitpid has reaped the child, ended_ keeps later calls from waiting for it or signalling it
 * again. The destructor deletes the output files, so Finish has to read them first.
 */
#include "shell/program_process_test_support.h"

#include "common/whole_number.h"
#include "testing/temp_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace colvanta::testing {

std::string ExecutablePath() {
    // Goes one folder above the one that holds the test's executable: for /b/tests/x_test it gives
    // /b/colvanta.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "colvanta";
}

// The process id and the object's address in the file name keep programs that run at the same time
// in one root from sharing an output file.
ProgramProcess::ProgramProcess(const std::string& root, const std::vector<std::string>& arguments,
                               bool withoutDisplay)
    : outPath_(root + "/stdout." + std::to_string(getpid()) + "." +
               std::to_string(reinterpret_cast<std::uintptr_t>(this))),
      errPath_(outPath_ + ".err") {
    const std::string executable = ExecutablePath();
    pid_ = fork();
    if (pid_ != 0) return;
    // From here on only the child runs, so the changed environment and folder do not touch the
    // test itself.
    setenv("COLVANTA_HOME", (root + "/home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
    if (withoutDisplay) {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(name);
    }
    if (chdir(root.c_str()) != 0) _exit(126);
    const int out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(executable.c_str())};
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(executable.c_str(), argv.data());
    // Reached only when execv fails. 127 here and 126 above follow the shell's convention and show
    // up as the exit code in the Outcome.
    _exit(127);
}

ProgramProcess::~ProgramProcess() {
    if (!ended_) {
        // A child that was not seen to end is killed and then reaped, so that it neither outlives
        // the test nor stays a zombie.
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    std::filesystem::remove(outPath_);
    std::filesystem::remove(errPath_);
}

bool ProgramProcess::WaitUntilCatching(int signal) const {
    // 800 looks with 25 ms between them give the program about 20 seconds.
    for (int attempt = 0; attempt < 800; ++attempt) {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("SigCgt:", 0) != 0) continue;
            // SigCgt is a hexadecimal mask in which signal n has bit n - 1: SIGTERM, 15, is bit
            // 14, or 0x4000. The 7 skips the label "SigCgt:".
            const std::uint64_t caught =
                ParseWholeNumber<std::uint64_t>(line.substr(line.find_first_not_of(" \t", 7)), 16)
                    .value_or(0);
            if (((caught >> (signal - 1)) & 1U) != 0) return true;
        }
        usleep(25000);
    }
    return false;
}

void ProgramProcess::Signal(int signal) const {
    // After the child is reaped, its id may belong to another process.
    if (!ended_) kill(pid_, signal);
}

bool ProgramProcess::WaitForEnd(double seconds) {
    // The child is looked at before the time is, so even `seconds` of 0 notices one that has
    // already ended.
    for (double waited = 0; !ended_; waited += 0.02) {
        if (waitpid(pid_, &status_, WNOHANG) == pid_) {
            ended_ = true;
            break;
        }
        if (waited >= seconds) return false;
        usleep(20000);
    }
    return true;
}

Outcome ProgramProcess::Finish(double seconds) {
    if (!WaitForEnd(seconds)) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
        ended_ = true;
    }
    Outcome outcome;
    // A normal end gives the program's own code; SIGKILL, 9, gives 137.
    outcome.exitCode = WIFEXITED(status_)     ? WEXITSTATUS(status_)
                       : WIFSIGNALED(status_) ? 128 + WTERMSIG(status_)
                                              : -1;
    // A process killed before it ran has written nothing, not even its files.
    auto read = [](const std::string& path) {
        return std::filesystem::exists(path) ? ReadFileBytes(path) : std::string();
    };
    outcome.out = read(outPath_);
    outcome.err = read(errPath_);
    return outcome;
}

Outcome RunProgram(const std::string& root, const std::vector<std::string>& arguments) {
    return ProgramProcess(root, arguments).Finish();
}

bool WaitForPath(const std::string& path, double seconds) {
    for (double waited = 0; waited < seconds; waited += 0.05) {
        if (std::filesystem::exists(path)) return true;
        usleep(50000);
    }
    // One more look after the last sleep, and the only one when `seconds` is 0.
    return std::filesystem::exists(path);
}

}  // namespace colvanta::testing
