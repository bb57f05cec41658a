/*
 * Decides how a workbook stores one cell. StoreCell tries the readings in a fixed order, date
 * before number, and falls back to text; a blank cell stays Empty whatever its column type.
 */
#include "engine/stored_cell.h"

#include "engine/cell_number.h"
#include "engine/column_scan.h"

namespace colvanta {

StoredCell StoreCell(std::string_view text, ColumnType type, const RegionalSettings& regional) {
    StoredCell cell;
    if (TrimControlAndSpace(text).empty()) return cell;
    cell.kind = StoredCell::Kind::Text;
    if (type == ColumnType::Text || type == ColumnType::Skip) return cell;
    bool shapedLikeADate = false;
    std::optional<CellDate> date;
    if (type == ColumnType::Auto) {
        date = ParseCellDate(text, regional, &shapedLikeADate);
    } else if (type == ColumnType::Date) {
        date = ParseOrderedDate(text, DateOrder::YMD, regional);
    }
    if (date) {
        cell.kind = StoredCell::Kind::Date;
        cell.date = *date;
        return cell;
    }
    // A failed date must not go on to the number parser, which might accept it; it stays the text
    // set above.
    if (shapedLikeADate || type == ColumnType::Date) return cell;
    if (const auto number = ParseCellNumber(text, regional)) {
        cell.kind = StoredCell::Kind::Number;
        cell.number = number->value;
    }
    return cell;
}

}  // namespace colvanta
