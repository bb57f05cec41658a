/*
 * Builds the closing message box from a run's summary, all of it in the constructor: icon,
 * heading, a shortened list of lines and the optional buttons. The full list goes into the details
 * part only when the short one had to leave lines out.
 */
#include "gui/run_summary_box.h"

#include "common/translate.h"
#include "gui/qt_text.h"

#include <QCoreApplication>
#include <QPushButton>

namespace colvanta {

RunSummaryBox::RunSummaryBox(const RunSummary& summary, bool hasOutputFolder, bool hasLogFile,
                             QWidget* parent)
    : QMessageBox(parent) {
    setObjectName("runSummary");
    setWindowTitle(QCoreApplication::applicationName());
    setIcon(summary.complete ? QMessageBox::Information : QMessageBox::Warning);
    setText(Text(summary.heading));
    QStringList shown;
    for (std::size_t i = 0; i < summary.lines.size() && i < kLinesShown; ++i)
        shown << Text(summary.lines[i]);
    // With 15 lines, 12 are shown, the extra line counts 3 more and the details hold all 15; with
    // exactly 12 there is neither.
    if (summary.lines.size() > kLinesShown) {
        shown << Text(FormatTranslated("... and %d more (all of them are in the log)",
                                       static_cast<int>(summary.lines.size() - kLinesShown)));
        QStringList all;
        for (const std::string& line : summary.lines) all << Text(line);
        setDetailedText(all.join('\n'));
    }
    setInformativeText(shown.join('\n'));
    if (hasOutputFolder) openFolder_ = addButton(Tr("Open Output Folder"), QMessageBox::ActionRole);
    if (hasLogFile) openLog_ = addButton(Tr("Open Log"), QMessageBox::ActionRole);
    setDefaultButton(addButton(QMessageBox::Ok));
}

}  // namespace colvanta
