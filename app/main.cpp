// The one executable: a command-line run converts and exits with the number of errors.
#include "common/regional_settings.h"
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

extern "C" void AskToStop(int) {
    stopAsked = true;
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
    colvanta::ConsoleUi ui;
    colvanta::ApplicationCore core(colvanta::ProgramPaths::Resolve(),
                                   colvanta::RegionalSettings::FromEnvironment(), ui, arguments);
    core.Startup();
    if (core.RealParameterCount() > 0) {
        colvanta::RunCommandLine(
            core, [] { return stopAsked.load(); }, std::cout);
    } else if (core.IsEmbedding()) {
        while (!stopAsked) pause();  // hidden and idle until asked to end
    } else if (std::find(arguments.begin(), arguments.end(), "/min") != arguments.end()) {
        // No window and no tray here: the watches of watcher.ini run headless until
        // SIGTERM or SIGINT, then the normal shutdown saves the list and the logs.
        core.RunWatchService([] { return stopAsked.load(); });
    } else {
        ui.ShowMessage("This build has no window yet; give a source to convert (see --help).",
                       colvanta::MessageKind::Plain);
    }
    ui.ClearProgress();
    // POSIX keeps eight bits of the exit code: 256 errors must never read as success.
    return std::min(core.Shutdown(), 255);
}
