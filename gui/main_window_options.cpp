// The Option menu and the format picker: each drives a setter of the core, which writes
// its key at once.
#include "common/failure.h"
#include "gui/main_window.h"
#include "gui/qt_text.h"

#include "gui/watch_list_view.h"
#include "gui/widget_translator.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QMenu>

namespace colvanta {

// The language submenu comes first, then the log switch, then one checkable action per row of
// kChecks. The log switch stands outside the table because its state is read from core_.log() and
// not from a bool getter of ApplicationCore, which a row needs.
void MainWindow::BuildOptionMenu(QMenu* menu) {
    languageMenu_ = menu->addMenu(En("Change GUI Language"));
    BuildLanguageMenu();
    struct Check {
        const char* name;
        const char* caption;
        const char* shortcut;
        bool (ApplicationCore::*state)() const;
        void (ApplicationCore::*setter)(bool);
    };
    static const Check kChecks[] = {
        {"minimizedTrayIcon", N_("Minimized as a TrayIcon when run"), "Ctrl+F8",
         &ApplicationCore::minimizedTrayIcon, &ApplicationCore::SetMinimizedTrayIcon},
        {"autoRun", N_("Auto Run At System Startup"), "Ctrl+F9", &ApplicationCore::autoRun,
         &ApplicationCore::SetAutoRun},
        {"autoStartWatch", N_("Auto Start Watch When Run"), "Ctrl+F10",
         &ApplicationCore::autoStartWatch, &ApplicationCore::SetAutoStartWatch},
        {"deleteSourceFiles", N_("Delete Source Files After Conversion"), "Ctrl+F11",
         &ApplicationCore::deleteSourceAfterConversion,
         &ApplicationCore::SetDeleteSourceAfterConversion},
        {"plainNumbers", N_("Plain Numbers and ISO Dates in .csv and .txt"), "",
         &ApplicationCore::plainNumbers, &ApplicationCore::SetPlainNumbers},
        {"classicDetection", N_("Classic Column Detection (Two Spaces Part Columns)"), "",
         &ApplicationCore::classicDetection, &ApplicationCore::SetClassicDetection},
    };
    QAction* log = AddAction(menu, "createLogFile", "Create &Log File");
    log->setCheckable(true);
    log->setChecked(core_.log().createLogFile);
    // triggered fires for a click, a shortcut or trigger(), but not for setChecked(), so setting
    // the initial check mark does not write the option back to the core.
    connect(log, &QAction::triggered, this,
            [this](bool on) { ApplyOption(&ApplicationCore::SetCreateLogFile, on); });
    for (const Check& check : kChecks) {
        QAction* action = AddAction(menu, check.name, check.caption, check.shortcut);
        action->setCheckable(true);
        action->setChecked((core_.*(check.state))());
        const auto setter = check.setter;
        connect(action, &QAction::triggered, this,
                [this, setter](bool on) { ApplyOption(setter, on); });
    }
    QAction* deleteSources = Action("deleteSourceFiles");
    // The loop has just wired this action straight to its setter. That connection must go before
    // the asking slot is added, or the option would be switched on before the question appears.
    disconnect(deleteSources, &QAction::triggered, this, nullptr);
    connect(deleteSources, &QAction::triggered, this, &MainWindow::SetDeleteSourceFiles);
}

void MainWindow::SetDeleteSourceFiles(bool on) {
    // Files are lost if this is switched on by a stray key: it is asked for.
    if (on && !core_.ui().AskQuestion(
                  Translate("After this, every source file is deleted once it has been "
                            "converted, by manual runs and by watches. Switch it on?"))) {
        // A checkable action flips itself before triggered is emitted, so after a No the mark is
        // already set and has to be taken back.
        Action("deleteSourceFiles")->setChecked(false);
        return;
    }
    ApplyOption(&ApplicationCore::SetDeleteSourceAfterConversion, on);
    // The labels are set from the core and not from the argument, so they show what the core holds
    // even if ApplyOption had to report a failure.
    ShowDeleteSourceState();
}

void MainWindow::ShowDeleteSourceState() {
    for (QLabel* indicator : deleteIndicators_)
        indicator->setVisible(core_.deleteSourceAfterConversion());
}

void MainWindow::BuildLanguageMenu() {
    // An action group is exclusive by default: checking one language unchecks the one before.
    languageGroup_ = new QActionGroup(this);
    const auto addItem = [this](const QString& caption, const std::string& code) {
        QAction* item = languageMenu_->addAction(caption);
        item->setData(Text(code));
        item->setCheckable(true);
        languageGroup_->addAction(item);
        connect(item, &QAction::triggered, this, [this, code] { SetLanguage(code); });
        return item;
    };
    addItem(En("English"), "en");
    const QDir folder(Text(core_.LocaleFolder()));
    const QStringList names =
        folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    for (const QString& name : names) {
        if (name.contains('.')) continue;  // only names without an extension are codes
        const std::string code = Bytes(name);
        const std::string languageName = LanguageName(code);
        // A name that is no locale gives an empty text. A folder entry named en gives the same
        // text as the fixed first item and is skipped, while en_GB carries its territory and gets
        // an item of its own.
        if (languageName.empty() || languageName == Translate("English")) continue;
        QAction* item = addItem(Text(languageName), code);
        MarkAsData(*item);  // named once, in the language of the start
        item->setChecked(code == CurrentLanguage());
    }
    // With English alone there is nothing to choose, so the submenu is hidden; one more language
    // is enough to show it.
    languageMenu_->menuAction()->setVisible(languageMenu_->actions().size() > 1);
}

void MainWindow::SetLanguage(const std::string& code) {
    if (code.empty()) return;
    for (QAction* item : languageGroup_->actions()) {
        if (Bytes(item->data().toString()) == code) {
            item->setChecked(true);
            break;
        }
    }
    try {
        core_.SetLanguage(code);
    } catch (const Failure& failure) {
        core_.ui().ShowMessage(failure.what(), MessageKind::Error);
    }
    TranslateWidgetTree(*this);
    // The picker is refilled before the dialogs, because FillDialogLists hands on the picker's
    // current index, and that is restored from the core at the end of the refill.
    FillFormatPicker();
    FillDialogLists();
    RefreshManualList();  // rule markers and statuses are shown translated
    watchList_->Refresh();
}

std::string LanguageName(const std::string& code) {
    const QLocale locale(Text(code));
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage) return "";
    QString name = QLocale::languageToString(locale.language());
    // pt_BR becomes "Portuguese (Brazil)". Plain pt stays without a territory, although QLocale
    // fills one in by itself.
    if (code.find('_') != std::string::npos)
        name += " (" + QLocale::territoryToString(locale.territory()) + ")";
    return Translate(Bytes(name));
}

// A Failure ends here as a message instead of leaving a Qt slot as an exception. The action's
// check mark is not touched.
void MainWindow::ApplyOption(void (ApplicationCore::*setter)(bool), bool on) {
    try {
        (core_.*setter)(on);
    } catch (const Failure& failure) {
        core_.ui().ShowMessage(failure.what(), MessageKind::Error);
    }
}

void MainWindow::FillFormatPicker() {
    formatPicker_->clear();
    // The formats by name; the stored choice stays the format's code.
    for (const TFormatNode& node : core_.formats())
        formatPicker_->addItem(Text(FormatShownName(node)), Text(node.DisplayLine));
    // Items are added in the order of core_.formats(), so a position in the picker is also a
    // position in the core's list. SelectManualFormat relies on the same match.
    formatPicker_->setCurrentIndex(core_.selectedFormat());
}

void MainWindow::SelectManualFormat(int index) {
    try {
        core_.SetManualFormat(index);
    } catch (const Failure& failure) {
        core_.ui().ShowMessage(failure.what(), MessageKind::Error);
    }
}

}  // namespace colvanta
