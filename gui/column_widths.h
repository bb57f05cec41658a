#pragma once

#include <QObject>
#include <QTimer>

#include <string>
#include <vector>

class QTableWidget;

namespace colvanta {

class SettingsStore;

// "220,180,96": the widths of a list's columns as set.ini keeps them, in the list's order
// of columns. Empty for a text that is no such list.
std::vector<int> ParseColumnWidths(const std::string& text);
std::string ColumnWidthsText(const std::vector<int>& widths);

// Keeps a list's column widths: those stored under `key` at start; otherwise each column
// sized to its content the first time rows are shown (within bounds, so that one long
// path does not push the rest away). Widths the person drags are stored a moment later,
// and at the latest when it ends: its table's view owns it, so the table is still whole.
class ColumnWidthMemory : public QObject {
    Q_OBJECT
  public:
    ColumnWidthMemory(QTableWidget& table, SettingsStore& settings, const char* key);
    ~ColumnWidthMemory() override;

    // Called after each fill of the list.
    void Filled();

  private:
    void Apply(const std::vector<int>& widths);
    void Save();
    // The column shown last, which stretches to the window's edge.
    int Stretched() const;

    QTableWidget& table_;
    SettingsStore& settings_;
    const char* key_;
    bool sized_ = false;
    bool applying_ = false;
    QTimer saveSoon_;
};

}  // namespace colvanta
