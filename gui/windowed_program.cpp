#include "gui/windowed_program.h"

#include "common/regional_settings.h"
#include "gui/main_window.h"
#include "gui/program_icon.h"
#include "gui/qt_text.h"
#include "gui/qt_user_interface.h"
#include "shell/application_core.h"
#include "shell/program_paths.h"
#include "shell/run_mode.h"

#include <QApplication>
#include <QDir>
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
    const WindowStart start = SplitWindowArguments(arguments, Bytes(QDir::currentPath()));
    ApplicationCore core(ProgramPaths::ResolveFor(launcher), RegionalSettings::FromEnvironment(),
                         ui, start.arguments);
    core.stopRequested = [&stopAsked] { return stopAsked.load(); };
    if (core.Startup() != ApplicationCore::StartupResult::Started) return 1;
    {
        MainWindow window(core);
        ui.SetParent(&window);
        // The window may be hidden in the tray: closing it is not the only way out.
        QApplication::setQuitOnLastWindowClosed(false);
        QObject::connect(&window, &MainWindow::closed, &application, &QApplication::quit);
        QTimer stopPoll;
        QObject::connect(&stopPoll, &QTimer::timeout, &window, [&] {
            if (stopAsked) window.CloseWithoutQuestion();
        });
        stopPoll.start(200);
        window.ShowAtStart();
        if (!start.files.empty()) {
            // Opened with files: the window shows them, asking for the destination once.
            window.show();
            QTimer::singleShot(0, &window,
                               [&window, &start] { window.AddDroppedFiles(start.files); });
        }
        application.exec();
        ui.SetParent(nullptr);
    }
    // POSIX keeps eight bits of the exit code: 256 errors must never read as success.
    return std::min(core.Shutdown(), 255);
}

}  // namespace colvanta
