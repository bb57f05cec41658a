#pragma once

#include "common/translate.h"
#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "gui/run_summary_box.h"
#include "testing/recording_ui.h"
#include "testing/temp_folder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <cstdlib>
#include <functional>
#include <memory>

namespace colvanta::testing {

// The person in the window tests: answers questions as scripted. `duringRun` is called
// each time a run of the list shows its next status, while the run waits; what it posts
// reaches the window before the run goes on.
class ScriptedPerson : public RecordingUi {
  public:
    std::function<void()> duringRun;
};

// Answers every modal dialog that opens while it lives, in order: `answer` fills the
// dialog's controls and closes it (accept or reject).
class DialogAnswerer {
  public:
    explicit DialogAnswerer(std::function<void(QDialog&)> answer) : answer_(std::move(answer)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog && dialog->isVisible()) answer_(*dialog);
        });
        timer_.start(5);
    }

  private:
    std::function<void(QDialog&)> answer_;
    QTimer timer_;
};

// Reads the box that ends a run, as it is shown, and closes it with the button `press`
// chooses (OK when it gives none).
class RunSummaryReader {
  public:
    explicit RunSummaryReader(std::function<QAbstractButton*(RunSummaryBox&)> press = {})
        : answerer_([this, press](QDialog& dialog) {
              auto* box = qobject_cast<RunSummaryBox*>(&dialog);
              if (!box) return dialog.reject();
              ++shown;
              heading = Bytes(box->text());
              lines = Bytes(box->informativeText());
              icon = box->icon();
              QAbstractButton* button = press ? press(*box) : nullptr;
              (button ? button : box->button(QMessageBox::Ok))->click();
          }) {}

    int shown = 0;
    std::string heading;
    std::string lines;  // the failures shown, one per line
    QMessageBox::Icon icon = QMessageBox::NoIcon;

  private:
    DialogAnswerer answerer_;
};

// A started core with its settings and logs in a fresh folder, and its main window
// unless told otherwise.
class WindowFixture {
  public:
    explicit WindowFixture(const std::string& settingsFolder = "", bool withWindow = true,
                           const std::string& resourceFolder = "") {
        setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
        ProgramPaths paths;
        paths.executable = "/usr/bin/colvanta";
        paths.settingsFolder = settingsFolder.empty() ? home.path() + "/" : settingsFolder;
        paths.logFolder = home.path() + "/";
        paths.resourceFolder = resourceFolder.empty() ? home.path() + "/" : resourceFolder;
        core = std::make_unique<ApplicationCore>(paths, RegionalSettings{}, person,
                                                 std::vector<std::string>{});
        core->Startup();
        if (!withWindow) return;
        window = std::make_unique<MainWindow>(*core);
        QObject::connect(window.get(), &MainWindow::runStatusShown, [this] {
            if (!person.duringRun) return;
            person.duringRun();
            QCoreApplication::processEvents();
        });
    }
    ~WindowFixture() {
        window.reset();
        UseLanguage("", "en");  // the next test starts in English
        unsetenv("XDG_CONFIG_HOME");
    }

    TempFolder home;
    ScriptedPerson person;
    std::unique_ptr<ApplicationCore> core;
    std::unique_ptr<MainWindow> window;
};

}  // namespace colvanta::testing
