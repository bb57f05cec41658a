/*
 * Triggers the main window's help, error report and autorun actions and checks what reaches the
 * desktop, the message boxes and the disk. OpenedUrls catches URLs by scheme, while one test
 * replaces the window's openUrl to play a desktop that cannot open anything. The fixture supplies
 * the window, its core, a home folder and the recorder of messages.
 */
#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "gui/window_test_support.h"
#include "shell/support_report.h"

#include <QAction>
#include <QDesktopServices>
#include <QToolBar>
#include <QUrl>

#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Takes what the window hands to the desktop instead of opening it.
class OpenedUrls : public QObject {
    Q_OBJECT
  public:
    // Qt calls the handler by its name, so Open must remain a slot with exactly this spelling.
    OpenedUrls() {
        for (const char* scheme : {"file", "mailto", "https"})
            QDesktopServices::setUrlHandler(scheme, this, "Open");
    }
    // Handlers are registered for the whole process; leaving them would point later tests at a
    // destroyed object.
    ~OpenedUrls() override {
        for (const char* scheme : {"file", "mailto", "https"})
            QDesktopServices::unsetUrlHandler(scheme);
    }
    std::vector<QUrl> urls;

  public slots:
    void Open(const QUrl& url) { urls.push_back(url); }
};

class HelpActionsTest : public ::testing::Test, public testing::WindowFixture {};

TEST_F(HelpActionsTest, HelpMenuOpensTheShippedFilesAndTheProductPage) {
    OpenedUrls opened;
    for (const char* name :
         {"helpContents", "commandLineHelp", "licenseAgreement", "productHomePage"})
        window->Action(name)->trigger();
    // An ASSERT, since the lines below index the list and would read past its end if a URL were
    // missing.
    ASSERT_EQ(opened.urls.size(), 4u);
    EXPECT_EQ(Bytes(opened.urls[0].toLocalFile()), home / "index.htm");
    EXPECT_EQ(Bytes(opened.urls[1].toLocalFile()), home / "index.htm");
    // Both help entries open the same page; only the fragment tells them apart.
    EXPECT_EQ(Bytes(opened.urls[1].fragment()), "Faq");
    EXPECT_EQ(Bytes(opened.urls[2].toLocalFile()), home / "License.txt");
    EXPECT_EQ(Bytes(opened.urls[3].toString()), ProductPageUrl);

    window->Action("about")->trigger();
    EXPECT_THAT(person.messages, ElementsAre(std::string("Copyright (C) ") + AboutHolderText +
                                             ". All rights reserved.\r\n\r\n" + ProductPageUrl));
}

TEST_F(HelpActionsTest, ReportButtonMailsTheErrorsOfTheRun) {
    OpenedUrls opened;
    core->log().AddErrorLog("Error, first");
    core->log().AddErrorLog("Error, second");
    auto* report = window->manualToolBar()->findChild<QAction*>("reportConversionErrors");
    ASSERT_NE(report, nullptr);
    report->trigger();
    ASSERT_EQ(opened.urls.size(), 1u);
    const std::string address = Bytes(QString::fromLatin1(opened.urls[0].toEncoded()));
    EXPECT_THAT(address, StartsWith(std::string("mailto:") + SupportMailbox + "?Subject="));
    // The checks use the encoded form, where a space is %20, a comma %2C and a line end %0D%0A.
    // Each log line closes with its own line end, the last one too.
    EXPECT_THAT(address, HasSubstr("Colvanta%202.0%20Build130830"));
    EXPECT_THAT(address, HasSubstr("Error%2C%20first%0D%0AError%2C%20second%0D%0A"));
}

TEST_F(HelpActionsTest, WithoutADesktopLauncherThePathOrAddressIsShown) {
    // Returning false reports that nothing could be opened, so each of the three actions must fall
    // back to one message, in the order triggered.
    window->openUrl = [](const QUrl&) { return false; };
    window->Action("helpContents")->trigger();
    window->Action("productHomePage")->trigger();
    window->SendErrorReport();
    ASSERT_EQ(person.messages.size(), 3u);
    EXPECT_THAT(person.messages[0], HasSubstr(home / "index.htm"));
    EXPECT_THAT(person.messages[1], HasSubstr(ProductPageUrl));
    EXPECT_THAT(person.messages[2], HasSubstr(SupportMailbox));
    EXPECT_THAT(person.messages[2], HasSubstr(core->log().DailyLogFileName()));
}

TEST_F(HelpActionsTest, AutorunChoiceWritesAndRemovesTheAutostartEntryAtOnce) {
    const std::string entry = home / "config/autostart/Colvanta.desktop";
    QAction* autorun = window->Action("autoRun");
    // Triggering the checkable action toggles it. The entry and the setting are read back right
    // away, with no separate save in between.
    autorun->trigger();
    ASSERT_TRUE(autorun->isChecked());
    EXPECT_THAT(testing::ReadFileBytes(entry), HasSubstr("Exec=\"/usr/bin/colvanta\"\n"));
    EXPECT_THAT(testing::ReadFileBytes(home / "set.ini"), HasSubstr("Auto Run At Startup=1\n"));
    // The second trigger switches it off: the entry file must be gone, while the setting stays in
    // the file as 0.
    autorun->trigger();
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_THAT(testing::ReadFileBytes(home / "set.ini"), HasSubstr("Auto Run At Startup=0\n"));
}

}  // namespace
}  // namespace colvanta

#include "help_actions_test.moc"
