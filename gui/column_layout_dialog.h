#pragma once

#include "common/regional_settings.h"
#include "common/user_interface.h"
#include "engine/report_layout.h"
#include "engine/report_preview.h"

#include <QDialog>

#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;

namespace colvanta {

class ReportTextView;

// "Column Layout": a report as Colvanta will cut it. Above, its first lines under a
// ruler with the column breaks, which the mouse and the keyboard move; below, the
// table those breaks make, each cell as it will be stored; beside them, the layout's
// other choices. Every change shows at once, computed by the conversion's own code.
// "Save as Layout…" writes the layout file that the conversion then follows.
class ColumnLayoutDialog : public QDialog {
    Q_OBJECT
  public:
    ColumnLayoutDialog(UserInterface& ui, const RegionalSettings& regional,
                       std::string layoutsFolder, QWidget* parent = nullptr);

    // How a conversion finds the columns of a report without breaks (the setting).
    void SetDetection(ColumnDetection detection) { detection_ = detection; }
    // Shows `report` cut by the layout named `layoutName`, else by the layout whose mask
    // picks it, else by the detected columns. A report that cannot be read shows why.
    void OpenReport(const std::string& report, const std::string& layoutName = {});
    // Takes a saved layout's choices (its breaks too, when it has them).
    void OpenLayout(const std::string& name);
    // Writes the layout as `name` for the reports matching `masks` (";" between);
    // the error text, empty when it was written.
    std::string SaveLayout(const std::string& name, const std::string& masks);

    // The layout as the dialog's choices make it now: without breaks while the drawn ones
    // are the detected columns', which the conversion finds by itself.
    ReportLayout CurrentLayout() const;
    // The name of the layout last opened or saved; empty when none.
    const std::string& layoutName() const { return layoutName_; }
    const ReportPreview& preview() const { return preview_; }
    ReportTextView* textView() const { return text_; }
    QTableWidget* table() const { return table_; }
    QSpinBox* skipLines() const { return skipLines_; }
    QCheckBox* dropHeadings() const { return dropHeadings_; }
    QComboBox* encoding() const { return encoding_; }
    // The menu of a table column's header: its type.
    void SetColumnType(std::size_t column, ColumnRule rule);

  private:
    void ChooseReport();
    void ChooseLayout();
    void AskAndSave();
    // Shows the preview of the current choices.
    void Refresh();
    void FillTable(const ReportPreview& all);
    void ShowHeaderMenu(const QPoint& at);
    void TakeLayout(const ReportLayout& layout);

    UserInterface& ui_;
    const RegionalSettings& regional_;
    // How a conversion finds the columns of a report without breaks.
    ColumnDetection detection_ = ColumnDetection::Auto;
    // The layout taken, for the keys the dialog does not show (Detection, PlainNumbers).
    ReportLayout kept_;
    std::string layoutsFolder_;
    std::string report_;
    std::string layoutName_;
    std::vector<std::string> masks_;
    std::map<std::size_t, ColumnRule> columns_;
    ReportPreview preview_;
    bool filling_ = false;
    bool breaksDetected_ = true;  // the drawn breaks are detection's, not the person's

    QLabel* reportLabel_;
    QLabel* problem_;
    ReportTextView* text_;
    QTableWidget* table_;
    QSpinBox* skipLines_;
    QCheckBox* dropHeadings_;
    QCheckBox* formFeeds_;
    QComboBox* encoding_;  // a code page iconv knows; empty: as the report's bytes tell
    QLineEdit* decimal_;
    QLineEdit* thousands_;
    QLineEdit* currency_;
    QCheckBox* accounting_;
};

}  // namespace colvanta
