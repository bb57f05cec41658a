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

namespace colvanta {
int RunWindowedProgram(int argc, char** argv, const std::string& launcher,
                       const std::vector<std::string>& arguments,
                       const std::atomic<bool>& stopAsked) {
    QApplication application(argc, argv);
    QApplication::setApplicationName("Colvanta");
    QApplication::setWindowIcon(ProgramIcon());
    QtUserInterface ui;
    ApplicationCore core(ProgramPaths::ResolveFor(launcher), RegionalSettings::FromEnvironment(),
                         ui, arguments);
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
