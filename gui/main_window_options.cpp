// The Option menu and the format picker: each drives a setter of the core, which writes
// its key at once.
#include "common/failure.h"
#include "gui/main_window.h"
#include "gui/qt_text.h"

#include <QAction>
#include <QMenu>

namespace colvanta {

void TFormMain::BuildOptionMenu(QMenu* menu) {
    menu->addMenu(Tr("Change GUI Language"));
    struct Check {
        const char* caption;
        const char* shortcut;
        bool ApplicationCore::*state;
        void (ApplicationCore::*setter)(bool);
    };
    static const Check kChecks[] = {
        {"Minimized as a TrayIcon when run", "Ctrl+F8", &ApplicationCore::minimizedTrayIcon,
         &ApplicationCore::SetMinimizedTrayIcon},
        {"Auto Run At System Startup", "Ctrl+F9", &ApplicationCore::autoRun,
         &ApplicationCore::SetAutoRun},
        {"Auto Start Watch When Run", "Ctrl+F10", &ApplicationCore::autoStartWatch,
         &ApplicationCore::SetAutoStartWatch},
        {"Delete Source Files After Conversion", "Ctrl+F11",
         &ApplicationCore::deleteSourceAfterConversion,
         &ApplicationCore::SetDeleteSourceAfterConversion},
    };
    QAction* log = AddAction(menu, "Create &Log File");
    log->setCheckable(true);
    log->setChecked(core_.log().createLogFile);
    connect(log, &QAction::triggered, this,
            [this](bool on) { ApplyOption(&ApplicationCore::SetCreateLogFile, on); });
    for (const Check& check : kChecks) {
        QAction* action = AddAction(menu, check.caption, check.shortcut);
        action->setCheckable(true);
        action->setChecked(core_.*(check.state));
        const auto setter = check.setter;
        connect(action, &QAction::triggered, this,
                [this, setter](bool on) { ApplyOption(setter, on); });
    }
}

void TFormMain::ApplyOption(void (ApplicationCore::*setter)(bool), bool on) {
    try {
        (core_.*setter)(on);
    } catch (const Failure& failure) {
        core_.ui().ShowMessage(failure.what(), MessageKind::Error);
    }
}

void TFormMain::SelectManualFormat(int index) {
    try {
        core_.SetManualFormat(index);
    } catch (const Failure& failure) {
        core_.ui().ShowMessage(failure.what(), MessageKind::Error);
    }
}

}  // namespace colvanta
