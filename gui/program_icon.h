#pragma once

#include <QIcon>

namespace colvanta {

// The program's icon: a sheet with a ruled table, drawn so that no image file is needed.
// With `busyRow` 0 to 2 that row of the table is lit: the frames of the tray animation.
QIcon ProgramIcon(int busyRow = -1);
// The tray's picture after the watches were stopped: the icon greyed.
QIcon StoppedIcon();

}  // namespace colvanta
