#include "gui/entry_table.h"

#include "common/size_text.h"
#include "gui/qt_text.h"

#include <QLocale>

#include <QHeaderView>

namespace colvanta {

void SetUpEntryTable(QTableWidget& table, const std::vector<EntryColumn>& columns) {
    table.setColumnCount(static_cast<int>(columns.size()));
    QStringList labels;
    for (const EntryColumn& column : columns) labels << En(column.caption);
    table.setHorizontalHeaderLabels(labels);
    for (int c = 0; c < table.columnCount(); ++c)
        table.setColumnWidth(c, columns[static_cast<std::size_t>(c)].width);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::ExtendedSelection);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.verticalHeader()->hide();
    table.setWordWrap(false);
    table.setTextElideMode(Qt::ElideMiddle);  // long paths keep their start and their name
}

void FillEntryRow(QTableWidget& table, int row, const std::vector<std::string>& texts,
                  bool checked) {
    for (int column = 0; column < static_cast<int>(texts.size()); ++column) {
        auto* item = new QTableWidgetItem(Text(texts[static_cast<std::size_t>(column)]));
        item->setToolTip(item->text());
        if (column == 0) item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        table.setItem(row, column, item);
    }
}

void ShowSize(QTableWidgetItem& item, const std::string& bytes) {
    if (bytes.empty() || bytes.size() > 19 ||
        bytes.find_first_not_of("0123456789") != std::string::npos)
        return;
    const std::uint64_t count = std::stoull(bytes);
    item.setText(Text(SizeText(count)));
    item.setToolTip(Text(FormatTranslated(
        "%s bytes", QLocale().toString(static_cast<qulonglong>(count)).toStdString())));
    item.setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void SelectWholeRow(QTableWidget& table, int row) {
    table.selectionModel()->select(table.model()->index(row, 0),
                                   QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool IsRowSelected(const QTableWidget& table, int row) {
    return table.selectionModel()->isRowSelected(row, QModelIndex());
}

}  // namespace colvanta
