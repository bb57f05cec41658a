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

bool TFormMain::OpenOnDesktop(const QUrl& url) {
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

void TFormMain::SendErrorReport() {
    const QUrl mail = QUrl::fromEncoded(QByteArray::fromStdString(ErrorReportAddress(
        SupportMailbox, Bytes(windowTitle()), OSDescription(), core_.log().ErrorList())));
    if (openUrl(mail)) return;
    core_.ui().ShowMessage(
        FormatTranslated("No e-mail program was found. Please send the conversion errors to "
                         "%s; they are in the log file %s.",
                         std::string(SupportMailbox), core_.log().DailyLogFileName()),
        MessageKind::Plain);
}

void TFormMain::HelpContents() {
    OpenOnDesktop(ResourceFile(core_, "index.htm"));
}

void TFormMain::CommandLineHelp() {
    QUrl page = ResourceFile(core_, "index.htm");
    page.setFragment("Faq");
    OpenOnDesktop(page);
}

void TFormMain::LicenseAgreement() {
    OpenOnDesktop(ResourceFile(core_, "License.txt"));
}

void TFormMain::ProductHomePage() {
    OpenOnDesktop(QUrl(QString::fromUtf8(ProductPageUrl)));
}

void TFormMain::About() {
    core_.ui().ShowMessage(AboutText(AboutHolderText, ProductPageUrl), MessageKind::Plain);
}

}  // namespace colvanta
