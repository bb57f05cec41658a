/*
 * Turns a list's column widths into comma-separated text and back, and keeps them in the settings
 * from one run to the next. The constructor applies stored widths; without any, the first Filled
 * call that finds rows fits the columns to their content. A drag starts a short timer whose
 * timeout writes the widths, and the destructor writes what is still waiting. sized_ means that
 * widths were stored, fitted or dragged already; applying_ keeps the class's own resizes from
 * counting as a drag.
 */
#include "gui/column_widths.h"

#include "common/failure.h"
#include "common/whole_number.h"
#include "shell/settings_store.h"

#include <QHeaderView>
#include <QTableWidget>

#include <algorithm>
#include <utility>

namespace colvanta {
namespace {

constexpr int kWidestColumnInCharacters = 40;

}  // namespace

// One bad part voids the whole list: "220,0,96" gives no widths at all, not two. The loop runs
// while start equals the size, so the empty part after a trailing comma is checked too.
std::vector<int> ParseColumnWidths(const std::string& text) {
    std::vector<int> widths;
    std::size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        const std::string part = text.substr(start, end - start);
        const std::optional<int> width = ParseDigits<int>(part);
        // Length is checked besides value, so 99999 is the largest width and "000220" is refused.
        if (!width || part.size() > 5 || *width < 1) return {};
        widths.push_back(*width);
        start = end + 1;
    }
    return widths;
}

std::string ColumnWidthsText(const std::vector<int>& widths) {
    std::string text;
    for (const int width : widths) {
        if (!text.empty()) text += ",";
        text += std::to_string(width);
    }
    return text;
}

ColumnWidthMemory::ColumnWidthMemory(QTableWidget& table, SettingsStore& settings, const char* key)
    : table_(table), settings_(settings), key_(key) {
    table_.horizontalHeader()->setStretchLastSection(true);
    table_.horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    const std::vector<int> stored = ParseColumnWidths(settings_.ReadText(key_, ""));
    if (!stored.empty()) {
        // Apply passes over places beyond columnCount, so the table must have its columns before
        // this object is made.
        Apply(stored);
        sized_ = true;
    }
    // Each resize restarts the single shot, so a long drag ends in one write, half a second after
    // its last step.
    saveSoon_.setSingleShot(true);
    saveSoon_.setInterval(500);
    connect(&saveSoon_, &QTimer::timeout, this, &ColumnWidthMemory::Save);
    connect(table_.horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int) {
                // The last column follows the window; only what the person drags counts.
                if (applying_ || column == Stretched()) return;
                sized_ = true;
                saveSoon_.start();
            });
}

ColumnWidthMemory::~ColumnWidthMemory() {
    if (saveSoon_.isActive()) Save();
}

void ColumnWidthMemory::Apply(const std::vector<int>& widths) {
    const bool was = std::exchange(applying_, true);
    for (int c = 0; c < table_.columnCount() && c < static_cast<int>(widths.size()); ++c) {
        if (c != Stretched()) table_.setColumnWidth(c, widths[static_cast<std::size_t>(c)]);
    }
    applying_ = was;
}

int ColumnWidthMemory::Stretched() const {
    // Looked up by position on screen, since the section shown last need not have the highest
    // column number.
    const QHeaderView* header = table_.horizontalHeader();
    return header->logicalIndex(header->count() - 1);
}

void ColumnWidthMemory::Filled() {
    // An empty table leaves sized_ false, so the fitting waits for the first fill with rows.
    if (sized_ || table_.rowCount() == 0) return;
    sized_ = true;
    const bool was = std::exchange(applying_, true);
    table_.resizeColumnsToContents();
    // With characters 7 pixels wide the bound is 280: a column of 500 shrinks to 280, one of 120
    // stays.
    const int widest = table_.fontMetrics().averageCharWidth() * kWidestColumnInCharacters;
    for (int c = 0; c < table_.columnCount(); ++c) {
        if (c != Stretched()) table_.setColumnWidth(c, std::min(table_.columnWidth(c), widest));
    }
    applying_ = was;
}

void ColumnWidthMemory::Save() {
    saveSoon_.stop();
    std::vector<int> widths;
    // Every column by its place in the list; the stretched one's width is kept too, so
    // that the places stay, but never applied.
    for (int c = 0; c < table_.columnCount(); ++c) widths.push_back(table_.columnWidth(c));
    try {
        settings_.WriteText(key_, ColumnWidthsText(widths));
    } catch (const Failure&) {
        // Widths are a comfort: a settings file that refuses them was said at start-up.
    }
}

}  // namespace colvanta
