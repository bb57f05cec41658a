#include "gui/set_dest_path_dialog.h"

namespace colvanta {

TFormSetDestPath::TFormSetDestPath(UserInterface& ui, const RegionalSettings& regional,
                                   QWidget* parent)
    : DestinationDialog("Set Destination File Path",
                        {"Specified  File  Path:", /*sameTreeBox=*/false,
                         /*typingSelectsFolder=*/true, /*folderHistory=*/false,
                         /*helpHeight=*/153, /*optionEnablesTree=*/false},
                        ui, regional, parent) {
    LayOut(nullptr);
}

}  // namespace colvanta
