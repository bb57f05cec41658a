// The one executable: the window (or the tray), the headless watcher, or a command-line
// run that converts and exits with the number of errors.
#include "common/regional_settings.h"
#include "gui/windowed_program.h"
#include "shell/application_core.h"
#include "shell/command_line.h"
#include "shell/console_ui.h"
#include "shell/program_paths.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::atomic<bool> stopAsked{false};
std::atomic<int> stopSignal{0};

extern "C" void AskToStop(int signal) {
    stopSignal = signal;
    stopAsked = true;
}

// The shell's convention for a run ended by a signal: 130 for Ctrl+C, 143 for SIGTERM.
int ExitCodeOfStop() {
    return 128 + stopSignal.load();
}

void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = AskToStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::cout << colvanta::CommandLineHelpText();
        return 0;
    }
    if (arguments.size() == 1 && arguments[0] == "--version") {
        std::cout << "Colvanta 2.0 Build130830\n";
        return 0;
    }
    CatchStopSignals();
    if (colvanta::WantsWindow(arguments))
        return colvanta::RunWindowedProgram(argc, argv, arguments, stopAsked);
    colvanta::ConsoleUi ui;
    colvanta::ApplicationCore core(colvanta::ProgramPaths::Resolve(),
                                   colvanta::RegionalSettings::FromEnvironment(), ui, arguments);
    core.stopRequested = [] { return stopAsked.load(); };
    switch (core.Startup()) {
        case colvanta::ApplicationCore::StartupResult::Started:
            break;
        case colvanta::ApplicationCore::StartupResult::StoppedWhileWaiting:
            return ExitCodeOfStop();
        case colvanta::ApplicationCore::StartupResult::AnotherServiceRuns:
            return 1;
    }
    const bool commandLineRun = core.RealParameterCount() > 0;
    if (commandLineRun) {
        colvanta::RunCommandLine(
            core, [] { return stopAsked.load(); }, std::cout);
    } else if (core.IsEmbedding()) {
        while (!stopAsked) pause();  // hidden and idle until asked to end
    } else {
        // "/min" with no display: no tray can exist, so the watches of watcher.ini run
        // headless until SIGTERM or SIGINT, then the normal shutdown saves the list and
        // the logs.
        core.RunWatchService([] { return stopAsked.load(); });
    }
    ui.ClearProgress();
    // POSIX keeps eight bits of the exit code: 256 errors must never read as success.
    const int errors = std::min(core.Shutdown(), 255);
    // A conversion cut short is no success, whatever it converted before.
    return commandLineRun && stopAsked ? ExitCodeOfStop() : errors;
}
