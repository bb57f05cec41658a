// The Help menu and the error report: each hands an address or a file to the desktop.
#include "gui/main_window.h"
#include "gui/qt_text.h"
#include "shell/support_report.h"

#include <QDesktopServices>
#include <QUrl>

namespace colvanta {
namespace {

QUrl ResourceFile(const ApplicationCore& core, const char* name) {
    return QUrl::fromLocalFile(Text(core.paths().resourceFolder + name));
}

}  // namespace

void TFormMain::SendErrorReport() {
    QDesktopServices::openUrl(QUrl::fromEncoded(QByteArray::fromStdString(ErrorReportAddress(
        SupportMailbox, Bytes(windowTitle()), OSDescription(), core_.log().ErrorList()))));
}

void TFormMain::HelpContents() {
    QDesktopServices::openUrl(ResourceFile(core_, "index.htm"));
}

void TFormMain::CommandLineHelp() {
    QUrl page = ResourceFile(core_, "index.htm");
    page.setFragment("Faq");
    QDesktopServices::openUrl(page);
}

void TFormMain::LicenseAgreement() {
    QDesktopServices::openUrl(ResourceFile(core_, "License.txt"));
}

void TFormMain::ProductHomePage() {
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(ProductPageUrl)));
}

void TFormMain::About() {
    core_.ui().ShowMessage(AboutText(AboutHolderText, ProductPageUrl), MessageKind::Plain);
}

}  // namespace colvanta
