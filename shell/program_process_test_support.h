#pragma once

// Runs the real executable in processes of its own, over a home folder of a test.
#include <sys/types.h>

#include <string>
#include <vector>

namespace colvanta::testing {

// The executable at the top of the build tree.
std::string ExecutablePath();

struct Outcome {
    int exitCode = -1;  // 128 + the signal when one ended it
    std::string out;
    std::string err;
};

// One program started with COLVANTA_HOME=<root>/home in <root>, its standard output and
// error in files beside.
class ProgramProcess {
  public:
    ProgramProcess(const std::string& root, const std::vector<std::string>& arguments,
                   bool withoutDisplay = false);
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    pid_t pid() const { return pid_; }
    // Waits until it catches `signal`, so that the signal asks it to end instead of
    // killing it while it is still loading.
    bool WaitUntilCatching(int signal) const;
    void Signal(int signal) const;
    // Waits at most `seconds` for its end; false when it still runs.
    bool WaitForEnd(double seconds);
    // Waits for its end, killing it after `seconds`.
    Outcome Finish(double seconds = 120);

  private:
    pid_t pid_ = -1;
    int status_ = 0;
    bool ended_ = false;
    std::string outPath_;
    std::string errPath_;
};

// Runs the program to its end.
Outcome RunProgram(const std::string& root, const std::vector<std::string>& arguments);

// Waits at most `seconds` for a path to exist.
bool WaitForPath(const std::string& path, double seconds = 10);

}  // namespace colvanta::testing
