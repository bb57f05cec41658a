// The window's program: the window (or the tray) of Colvanta, which `colvanta` runs in
// its place when a window is wanted.
#include "gui/windowed_program.h"
#include "shell/program_paths.h"
#include "shell/run_mode.h"
#include "shell/stop_signals.h"

#include <clocale>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const char* launcher = std::getenv(colvanta::kLauncherVariable);
    colvanta::CatchStopSignals();
    return colvanta::RunWindowedProgram(argc, argv,
                                        launcher && *launcher == '/'
                                            ? std::string(launcher)
                                            : colvanta::ProgramPaths::ExecutablePath(),
                                        arguments, colvanta::StopAsked());
}
