// `colvanta`: a command-line run that converts and exits with the number of errors, the
// headless watcher, or, with no work to do here, the window's program in its place.
#include "common/regional_settings.h"
#include "common/translate.h"
#include "shell/application_core.h"
#include "shell/command_line.h"
#include "shell/console_ui.h"
#include "shell/display_probe.h"
#include "shell/program_paths.h"
#include "shell/run_mode.h"
#include "shell/service_notifier.h"
#include "shell/standard_descriptors.h"
#include "shell/stop_signals.h"
#include "shell/watch_service.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

// A line of standard error, "colvanta: " first as a Unix tool's are.
void SayOnStandardError(const std::string& text) {
    std::fprintf(stderr, "%s%s\n", colvanta::LinePrefixFor(stderr).c_str(), text.c_str());
}

// Prints `text` to standard output; 0, or 1 when it did not get there (said).
int PrintToStandardOutput(const std::string& text) {
    std::cout << text;
    const std::string problem = colvanta::StandardOutputProblem(std::cout);
    if (problem.empty()) return 0;
    SayOnStandardError(colvanta::TerminalErrorText(
        colvanta::FormatTranslated("Error, cannot write to standard output: %s", problem)));
    return 1;
}

// Runs the window's program in place of this one, with the same arguments.
int RunWindow(char** argv) {
    const std::string launcher = colvanta::ProgramPaths::ExecutablePath();
    const std::string window = colvanta::WindowProgramPath(launcher);
    setenv(colvanta::kLauncherVariable, launcher.c_str(), 1);
    argv[0] = const_cast<char*>(window.c_str());
    execv(window.c_str(), argv);
    SayOnStandardError(colvanta::FormatTranslated("The window cannot be started: %s (%s)", window,
                                                  std::strerror(errno)));
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // Before anything opens a file: a closed standard stream must not become the lock file.
    colvanta::OpenClosedStandardDescriptors();
    std::setlocale(LC_ALL, "");
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    // Nothing to load for these: the answer at once.
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h"))
        return PrintToStandardOutput(colvanta::CommandLineHelpText());
    if (arguments.size() == 1 && arguments[0] == "--version")
        return PrintToStandardOutput(colvanta::VersionText() + "\n");
    // Qt ends a program whose display cannot be opened: it is looked at first.
    if (arguments.empty() || arguments[0] == colvanta::kWindowOption) {
        if (colvanta::CanOpenDisplay()) return RunWindow(argv);
        SayOnStandardError(colvanta::Translate(
            arguments.empty() ? "Colvanta's window needs a desktop, and no display can be opened.\n"
                                "To convert from the command line: colvanta [options] SOURCE "
                                "(see colvanta --help).\n"
                                "To run the folder watcher without a window: colvanta --headless, "
                                "or systemctl --user start colvanta-watcher."
                              : "colvanta --window needs a desktop: no display was found."));
        return 1;
    }
    if (colvanta::WantsWindow(arguments)) {
        if (colvanta::CanOpenDisplay()) return RunWindow(argv);
        // "/min" where the display named cannot be reached (an ssh session, a desktop
        // gone): the watches run all the same, as they do with no display at all.
        SayOnStandardError(colvanta::FormatTranslated(
            "No display can be opened (%s): the watches run without a window.",
            colvanta::NamedDisplay()));
    }
    colvanta::CatchStopSignals();
    // A reader that goes away (| head) ends the output, not the process.
    signal(SIGPIPE, SIG_IGN);
    colvanta::ConsoleUi ui;
    colvanta::ApplicationCore core(colvanta::ProgramPaths::Resolve(),
                                   colvanta::RegionalSettings::FromEnvironment(), ui, arguments);
    const bool service = core.IsWatchService();
    if (service && !core.IsQuiet()) {
        // The service's journal: every result and error, one line each, as logged.
        core.log().onLine = [&ui](const std::string& line) {
            ui.ShowMessage(line, colvanta::MessageKind::Plain);
        };
    } else {
        // Every error reaches the terminal too, not only the day log.
        core.log().onError = [&ui](const std::string& message) {
            ui.ShowMessage(colvanta::TerminalErrorText(message), colvanta::MessageKind::Error);
        };
    }
    core.stopRequested = [] { return colvanta::StopAsked().load(); };
    // A hangup ends a command-line run as SIGTERM does; the service reloads on it.
    if (core.IsCommandLineRun()) colvanta::CatchHangupAsStop();
    if (service) colvanta::CatchHangupAsReload();
    switch (core.Startup()) {
        case colvanta::ApplicationCore::StartupResult::Started:
            break;
        case colvanta::ApplicationCore::StartupResult::StoppedWhileWaiting:
            return colvanta::ExitCodeOfStop();
        case colvanta::ApplicationCore::StartupResult::AnotherServiceRuns:
            return 1;
    }
    const bool commandLineRun = core.IsCommandLineRun();
    if (commandLineRun) {
        colvanta::RunCommandLine(
            core, [] { return colvanta::StopAsked().load(); }, std::cout, &ui);
    } else if (core.IsEmbedding()) {
        while (!colvanta::StopAsked()) pause();  // hidden and idle until asked to end
    } else {
        // "/min" with no display, or "--headless": no tray can exist, so the watches of
        // watcher.ini run headless until SIGTERM or SIGINT, then the normal shutdown saves
        // the list and the logs. systemd learns when they run, and that they still do.
        colvanta::ServiceNotifier systemd;
        const auto status = [&core] {
            return colvanta::ServiceStatusText(core.RunningWatches(),
                                               static_cast<int>(core.watchList().size()));
        };
        // Its own lines are logged (and so in the journal); quiet, they are printed too.
        colvanta::WatchService watches(core, [&](const std::string& line) {
            core.log().AddNoticeLog(line);
            if (core.IsQuiet()) ui.ShowMessage(line, colvanta::MessageKind::Plain);
        });
        watches.AnnounceWatches();
        systemd.Ready(status());
        core.RunWatchService([] { return colvanta::StopAsked().load(); },
                             [&] {
                                 if (colvanta::TakeReloadRequest()) {
                                     systemd.Reloading();
                                     watches.Reload();
                                     systemd.Ready(status());
                                 }
                                 systemd.Alive();
                                 systemd.Status(status());
                             });
        systemd.Stopping();
    }
    ui.ClearProgress();
    // POSIX keeps eight bits of the exit code, and 126 and above belong to the shell
    // (not executable, not found) and to signals: so many errors must never read as
    // success or as something else.
    const int errors = std::min(core.Shutdown(), 125);
    // A service asked to stop stopped as asked: its failed files are in the journal and
    // the logs, and a failed exit would tell systemd otherwise.
    if (service) return 0;
    // A conversion cut short is no success, whatever it converted before.
    return commandLineRun && colvanta::StopAsked() ? colvanta::ExitCodeOfStop() : errors;
}
