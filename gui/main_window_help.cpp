// The Help menu and the error report: each hands an address or a file to the desktop.
#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "shell/support_report.h"

#include <QUrl>

namespace colvanta {
namespace {

QUrl ResourceFile(const ApplicationCore& core, const char* name) {
    return QUrl::fromLocalFile(Text(core.paths().resourceFolder + name));
}

}  // namespace

bool MainWindow::OpenOnDesktop(const QUrl& url) {
    if (openUrl(url)) return true;
    // A desktop without a launcher (a bare window manager, a remote session): the
    // person can still go there.
    const QString where = url.isLocalFile() ? url.toLocalFile() : url.toString();
    core_.ui().ShowMessage(
        FormatTranslated("No program was found to open it. You can open it yourself:\n%s",
                         Bytes(where)),
        MessageKind::Plain);
    return false;
}

void MainWindow::SendErrorReport() {
    const QUrl mail = QUrl::fromEncoded(QByteArray::fromStdString(ErrorReportAddress(
        SupportMailbox, Bytes(windowTitle()), OSDescription(), core_.log().ErrorList())));
    if (openUrl(mail)) return;
    core_.ui().ShowMessage(
        FormatTranslated("No e-mail program was found. Please send the conversion errors to "
                         "%s; they are in the log file %s.",
                         std::string(SupportMailbox), core_.log().DailyLogFileName()),
        MessageKind::Plain);
}

void MainWindow::HelpContents() {
    OpenOnDesktop(ResourceFile(core_, "index.htm"));
}

void MainWindow::CommandLineHelp() {
    QUrl page = ResourceFile(core_, "index.htm");
    page.setFragment("Faq");
    OpenOnDesktop(page);
}

void MainWindow::LicenseAgreement() {
    OpenOnDesktop(ResourceFile(core_, "License.txt"));
}

void MainWindow::ProductHomePage() {
    OpenOnDesktop(QUrl(QString::fromUtf8(ProductPageUrl)));
}

void MainWindow::About() {
    core_.ui().ShowMessage(AboutText(AboutHolderText, ProductPageUrl), MessageKind::Plain);
}

}  // namespace colvanta
