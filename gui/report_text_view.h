#pragma once

#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

namespace colvanta {

// A report's lines in a monospace font under a ruler of display columns, with the column
// breaks drawn as vertical lines over them. A click on the ruler adds a break there;
// a break is dragged to move it and double-clicked to remove it. From the keyboard the
// selected break moves with the arrow keys, Tab and Shift+Tab select the next and the
// previous one, Delete removes it and Insert adds one after it. Dropped lines are
// struck through.
class ReportTextView : public QWidget {
    Q_OBJECT
  public:
    explicit ReportTextView(QWidget* parent = nullptr);

    // The lines (UTF-8), and which of them a conversion drops.
    void SetLines(const std::vector<std::string>& lines, const std::vector<bool>& dropped);
    // Display columns (1-based) where columns 2, 3, ... start; rising.
    void SetBreaks(const std::vector<std::int64_t>& breaks);
    const std::vector<std::int64_t>& breaks() const { return breaks_; }
    // The selected break's index, or -1.
    int selectedBreak() const { return selected_; }

    // Where display column `column` (1-based) begins, and the column at x.
    int XOfColumn(std::int64_t column) const;
    std::int64_t ColumnAt(int x) const;
    int rulerHeight() const;

    QSize sizeHint() const override;

  signals:
    // The breaks were changed by the person.
    void breaksChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent* event) override;

  private:
    struct Glyph {
        std::int64_t column;  // 0-based display column where it starts
        QString text;
    };
    // The break drawn nearest to x, within a few pixels; -1 when none.
    int BreakNear(int x) const;
    // Puts a break at `column` (kept rising and unique), selects it; false when refused.
    bool PlaceBreak(std::size_t index, std::int64_t column);
    void AddBreak(std::int64_t column);
    void RemoveSelected();
    void Changed();
    void Measure();

    std::vector<std::vector<Glyph>> lines_;
    std::vector<bool> dropped_;
    std::vector<std::int64_t> breaks_;
    std::int64_t widest_ = 0;  // display columns of the widest line
    int selected_ = -1;
    int dragging_ = -1;
    int charWidth_ = 8;
    int lineHeight_ = 16;
};

}  // namespace colvanta
