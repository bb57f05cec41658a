/*
 * Starts windows on folders of translations and compares what they show, log and store with fixed
 * expected strings, then checks the catalogue sources themselves. LanguageItems reads the language
 * menu for the window tests; MessageIds reduces a template or catalogue to a set of decoded texts,
 * so that window, template and catalogues can be compared by lookup. The tests that expect
 * translated text load it from the build folder, so the catalogues must be built first. The last
 * test reads the source tree and runs the extraction script and msgfmt.
 */
#include "common/version.h"
#include "gui/main_window.h"
#include "gui/manual_list_view.h"
#include "gui/qt_text.h"
#include "gui/select_folder_dialog.h"
#include "gui/set_dest_path_dialog.h"
#include "gui/set_watch_dialog.h"
#include "gui/widget_translator.h"
#include "gui/window_test_support.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::HasSubstr;
using testing::ReadFileBytes;
using ::testing::UnorderedElementsAre;
using testing::WriteFileBytes;

// The macro must expand to a string literal, since the slash is joined to it at compile time. The
// slash belongs to the value: the fixture is given its resource folder with one at the end.
const std::string kBuild = COLVANTA_BINARY_DIR "/";

// Gives the texts as displayed, in menu order, so the names depend on the language in use; callers
// that look for English names read them before switching.
std::vector<std::string> LanguageItems(const MainWindow& window) {
    std::vector<std::string> items;
    for (QAction* item : window.languageMenu()->actions()) items.push_back(Bytes(item->text()));
    return items;
}

TEST(LanguageMenu, OneItemPerKnownLanguageFolderAndEnglishFirst) {
    testing::TempFolder resources;
    for (const char* folder : {"locale/de", "locale/fr", "locale/en"})
        std::filesystem::create_directories(resources / folder);
    // Neither file may become an item: one has no language's name, the other has a language code
    // but is a file with an extension. Three folders therefore give exactly three items.
    WriteFileBytes(resources / "locale/notes", "not a language");
    WriteFileBytes(resources / "locale/it.txt", "has an extension");
    testing::WindowFixture fixture("", true, resources.path() + "/");
    const std::vector<std::string> items = LanguageItems(*fixture.window);
    // Stops here on a wrong count, because the next lines index the first item and step past it.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], "English");
    EXPECT_THAT(std::vector<std::string>(items.begin() + 1, items.end()),
                UnorderedElementsAre("German", "French"));
    EXPECT_TRUE(fixture.window->languageMenu()->menuAction()->isVisible());

    // With English alone there is nothing to choose: the item still exists, but the menu that
    // holds it is hidden.
    testing::TempFolder englishOnly;
    std::filesystem::create_directories(englishOnly / "locale/en");
    testing::WindowFixture alone("", true, englishOnly.path() + "/");
    EXPECT_EQ(LanguageItems(*alone.window).size(), 1u);
    EXPECT_FALSE(alone.window->languageMenu()->menuAction()->isVisible());
}

// The window, a dialog and a logged message in each shipped language.
TEST(InterfaceLanguage, SwitchingTranslatesTheWindowTheDialogsAndTheLog) {
    // shownRule and samePath hold the same words in both cases but are read from different places,
    // the list's cell and the dialog's button, so each proves its own translation.
    struct Case {
        const char* code;
        const char* itemName;  // the language's item, named in English at start
        const char* fileMenu;
        const char* manualTab;
        const char* addFiles;
        const char* sourceColumn;
        const char* shownRule;
        const char* dialogTitle;
        const char* samePath;
        const char* logged;
        const char* finalMessage;
        const char* firstFormat;
    };
    const Case cases[] = {
        {"de", "German", "&Datei", "Manuelle Umwandlung", "Dateien hinzufügen", "Quelldatei",
         "Gleicher Dateipfad", "Zielpfad festlegen", "Gleicher Dateipfad",
         "ist leer: er enthält keinen Text zum Umwandeln",
         "0 Dateien umgewandelt, 1 fehlgeschlagen.", "Excel-Arbeitsmappe (.xls)"},
        {"zh_CN", "Chinese (China)", "文件(&F)", "手动转换", "添加文件", "源文件", "相同文件路径",
         "设置目标文件路径", "相同文件路径", "为空：其中没有可转换的文本",
         "已转换 0 个文件，1 个失败。", "Excel 工作簿 (.xls)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // A new fixture for each language, so the second case starts with an empty list and in
        // English, where itemName can be found.
        testing::WindowFixture fixture("", true, kBuild);
        MainWindow& window = *fixture.window;
        // An empty file cannot be converted, which gives the run below a known error line and a
        // summary of 0 converted and 1 failed.
        WriteFileBytes(fixture.home / "empty.prn", "");
        ASSERT_TRUE(AddListEntry(fixture.core->list(), true, fixture.home / "empty.prn",
                                 "Same File Path", "", "", false, fixture.person,
                                 fixture.core->regional()));
        // The entry went straight into the core's list, so the table has no row to read until it
        // is filled again.
        window.RefreshManualList();
        const std::vector<std::string> items = LanguageItems(window);
        ASSERT_THAT(items, ::testing::Contains(c.itemName));

        window.SetLanguage(c.code);
        EXPECT_EQ(Bytes(window.windowTitle()), kProductVersionText);
        EXPECT_EQ(Bytes(window.menuBar()->actions()[0]->text()), c.fileMenu);
        EXPECT_EQ(Bytes(window.tabs()->tabText(0)), c.manualTab);
        EXPECT_EQ(Bytes(window.manualToolBar()->actions()[0]->text()), c.addFiles);
        EXPECT_EQ(Bytes(window.manualList()->horizontalHeaderItem(0)->text()), c.sourceColumn);
        // The stored rule keeps its English marker; only its display changes.
        EXPECT_EQ(Bytes(window.manualList()->item(0, 1)->text()), c.shownRule);
        EXPECT_EQ(fixture.core->list().entries[0].Rule, "Same File Path");
        // The line break is part of the match, so a longer code that merely begins with this one
        // does not pass.
        EXPECT_THAT(ReadFileBytes(fixture.home / "set.ini"),
                    HasSubstr(std::string("Language=") + c.code + "\n"));

        FileDestinationDialog& dialog = window.destinationDialog();
        dialog.show();  // a dialog takes the language when it is shown
        EXPECT_EQ(Bytes(dialog.windowTitle()), c.dialogTitle);
        EXPECT_EQ(Bytes(dialog.controls().sameFilePath()->text()), c.samePath);
        dialog.hide();

        EXPECT_EQ(Bytes(window.formatPicker()->itemText(0)), c.firstFormat);
        // Must exist before the trigger: the run has ended when trigger() returns, and its heading
        // is compared right after.
        testing::RunSummaryReader summary;
        window.Action("convert")->trigger();
        EXPECT_THAT(Bytes(window.manualLog()->toPlainText()), HasSubstr(c.logged));
        EXPECT_EQ(summary.heading, c.finalMessage);

        {
            // The next start comes up in the chosen language, its item checked.
            testing::RecordingUi person;
            // A second core on the same paths knows the choice only from what the first one saved.
            ApplicationCore again(fixture.core->paths(), RegionalSettings{}, person, {});
            again.Startup();
            MainWindow restarted(again);
            EXPECT_EQ(Bytes(restarted.tabs()->tabText(0)), c.manualTab);
            bool checked = false;
            // Compared by the code in the item's data, since its text is itself translated.
            for (QAction* item : restarted.languageMenu()->actions())
                checked =
                    checked || (item->isChecked() && Bytes(item->data().toString()) == c.code);
            EXPECT_TRUE(checked);
            again.Shutdown();
        }
        window.SetLanguage("en");  // and back
        EXPECT_EQ(Bytes(window.tabs()->tabText(0)), "Manual Conversion");
        EXPECT_EQ(Bytes(window.manualList()->item(0, 1)->text()), "Same File Path");
    }
}

// The msgids of a catalogue or template file.
std::set<std::string> MessageIds(const std::string& path) {
    std::set<std::string> ids;
    const std::string text = ReadFileBytes(path);
    // Takes one or more quoted pieces, each possibly on its own line, with msgstr directly after
    // the last. An escaped quote does not end a piece.
    const std::regex entry(R"re(msgid ((?:"(?:[^"\\]|\\.)*"\n?)+)msgstr)re");
    // The raw string needs its own delimiter, because the pattern contains a parenthesis followed
    // by a quote, which would end a plain one.
    const std::regex part(R"re("((?:[^"\\]|\\.)*)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), entry);
         it != std::sregex_iterator(); ++it) {
        // A named copy, because the inner iterators point into it for as long as they run.
        const std::string quoted = (*it)[1];
        std::string id;
        for (auto p = std::sregex_iterator(quoted.begin(), quoted.end(), part);
             p != std::sregex_iterator(); ++p)
            id += (*p)[1];
        // Undo the escapes the catalogue format adds.
        std::string plain;
        // One pass from left to right, consuming the character after each backslash. An escaped
        // backslash followed by n thus gives a backslash and an n; replacing the escapes one kind
        // after another could turn it into a line break.
        for (std::size_t i = 0; i < id.size(); ++i) {
            if (id[i] == '\\' && i + 1 < id.size()) {
                const char next = id[++i];
                plain += next == 'n' ? '\n' : next == 't' ? '\t' : next;
            } else {
                plain += id[i];
            }
        }
        // The empty msgid is the catalogue's header, not a text to translate.
        if (!plain.empty()) ids.insert(plain);
    }
    return ids;
}

// A window started in German shows both tool bars whole, with no overflow menu.
TEST(InterfaceLanguage, TheGermanToolBarsFitTheWindowAtItsFirstSize) {
    // No window from the fixture: the language has to be set on the core before the window is
    // built, as at a real start.
    testing::WindowFixture fixture("", false, kBuild);
    fixture.core->SetLanguage("de");
    MainWindow window(*fixture.core);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (QToolBar* bar : {window.manualToolBar(), window.watchToolBar()}) {
        // A bar is laid out at its real width only while its tab page is shown, and the pending
        // events have to run first.
        window.tabs()->setCurrentWidget(bar->parentWidget());
        QCoreApplication::processEvents();
        EXPECT_GE(bar->width(), bar->sizeHint().width());
        // This is the name Qt itself gives the overflow button. A missing button passes, so the
        // width check above stands on its own.
        const auto* overflow = bar->findChild<QToolButton*>("qt_toolbar_ext_button");
        EXPECT_TRUE(overflow == nullptr || !overflow->isVisible());
        for (QAction* action : bar->actions())
            EXPECT_TRUE(action->isSeparator() || !action->icon().isNull()) << Bytes(action->text());
    }
    // Proves that the bars were measured with German texts; English ones would say nothing about
    // the fit.
    EXPECT_EQ(Bytes(window.manualToolBar()->actions()[0]->text()), "Dateien hinzufügen");
}

TEST(Catalogues, EveryShownTextIsInTheTemplateAndTheTemplateIsCurrent) {
    const std::string source = COLVANTA_SOURCE_ROOT;
    const std::set<std::string> template_ = MessageIds(source + "/po/colvanta.pot");
    testing::WindowFixture fixture("", true, kBuild);
    std::vector<QWidget*> windows = {fixture.window.get(), &fixture.window->destinationDialog(),
                                     &fixture.window->folderDialog(),
                                     &fixture.window->watchDialog()};
    for (QWidget* window : windows) {
        for (const std::string& text : EnglishTextsOf(*window))
            EXPECT_TRUE(template_.count(text)) << "not in po/colvanta.pot: " << text;
    }
    for (const std::string& line : DestinationPatternHelp()) {
        // Blank lines have no entry, as MessageIds drops the empty text, so looking one up would
        // fail.
        if (!line.empty()) {
            EXPECT_TRUE(template_.count(line)) << line;
        }
    }

    // The committed template is what the sources give now.
    testing::TempFolder out;
    int status = 0;
    testing::RunCommand("'" + source + "/po/extract-template.sh' '" + (out / "now.pot") + "'",
                        &status);
    ASSERT_EQ(status, 0);
    // Compared byte for byte, so order and comments count too, not just the set of texts.
    EXPECT_EQ(ReadFileBytes(out / "now.pot"), ReadFileBytes(source + "/po/colvanta.pot"))
        << "run: cmake --build build --target pot";

    // Both shipped catalogues translate every text of it.
    for (const char* language : {"de", "zh_CN"}) {
        const std::string catalogue = source + "/po/" + language + ".po";
        // Equality fails both ways: on a text the catalogue lacks and on one the template no
        // longer has.
        EXPECT_EQ(MessageIds(catalogue), template_) << language;
        // msgfmt prints its statistics to the error stream, hence the redirection; the compiled
        // catalogue itself is thrown away.
        const std::string statistics = testing::RunCommand(
            "msgfmt --check --statistics -o /dev/null '" + catalogue + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << statistics;
        // msgfmt mentions untranslated and fuzzy entries only when there are some, so the absence
        // of the word means none.
        EXPECT_THAT(statistics, ::testing::Not(HasSubstr("untranslated"))) << language;
        EXPECT_THAT(statistics, ::testing::Not(HasSubstr("fuzzy"))) << language;
    }
}

}  // namespace
}  // namespace colvanta
