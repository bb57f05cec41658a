#include "gui/main_window.h"

#include "batch/manual_list_commands.h"
#include "common/failure.h"
#include "common/translate.h"
#include "gui/manual_list_view.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace colvanta {
namespace {

QString Text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString Tr(const char* english) {
    return Text(Translate(english));
}

}  // namespace

TFormMain::TFormMain(ApplicationCore& core, QWidget* parent) : QMainWindow(parent), core_(core) {
    setWindowTitle("Colvanta 2.0 Build130830");
    tabs_ = new QTabWidget(this);
    setCentralWidget(tabs_);
    BuildManualTab();
    BuildWatcherTab();
    BuildMenus();
    countsPanel_ = new QLabel;
    statusBar()->addWidget(countsPanel_);
    RefreshManualList();
    core_.log().onLine = [this](const std::string& line) { ShowLogLine(line); };
}

TFormMain::~TFormMain() {
    core_.log().onLine = nullptr;  // the core outlives the window
}

QAction* TFormMain::Action(const std::string& caption) const {
    const auto found = actions_.find(caption);
    return found == actions_.end() ? nullptr : found->second;
}

QAction* TFormMain::AddAction(QMenu* menu, const char* caption, const char* shortcut) {
    QAction* action = menu->addAction(Tr(caption));
    if (shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    actions_[caption] = action;
    return action;
}

void TFormMain::BuildMenus() {
    QMenu* file = menuBar()->addMenu(Tr("&File"));
    connect(AddAction(file, "View result log"), &QAction::triggered, this, [this] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(Text(core_.log().DailyLogFileName())));
    });
    connect(AddAction(file, "&Exit", "Alt+F4"), &QAction::triggered, this, &QWidget::close);

    // The Edit commands act on the manual list; the watcher tab's list comes with it.
    QMenu* edit = menuBar()->addMenu(Tr("&Edit"));
    connect(AddAction(edit, "Select All", "Ctrl+A"), &QAction::triggered, this,
            [this] { OnManualList(SelectAll); });
    connect(AddAction(edit, "Invert Selection"), &QAction::triggered, this,
            [this] { OnManualList(InvertSelection); });
    connect(AddAction(edit, "Check", "F5"), &QAction::triggered, this,
            [this] { OnManualList([](ManualList& l) { CheckSelected(l, true); }); });
    connect(AddAction(edit, "Uncheck", "F6"), &QAction::triggered, this,
            [this] { OnManualList([](ManualList& l) { CheckSelected(l, false); }); });
    connect(AddAction(edit, "Delete", "Del"), &QAction::triggered, this,
            [this] { OnManualList(DeleteSelected); });

    QMenu* manual = menuBar()->addMenu(Tr("&Manual"));
    AddAction(manual, "&Add Files", "F2");
    AddAction(manual, "Add &Folders", "F3");
    AddAction(manual, "Convert", "F4");

    QMenu* watch = menuBar()->addMenu(Tr("&Watch"));
    AddAction(watch, "Add Watch", "Ctrl+F1");
    AddAction(watch, "Edit Watch", "Ctrl+F2");
    AddAction(watch, "Start Watch", "Ctrl+F5");
    AddAction(watch, "Stop Watch", "Ctrl+F6");

    BuildOptionMenu(menuBar()->addMenu(Tr("&Option")));

    QMenu* help = menuBar()->addMenu(Tr("&Help"));
    AddAction(help, "Contents", "F1");
    AddAction(help, "How to use CommandLine");
    AddAction(help, "License Agreement");
    AddAction(help, "Goto Product Home Page");
    AddAction(help, "About");
}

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
        QMessageBox::critical(this, Tr("Error"), QString::fromUtf8(failure.what()));
    }
}

void TFormMain::SelectManualFormat(int index) {
    try {
        core_.SetManualFormat(index);
    } catch (const Failure& failure) {
        QMessageBox::critical(this, Tr("Error"), QString::fromUtf8(failure.what()));
    }
}

void TFormMain::BuildManualTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* formats = new QHBoxLayout;
    formats->addWidget(new QLabel(Tr("Destination File Format:")));
    formatPicker_ = new QComboBox;
    for (const TFormatNode& node : core_.formats()) formatPicker_->addItem(Text(node.DisplayLine));
    formatPicker_->setCurrentIndex(core_.selectedFormat());
    formatPicker_->setMaxVisibleItems(12);
    connect(formatPicker_, &QComboBox::activated, this,
            [this](int index) { SelectManualFormat(index); });
    formats->addWidget(formatPicker_, 1);
    layout->addLayout(formats);
    manualList_ = new ManualListView(core_.list());
    layout->addWidget(manualList_, 2);
    layout->addWidget(MakeLogPane(manualLog_), 1);
    tabs_->addTab(page, Tr("Manual Conversion"));
}

void TFormMain::BuildWatcherTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(MakeLogPane(watchLog_), 1);
    tabs_->addTab(page, Tr("Folder Watcher"));
}

QWidget* TFormMain::MakeLogPane(QPlainTextEdit*& pane) {
    auto* logs = new QGroupBox(Tr("Conversion Logs"));
    auto* logLayout = new QVBoxLayout(logs);
    pane = new QPlainTextEdit;
    pane->setReadOnly(true);
    logLayout->addWidget(pane);
    auto* clear = new QToolButton;
    clear->setText(Tr("Clear Logs"));
    connect(clear, &QToolButton::clicked, pane, &QPlainTextEdit::clear);  // the files stay
    logLayout->addWidget(clear);
    return logs;
}

void TFormMain::RefreshManualList() {
    manualList_->Refresh();
}

void TFormMain::OnManualList(const std::function<void(ManualList&)>& command) {
    manualList_->StoreSelection();
    command(core_.list());
    manualList_->Refresh();
    countsPanel_->setText(Text(ListCountsText(core_.list())));
}

void TFormMain::ShowLogLine(const std::string& line) {
    // A line goes to the pane of whichever tab is active.
    (tabs_->currentIndex() == 0 ? manualLog_ : watchLog_)->appendPlainText(Text(line));
}

}  // namespace colvanta
