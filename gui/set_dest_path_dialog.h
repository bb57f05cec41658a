#pragma once

#include "common/regional_settings.h"
#include "common/user_interface.h"
#include "gui/destination_controls.h"

#include <QDialog>

namespace colvanta {

// "Set Destination File Path": where files added one by one are converted to. Created
// once; every control keeps its value from one use to the next.
class TFormSetDestPath : public QDialog {
    Q_OBJECT
  public:
    TFormSetDestPath(UserInterface& ui, const RegionalSettings& regional, QWidget* parent);

    int ShowModal() { return exec(); }
    std::string GetDestinationRule() const { return controls_->GetDestinationRule(); }
    DestinationControls& controls() const { return *controls_; }

    // OK is refused, with its error box, while the rule is empty.
    void done(int result) override;

  private:
    UserInterface& ui_;
    DestinationControls* controls_;
};

}  // namespace colvanta
