/*
 * Hands DestinationDialog the caption, texts and options for files added one by one, and leaves
 * the controls and the modal run to that base.
 */
#include "gui/set_dest_path_dialog.h"

#include "common/translate.h"

namespace colvanta {

FileDestinationDialog::FileDestinationDialog(UserInterface& ui, const RegionalSettings& regional,
                                             QWidget* parent)
    : DestinationDialog(N_("Set Destination File Path"),
                        {N_("Specified  File  Path:"), /*sameTreeBox=*/false,
                         /*typingSelectsFolder=*/true, /*folderHistory=*/false,
                         /*helpHeight=*/153, DestinationControls::Options::Enabling::LastClick},
                        ui, regional, parent) {
    // WatchDialog passes its own rows here; this dialog has none.
    LayOut(nullptr);
}

}  // namespace colvanta
