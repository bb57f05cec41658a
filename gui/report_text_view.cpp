/*
 * Draws lines of text under a column ruler and lets breaks between columns be added, moved and
 * removed by mouse or keyboard. XOfColumn and ColumnAt convert between columns and pixels with the
 * character width that Measure takes from the font. The editing methods keep breaks_ strictly
 * ascending and at 2 or more, then call Changed, which repaints and emits breaksChanged. selected_
 * and dragging_ are indexes into breaks_, or -1 for none.
 */
#include "gui/report_text_view.h"

#include "engine/display_columns.h"

#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace colvanta {
namespace {

// How near, in pixels, a press must come to a break to take it.
constexpr int kGrip = 4;

}  // namespace

ReportTextView::ReportTextView(QWidget* parent) : QWidget(parent) {
    setObjectName("reportText");
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    setFocusPolicy(Qt::StrongFocus);
    // Move events must arrive without a pressed button too, so that the cursor can change over a
    // break.
    setMouseTracking(true);
    setAccessibleName(tr("Report text and column breaks"));
    Measure();
}

void ReportTextView::Measure() {
    const QFontMetrics metrics(font());
    // At least 1, because ColumnAt divides by it.
    charWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    lineHeight_ = metrics.lineSpacing();
    updateGeometry();
}

void ReportTextView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) Measure();
    QWidget::changeEvent(event);
}

// Splits each line into glyphs with zero-based display columns. Characters of widths 1, 0, 2, 1
// give columns 0, (joined to the first), 1 and 3, and the line is 4 wide.
void ReportTextView::SetLines(const std::vector<std::string>& lines,
                              const std::vector<bool>& dropped) {
    lines_.clear();
    widest_ = 0;
    DisplayColumns columns;
    for (const std::string& line : lines) {
        std::vector<Glyph> glyphs;
        std::int64_t column = 0;
        const QString text = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
        for (qsizetype i = 0; i < text.size();) {
            // A surrogate pair is one character and must not be split.
            const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            const QString character = text.mid(i, length);
            const std::string bytes = character.toStdString();
            // Each character as wide as the conversion counts it.
            const auto width =
                static_cast<std::int64_t>(columns.Map(bytes, TextEncoding::Utf8).size());
            // A zero-width character at the start of a line has nothing to join, so it gets a
            // glyph and one column of its own.
            if (width == 0 && !glyphs.empty()) {
                glyphs.back().text += character;  // joins the character before it
            } else {
                glyphs.push_back({column, character});
                column += std::max<std::int64_t>(width, 1);
            }
            i += length;
        }
        widest_ = std::max(widest_, column);
        lines_.push_back(std::move(glyphs));
    }
    dropped_ = dropped;
    // paintEvent reads dropped_[r] for each line, so the flags must match the lines in number;
    // lines without a flag count as kept.
    dropped_.resize(lines_.size(), false);
    updateGeometry();
    update();
}

// Expects ascending columns. The selection keeps its index while that exists, else falls to the
// first break: index 3 with two breaks left becomes 0. No signal is emitted, so the caller gets no
// echo of its own change.
void ReportTextView::SetBreaks(const std::vector<std::int64_t>& breaks) {
    breaks_ = breaks;
    if (selected_ >= static_cast<int>(breaks_.size())) selected_ = breaks_.empty() ? -1 : 0;
    update();
}

int ReportTextView::rulerHeight() const {
    return lineHeight_ * 2;
}

// Gives the centre of a one-based column: at 8 pixels a character, column 3 covers 16 to 24 and
// yields 20. Callers subtract half a character to get its left edge.
int ReportTextView::XOfColumn(std::int64_t column) const {
    return charWidth_ / 2 + static_cast<int>(column - 1) * charWidth_;
}

std::int64_t ReportTextView::ColumnAt(int x) const {
    // The boundary nearest to x: column c begins at (c - 1) character widths.
    return std::max<std::int64_t>(1, (x + charWidth_ / 2) / charWidth_ + 1);
}

QSize ReportTextView::sizeHint() const {
    // Room for at least 80 columns, even when the lines are shorter or absent.
    return {XOfColumn(std::max<std::int64_t>(widest_, 80) + 2),
            rulerHeight() + lineHeight_ * static_cast<int>(lines_.size()) + lineHeight_ / 2};
}

void ReportTextView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colours = palette();
    painter.fillRect(rect(), colours.base());
    // The ruler: a tick at each column, its number every ten.
    const int ruler = rulerHeight();
    painter.fillRect(QRect(0, 0, width(), ruler), colours.window());
    painter.setPen(colours.windowText().color());
    const std::int64_t lastColumn = ColumnAt(width()) + 1;
    for (std::int64_t column = 1; column <= lastColumn; ++column) {
        const int x = XOfColumn(column);
        const int tick = column % 10 == 0  ? lineHeight_ / 2
                         : column % 5 == 0 ? lineHeight_ / 3
                                           : lineHeight_ / 6;
        painter.drawLine(x, ruler - tick, x, ruler - 1);
        if (column % 10 == 0) {
            painter.drawText(QRect(x - charWidth_ * 2, 0, charWidth_ * 4, lineHeight_),
                             Qt::AlignCenter, QString::number(column));
        }
    }
    // The lines, each character in its display columns.
    const int top = ruler + lineHeight_ / 4;
    const QFontMetrics metrics(font());
    for (std::size_t r = 0; r < lines_.size(); ++r) {
        const int y = top + lineHeight_ * static_cast<int>(r);
        if (y > height()) break;
        painter.setPen(dropped_[r] ? colours.placeholderText().color() : colours.text().color());
        for (const Glyph& glyph : lines_[r]) {
            // Glyph columns are zero-based, hence the + 1; the text starts at the left edge of its
            // cell.
            painter.drawText(XOfColumn(glyph.column + 1) - charWidth_ / 2, y + metrics.ascent(),
                             glyph.text);
        }
        if (dropped_[r] && !lines_[r].empty()) {
            // The stroke ends at the right edge of the cell where the last glyph begins: column 9
            // at 8 pixels a character gives 80.
            const int end = XOfColumn(lines_[r].back().column + 2) - charWidth_ / 2;
            painter.drawLine(charWidth_ / 2, y + lineHeight_ / 2, end, y + lineHeight_ / 2);
        }
    }
    // The breaks, over ruler and text; the selected one stronger.
    for (std::size_t i = 0; i < breaks_.size(); ++i) {
        const bool selected = static_cast<int>(i) == selected_;
        QPen pen(colours.highlight().color(), selected ? 3 : 1);
        if (selected && !hasFocus()) pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        // A break at column c lies on the left edge of c, between c - 1 and c: column 5 at 8
        // pixels a character is drawn at 32.
        const int x = XOfColumn(breaks_[i]) - charWidth_ / 2;
        painter.drawLine(x, 0, x, height());
    }
}

int ReportTextView::BreakNear(int x) const {
    int best = -1;
    // One more than the grip, so that a distance of exactly kGrip still counts. With equal
    // distances the left break wins.
    int distance = kGrip + 1;
    for (std::size_t i = 0; i < breaks_.size(); ++i) {
        const int d = std::abs(XOfColumn(breaks_[i]) - charWidth_ / 2 - x);
        if (d < distance) {
            distance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Moves a break only strictly between its neighbours, so breaks can neither cross nor merge: with
// 5, 9, 14 the middle one may go to 6 through 13. Column 1 is refused, as no text lies before it.
// On false nothing has changed.
bool ReportTextView::PlaceBreak(std::size_t index, std::int64_t column) {
    if (column < 2) return false;
    if (index > 0 && column <= breaks_[index - 1]) return false;
    if (index + 1 < breaks_.size() && column >= breaks_[index + 1]) return false;
    breaks_[index] = column;
    selected_ = static_cast<int>(index);
    return true;
}

void ReportTextView::AddBreak(std::int64_t column) {
    if (column < 2 || std::find(breaks_.begin(), breaks_.end(), column) != breaks_.end()) return;
    const auto at = std::lower_bound(breaks_.begin(), breaks_.end(), column);
    // The index is taken before the insertion, which invalidates `at`. Adding 7 to 5, 9 selects
    // index 1.
    selected_ = static_cast<int>(at - breaks_.begin());
    breaks_.insert(at, column);
    Changed();
}

void ReportTextView::RemoveSelected() {
    if (selected_ < 0) return;
    breaks_.erase(breaks_.begin() + selected_);
    // The same index now means the following break; after removing the last one, the new last is
    // selected.
    selected_ = breaks_.empty() ? -1 : std::min(selected_, static_cast<int>(breaks_.size()) - 1);
    Changed();
}

void ReportTextView::Changed() {
    update();
    emit breaksChanged();
}

// A break is placed between two columns: a press takes the boundary nearest to it.
void ReportTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int x = event->position().toPoint().x();
    const int near = BreakNear(x);
    // A press near an existing break picks it up anywhere in the view; a new break is made only by
    // pressing in the ruler.
    if (near >= 0) {
        selected_ = dragging_ = near;
        update();
    } else if (event->position().y() < rulerHeight()) {
        AddBreak(ColumnAt(x));
    }
}

void ReportTextView::mouseMoveEvent(QMouseEvent* event) {
    const int x = event->position().toPoint().x();
    setCursor(dragging_ >= 0 || BreakNear(x) >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
    if (dragging_ < 0) return;
    const std::int64_t column = ColumnAt(x);
    // Pixel moves within the same column are skipped, so breaksChanged is emitted only when the
    // break really moves.
    if (column != breaks_[static_cast<std::size_t>(dragging_)] &&
        PlaceBreak(static_cast<std::size_t>(dragging_), column))
        Changed();
}

void ReportTextView::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = -1;
}

void ReportTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    const int near = BreakNear(event->position().toPoint().x());
    if (near < 0) return;
    // The drag ends first, since removal shifts the indexes that dragging_ refers to.
    dragging_ = -1;
    selected_ = near;
    RemoveSelected();
}

bool ReportTextView::focusNextPrevChild(bool next) {
    // Tab walks the breaks first; past the last one it leaves the view.
    const int count = static_cast<int>(breaks_.size());
    // With three breaks and the last selected, Tab gives 3 and leaves the view. With none
    // selected, Tab gives 0 and Shift+Tab gives -2, which leaves at once. Returning true tells Qt
    // that the focus stays here.
    const int to = selected_ + (next ? 1 : -1);
    if (count > 0 && to >= 0 && to < count) {
        selected_ = to;
        update();
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void ReportTextView::keyPressEvent(QKeyEvent* event) {
    // Meaningless while selected_ is -1, so each use below checks selected_ first.
    const auto index = static_cast<std::size_t>(selected_);
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (selected_ >= 0 &&
                PlaceBreak(index, breaks_[index] + (event->key() == Qt::Key_Left ? -1 : 1)))
                Changed();
            return;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
            RemoveSelected();
            return;
        case Qt::Key_Insert:
            // The new break goes one column right of the selected one, or to 2, the lowest
            // allowed; AddBreak ignores a column already taken.
            AddBreak(selected_ >= 0 ? breaks_[index] + 1 : 2);
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

}  // namespace colvanta
