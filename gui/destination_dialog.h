#pragma once

#include "common/regional_settings.h"
#include "common/user_interface.h"
#include "gui/destination_controls.h"

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;

namespace colvanta {

// What the destination dialogs share: the destination controls below their own rows, OK
// and Cancel, and an OK that is refused, with one error box per fault, until the input
// holds. Created once; every control keeps its value from one use to the next.
class DestinationDialog : public QDialog {
    Q_OBJECT
  public:
    int ShowModal() { return exec(); }
    std::string GetDestinationRule() const { return controls_->GetDestinationRule(); }
    DestinationControls& controls() const { return *controls_; }

    // The report layout the new or edited entries follow: empty for the one their file
    // name chooses when they convert.
    std::string LayoutName() const;
    void SetLayoutName(const std::string& name);
    QComboBox* layoutBox() const { return layoutBox_; }
    // The names of the saved layouts, asked each time the dialog is shown.
    std::function<std::vector<std::string>()> layoutNames = [] {
        return std::vector<std::string>();
    };
    // Opens the column dialog for the dialog's reports, starting from the layout named;
    // returns the layout then chosen (empty when none). The button is hidden without it.
    std::function<std::string(const std::string& layout)> openColumnLayout;

    void done(int result) override;

  protected:
    void showEvent(QShowEvent* event) override;
    DestinationDialog(const char* title, const DestinationControls::Options& options,
                      UserInterface& ui, const RegionalSettings& regional, QWidget* parent);
    // Lays out `ownRows` (when given), the destination groups and the buttons.
    void LayOut(QWidget* ownRows);
    // The texts of the error boxes OK must show, in order; none when OK is accepted.
    virtual std::vector<std::string> Faults() const = 0;

  private:
    void FillLayouts(const std::string& selected);

    UserInterface& ui_;
    DestinationControls* controls_;
    QComboBox* layoutBox_ = nullptr;
    QPushButton* columnLayoutButton_ = nullptr;
};

}  // namespace colvanta
