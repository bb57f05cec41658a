#pragma once

#include "gui/destination_dialog.h"

namespace colvanta {

// "Set Destination File Path": where files added one by one are converted to. Traced as
// TFormSetDestPath.
class FileDestinationDialog : public DestinationDialog {
    Q_OBJECT
  public:
    FileDestinationDialog(UserInterface& ui, const RegionalSettings& regional, QWidget* parent);

  protected:
    std::vector<std::string> Faults() const override {
        return CheckDestinationDialog(controls().Choice());
    }
};

}  // namespace colvanta
