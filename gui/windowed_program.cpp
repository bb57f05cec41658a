#include "gui/windowed_program.h"

#include "common/regional_settings.h"
#include "gui/main_window.h"
#include "gui/program_icon.h"
#include "gui/qt_user_interface.h"
#include "shell/application_core.h"
#include "shell/program_paths.h"

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace colvanta {
namespace {

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) return true;
    }
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    return platform && *platform;
}

}  // namespace

bool WantsWindow(const std::vector<std::string>& arguments) {
    if (arguments.empty()) return true;
    return HasDisplay() && std::all_of(arguments.begin(), arguments.end(),
                                       [](const std::string& a) { return a == "/min"; });
}

int RunWindowedProgram(int argc, char** argv, const std::vector<std::string>& arguments,
                       const std::atomic<bool>& stopAsked) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Colvanta");
    QApplication::setWindowIcon(ProgramIcon());
    QtUserInterface ui;
    ApplicationCore core(ProgramPaths::Resolve(), RegionalSettings::FromEnvironment(), ui,
                         arguments);
    core.stopRequested = [&stopAsked] { return stopAsked.load(); };
    if (core.Startup() != ApplicationCore::StartupResult::Started) return 1;
    {
        TFormMain window(core);
        ui.SetParent(&window);
        // The window may be hidden in the tray: closing it is not the only way out.
        QApplication::setQuitOnLastWindowClosed(false);
        QObject::connect(&window, &TFormMain::closed, &application, &QApplication::quit);
        QTimer stopPoll;
        QObject::connect(&stopPoll, &QTimer::timeout, &window, [&] {
            if (stopAsked) window.close();
        });
        stopPoll.start(200);
        window.ShowAtStart();
        application.exec();
        ui.SetParent(nullptr);
    }
    // POSIX keeps eight bits of the exit code: 256 errors must never read as success.
    return std::min(core.Shutdown(), 255);
}

}  // namespace colvanta
