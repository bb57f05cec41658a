// How the main window appears and goes: at start, minimised to the tray, closed.
#include "common/translate.h"
#include "common/version.h"
#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "gui/select_folder_dialog.h"
#include "gui/set_watch_dialog.h"
#include "gui/stop_click_filter.h"
#include "gui/tray_icon.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QTimer>

#include <algorithm>

namespace colvanta {

void MainWindow::ShowAtStart() {
    const auto& arguments = core_.arguments();
    const bool trayStart = std::find(arguments.begin(), arguments.end(), "/min") != arguments.end();
    bool inTray = false;
    if (core_.HasNoParameters()) {
        inTray = tray_->Activate() && core_.minimizedTrayIcon();
        tray_->SetHint(Translate("Idle, ") + kProductVersionText);
    } else if (trayStart) {
        inTray = tray_->Activate();  // its hint stays empty
    }
    // With no notification area the window is shown: it could never come back otherwise.
    if (!inTray) show();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && tray_->IsActive()) {
        // Hidden after the state change has been dealt with; the tray brings it back.
        QTimer::singleShot(0, this, [this] {
            if (isMinimized()) hide();
        });
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (IsRunning()) {
        // The run is inside this window's call: it is asked to stop, and the window
        // closes when it has returned.
        closeAfterRun_ = true;
        stopFilter_->Request();
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    emit closed();
}

void MainWindow::CloseWithoutQuestion() {
    if (!IsRunning()) {
        close();
        return;
    }
    closeAfterRun_ = true;
    stopFilter_->StopNow();
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FillDialogLists();
}

void MainWindow::FillDialogLists() {
    folderDialog_->SetFileTypes(kSourceFileTypes);
    watchDialog_->FillLists(kSourceFileTypes, core_.formats(), formatPicker_->currentIndex());
}

}  // namespace colvanta
