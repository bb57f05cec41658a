#pragma once

#include <QIcon>

namespace colvanta {

// The program's icon: a sheet with a ruled table, drawn so that no image file is needed.
QIcon ProgramIcon();

}  // namespace colvanta
