/*
 * Builds the main window and wires it to the application core. The constructor makes the tabs
 * first, then the menus, the dialogs and the tray icon, because later steps use widgets of earlier
 * ones. Menu items and tool buttons lead to shared command methods of the class, while the core
 * answers through callbacks that capture the window, so the destructor has to take them out again.
 * Log lines come back by that route and ShowLogLine picks the pane for them. Captions are set
 * through En and put into the current language in one pass, once the widgets exist.
 */
#include "gui/main_window.h"

#include "gui/conversion_beside_events.h"

#include "common/version.h"
#include "gui/desktop_notification.h"
#include "gui/idle_drain.h"
#include "gui/manual_list_view.h"
#include "gui/qt_text.h"
#include "gui/select_folder_dialog.h"
#include "gui/set_dest_path_dialog.h"
#include "gui/set_watch_dialog.h"
#include "gui/stop_click_filter.h"
#include "gui/tray_icon.h"
#include "gui/widget_translator.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace colvanta {

MainWindow::MainWindow(ApplicationCore& core, QWidget* parent) : QMainWindow(parent), core_(core) {
    setWindowTitle(kProductVersionText);
    openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    // The lambda reads tray_ when it is called, not here, where the pointer is still null. The
    // callback that uses notify is installed near the end of the constructor, after tray_ is set.
    notify = [this](const QString& title, const QString& text) {
        NotifyDesktop(*tray_, title, text);
    };
    tabs_ = new QTabWidget(this);
    setCentralWidget(tabs_);
    // The order of these two calls fixes the tab numbers: the manual tab is 0 and the watcher tab
    // is 1. ShowLogLine and the Edit menu tell the tabs apart by comparing currentIndex() with 0.
    BuildManualTab();
    BuildWatcherTab();
    // Has to follow BuildManualTab, since BuildMenus adds the column layout action to manualList_,
    // which is null until then.
    BuildMenus();
    folderDialog_ = new AddFolderDialog(core_.ui(), core_.regional(), this);
    watchDialog_ = new WatchDialog(core_.ui(), core_.regional(), this);
    destinationDialog_ = new FileDestinationDialog(core_.ui(), core_.regional(), this);
    ConnectLayoutChoices();
    FillDialogLists();
    tray_ = new TrayIcon(*this);
    connect(tray_->addWatchAction(), &QAction::triggered, this, &MainWindow::AddWatchCommand);
    core_.onWatchStatusChanged = [this](WatchEntry& entry) { ShowWatchStatus(entry); };
    RefreshManualList();
    // Both log panes must exist by now, because ShowLogLine appends to one of them. A line may
    // still arrive before idleDrain_ is set by the next statement, which is why ShowLogLine tests
    // that pointer.
    core_.log().onLine = [this](const std::string& line) { ShowLogLine(line); };
    // The drain gets a question instead of a value: IsRunning looks at stopFilter_ at each call,
    // so the answer follows the start and end of a batch.
    idleDrain_ = new IdleDrain(
        core_, [this] { return IsRunning(); }, this);
    // Watched files convert beside the window's events, as the manual list's do.
    core_.watchRuntime().RunConversionsWith(ConvertBesideEvents);
    TranslateWidgetTree(*this);
    // The watcher's tab first when there are watches to look after.
    tabs_->setCurrentIndex(core_.watchList().size() > 0 ? 1 : 0);
    core_.onWatchFileFailed = [this](const std::string& file, const std::string& reason) {
        notify(Tr("A watched file could not be converted"), Text(file + "\n" + reason));
    };
    // Comes after the translation, because a tool bar's size hint depends on how long its captions
    // are in the current language.
    ResizeToFitToolBars();
}

void MainWindow::ResizeToFitToolBars() {
    // The widest tool bar, in the language of the start, fits without its overflow menu.
    const int toolBars =
        std::max(manualToolBar_->sizeHint().width(), watchToolBar_->sizeHint().width());
    const QFontMetrics metrics = fontMetrics();
    // The wider of two candidates wins, in units of the font so that it scales with it. With
    // characters 8 pixels wide on average, a bar of 900 pixels gives 900 + 48 = 948, less than 130
    // * 8 = 1040, so the window gets 1040; a bar of 1100 gives 1148. This sets a starting size
    // only, not a minimum.
    resize(std::max(toolBars + metrics.averageCharWidth() * 6, metrics.averageCharWidth() * 130),
           metrics.height() * 46);
}

// Undoes what the constructor put into the core. The three callbacks capture this, so a line
// logged after the window is gone would call into a destroyed object.
MainWindow::~MainWindow() {
    // The core outlives the window.
    core_.log().onLine = nullptr;
    core_.onWatchStatusChanged = nullptr;
    core_.onWatchFileFailed = nullptr;
    // The runtime is reached through the core and stays with it; the empty argument replaces the
    // ConvertBesideEvents given in the constructor.
    core_.watchRuntime().RunConversionsWith({});
}

// Finds only actions made by AddAction; any other name gives nullptr. The tool bar's "Add Files"
// button also has the object name "addFiles", but it is a separate action that is not in this map.
QAction* MainWindow::Action(const std::string& name) const {
    const auto found = actions_.find(name);
    return found == actions_.end() ? nullptr : found->second;
}

QAction* MainWindow::AddAction(QMenu* menu, const char* name, const char* caption,
                               const char* shortcut) {
    QAction* action = menu->addAction(En(caption));
    action->setObjectName(QString::fromLatin1(name));
    if (shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
    // The name is the map's key, so it must be unique among the menus: a second action with the
    // same name would stay in its menu but take the first one's place here.
    actions_[name] = action;
    return action;
}

void MainWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu(En("&File"));
    // The log is asked for its file name at the click, not when the menu is built, so a name that
    // changes while the program runs is picked up.
    connect(AddAction(file, "viewResultLog", "View result log"), &QAction::triggered, this,
            [this] { OpenOnDesktop(QUrl::fromLocalFile(Text(core_.log().DailyLogFileName()))); });
    connect(AddAction(file, "exit", "&Exit", "Alt+F4"), &QAction::triggered, this, &QWidget::close);

    BuildEditMenu();

    QMenu* manual = menuBar()->addMenu(En("&Manual"));
    connect(AddAction(manual, "addFiles", "&Add Files", "F2"), &QAction::triggered, this,
            &MainWindow::AddFilesCommand);
    connect(AddAction(manual, "addFolders", "Add &Folders", "F3"), &QAction::triggered, this,
            &MainWindow::AddFoldersCommand);
    connect(AddAction(manual, "convert", "Convert", "F4"), &QAction::triggered, this,
            &MainWindow::ToolButtonConvertClick);
    QAction* columnLayout = AddAction(manual, "columnLayout", "Column &Layout", "Ctrl+L");
    connect(columnLayout, &QAction::triggered, this, &MainWindow::ColumnLayoutCommand);
    // The list shares the menu's action object. Under the ActionsContextMenu policy set in
    // BuildManualTab, Qt builds the context menu from the actions added to the widget.
    manualList_->addAction(columnLayout);

    QMenu* watch = menuBar()->addMenu(En("&Watch"));
    connect(AddAction(watch, "addWatch", "Add Watch", "Ctrl+F1"), &QAction::triggered, this,
            &MainWindow::AddWatchCommand);
    connect(AddAction(watch, "editWatch", "Edit Watch", "Ctrl+F2"), &QAction::triggered, this,
            &MainWindow::EditWatchCommand);
    connect(AddAction(watch, "startWatch", "Start Watch", "Ctrl+F5"), &QAction::triggered, this,
            &MainWindow::StartWatchCommand);
    connect(AddAction(watch, "stopWatch", "Stop Watch", "Ctrl+F6"), &QAction::triggered, this,
            &MainWindow::StopWatchCommand);

    BuildOptionMenu(menuBar()->addMenu(En("&Option")));

    // The tabs switch from anywhere in the window, also where a list would take the keys.
    const auto switchTabs = [this](std::initializer_list<const char*> keys, int step) {
        auto* action = new QAction(this);
        QList<QKeySequence> sequences;
        for (const char* key : keys) sequences << QKeySequence(QString::fromLatin1(key));
        action->setShortcuts(sequences);
        connect(action, &QAction::triggered, this, [this, step] {
            // Adding count() before the remainder keeps the index from going negative: with two
            // tabs, one step back from tab 0 is (0 - 1 + 2) % 2 = 1, whereas -1 % 2 is -1 in C++.
            tabs_->setCurrentIndex((tabs_->currentIndex() + step + tabs_->count()) %
                                   tabs_->count());
        });
        // No menu holds these actions; adding them to the window is what brings their shortcuts to
        // life.
        addAction(action);
    };
    switchTabs({"Ctrl+Tab", "Ctrl+PgDown"}, 1);
    // Qt usually reports Shift+Tab as the key Backtab, so the backward step is registered under
    // each of these spellings.
    switchTabs({"Ctrl+Shift+Tab", "Ctrl+Shift+Backtab", "Ctrl+Backtab", "Ctrl+PgUp"}, -1);

    QMenu* help = menuBar()->addMenu(En("&Help"));
    connect(AddAction(help, "helpContents", "Contents", "F1"), &QAction::triggered, this,
            &MainWindow::HelpContents);
    connect(AddAction(help, "commandLineHelp", "How to use CommandLine"), &QAction::triggered, this,
            &MainWindow::CommandLineHelp);
    connect(AddAction(help, "licenseAgreement", "License Agreement"), &QAction::triggered, this,
            &MainWindow::LicenseAgreement);
    connect(AddAction(help, "productHomePage", "Goto Product Home Page"), &QAction::triggered, this,
            &MainWindow::ProductHomePage);
    connect(AddAction(help, "about", "About"), &QAction::triggered, this, &MainWindow::About);
}

void MainWindow::BuildManualTab() {
    // The widgets start without a parent. The layout puts them under the page and addTab gives the
    // page to tabs_, so Qt deletes them along with the window.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    manualToolBar_ = BuildManualToolBar();
    layout->addWidget(manualToolBar_);
    auto* formats = new QHBoxLayout;
    formats->addWidget(new QLabel(En("Destination File Format:")));
    formatPicker_ = new QComboBox;
    formatPicker_->setMaxVisibleItems(12);
    FillFormatPicker();
    // QComboBox sends activated only when the person picks an item, so filling the picker or
    // setting its index from code does not reach SelectManualFormat.
    connect(formatPicker_, &QComboBox::activated, this,
            [this](int index) { SelectManualFormat(index); });
    formats->addWidget(formatPicker_, 1);
    layout->addLayout(formats);
    manualList_ = new ManualListView(core_.list(), core_.settings());
    // Its context menu offers the column dialog for the entry clicked.
    manualList_->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(manualList_, &ManualListView::pathsDropped, this, &MainWindow::AddDroppedFiles);
    layout->addWidget(manualList_, 2);
    layout->addWidget(MakeLogPane(manualLog_), 1);
    progressBar_ = new QProgressBar;
    // A range of 0 to 1 with the value 0 draws an empty bar. A range of 0 to 0 would make Qt show
    // its moving busy indicator instead.
    progressBar_->setRange(0, 1);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);
    layout->addWidget(progressBar_);
    auto* status = new QStatusBar;
    status->setSizeGripEnabled(false);
    countsPanel_ = new QLabel;
    // Room for about 28 characters, the length of "Total 120 files, 15 selected", so that the
    // status text beside it does not shift each time a count gains a digit.
    countsPanel_->setMinimumWidth(countsPanel_->fontMetrics().averageCharWidth() * 28);
    statusPanel_ = new QLabel;
    status->addWidget(countsPanel_);
    status->addWidget(statusPanel_, 1);
    status->addPermanentWidget(MakeDeleteIndicator());
    layout->addWidget(status);
    tabs_->addTab(page, En("Manual Conversion"));
}

namespace {

// Turns an English caption into an object name: the first letter becomes small, other signs are
// dropped and the letter after them becomes a capital. "Add Files" gives "addFiles". Letters
// inside a word keep their case, and the caption is read byte by byte as Latin-1.
QString ToolButtonName(const char* caption) {
    QString name;
    bool wordStart = false;
    for (const char* c = caption; *c; ++c) {
        const QChar letter = QChar::fromLatin1(*c);
        if (!letter.isLetterOrNumber()) {
            // Signs before the first letter start no new word: in "&Add Files" the name is still
            // empty at the ampersand, so the result begins with a small "a".
            wordStart = !name.isEmpty();
            continue;
        }
        name += wordStart ? letter.toUpper() : (name.isEmpty() ? letter.toLower() : letter);
        wordStart = false;
    }
    return name;
}

}  // namespace

QToolBar* MainWindow::MakeToolBar(const std::vector<ToolButton>& buttons) {
    auto* bar = new QToolBar;
    // Text under the icon keeps the bar narrow enough for longer languages.
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (const ToolButton& button : buttons) {
        if (!button.caption) {
            bar->addSeparator();
            continue;
        }
        // The desktop's icon theme first (light or dark as the desktop is); Qt's own
        // pictures where the theme has none.
        const QIcon icon = QIcon::fromTheme(
            QString::fromLatin1(button.themeIcon),
            style()->standardIcon(static_cast<QStyle::StandardPixmap>(button.styleIcon)));
        QAction* action = bar->addAction(icon, En(button.caption));
        action->setObjectName(ToolButtonName(button.caption));
        action->setToolTip(En(button.hint));
        // connect keeps its own copy of the member pointer, so the list of buttons may be a
        // temporary that ends once the bar is built.
        connect(action, &QAction::triggered, this, button.command);
    }
    return bar;
}

QToolBar* MainWindow::BuildManualToolBar() {
    // Check, Uncheck and Delete always act on the manual list, whichever tab the Edit
    // menu serves.
    return MakeToolBar({
        {N_("Add Files"), N_("You can add files to list"), &MainWindow::AddFilesCommand,
         "document-open", QStyle::SP_FileIcon},
        {N_("Add Folders"), N_("You can add files of sub-folders to list"),
         &MainWindow::AddFoldersCommand, "folder-open", QStyle::SP_DirOpenIcon},
        {N_("Convert"), N_("Batch convert the files in list"), &MainWindow::ToolButtonConvertClick,
         "media-playback-start", QStyle::SP_MediaPlay},
        {},
        {N_("Check"), N_("The files selected will be checked"), &MainWindow::CheckCommand,
         "object-select", QStyle::SP_DialogApplyButton},
        {N_("Uncheck"), N_("The files selected will be unchecked"), &MainWindow::UncheckCommand,
         "edit-clear", QStyle::SP_DialogResetButton},
        {N_("Delete"), N_("The files selected will be deleted from list"),
         &MainWindow::DeleteCommand, "edit-delete", QStyle::SP_TrashIcon},
        {},
        {N_("Report Conversion Errors"), N_("Send the conversion errors to support by e-mail"),
         &MainWindow::SendErrorReport, "mail-send", QStyle::SP_MessageBoxWarning},
        {N_("Help"), N_("Help"), &MainWindow::HelpContents, "help-contents",
         QStyle::SP_DialogHelpButton},
        {N_("Exit"), N_("Exit"), &MainWindow::CloseCommand, "application-exit",
         QStyle::SP_DialogCloseButton},
    });
}

// `pane` is an output: the method creates the text widget and stores it in the caller's pointer,
// manualLog_ for the manual tab. The returned group owns the widget, so the pointer is valid only
// as long as the group is.
QWidget* MainWindow::MakeLogPane(QPlainTextEdit*& pane) {
    auto* logs = new QGroupBox(En("Conversion Logs"));
    auto* logLayout = new QVBoxLayout(logs);
    pane = new QPlainTextEdit;
    pane->setReadOnly(true);
    pane->setMaximumBlockCount(10000);  // a service's pane must not grow for weeks
    logLayout->addWidget(pane);
    auto* clear = new QToolButton;
    clear->setText(En("Clear Logs"));
    connect(clear, &QToolButton::clicked, pane, &QPlainTextEdit::clear);  // the files stay
    logLayout->addWidget(clear);
    return logs;
}

QLabel* MainWindow::MakeDeleteIndicator() {
    auto* indicator = new QLabel(En("Source files are deleted after conversion"));
    indicator->setObjectName("deleteIndicator");
    indicator->setVisible(core_.deleteSourceAfterConversion());
    // Each call makes a label of its own, one per status bar. This vector only refers to the
    // labels; the status bar a label is added to owns it.
    deleteIndicators_.push_back(indicator);
    return indicator;
}

// Works on widgets, so it must be called on the window's thread. That is why
// ToolButtonConvertClick gives its batch a MainThreadLog and not the core's log itself.
void MainWindow::ShowLogLine(const std::string& line) {
    // A manual run's lines go to its tab's pane, a watch's to the watcher tab's; anything
    // else to the pane of whichever tab is active.
    QPlainTextEdit* pane = tabs_->currentIndex() == 0 ? manualLog_ : watchLog_;
    // The run is asked about first, so its lines stay in the manual pane even while the watcher
    // tab is in front.
    if (IsRunning()) {
        pane = manualLog_;
    } else if (idleDrain_ && idleDrain_->InTurn()) {
        pane = watchLog_;
    }
    // Appended as plain text, so a file name containing "<" or "&" shows exactly as it is.
    pane->appendPlainText(Text(line));
}

}  // namespace colvanta
