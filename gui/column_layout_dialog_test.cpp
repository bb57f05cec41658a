// The column dialog, offscreen: breaks moved by the mouse and the keyboard change the
// table, and a saved layout converts into the cells the table showed.
#include "gui/column_layout_dialog.h"
#include "engine/column_typing.h"
#include "engine/convert_source_file.h"
#include "gui/qt_text.h"
#include "gui/report_text_view.h"
#include "shell/program_process_test_support.h"
#include "testing/recording_ui.h"
#include "testing/temp_folder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace colvanta {
namespace {

using testing::ReadFileBytes;
using testing::TempFolder;
using testing::WriteFileBytes;

// Two pages; detection finds the columns 1, 8, 16.
const char* const kReport =
    "STOCK            Page 1\r\n"
    "Code   Item     Qty\r\n"
    "A1     Apple    12\r\n"
    "\fSTOCK            Page 2\r\n"
    "Code   Item     Qty\r\n"
    "B22    Pear     3\r\n";

// The table's rows as tab-joined texts.
std::vector<std::string> TableRows(const QTableWidget& table) {
    std::vector<std::string> rows;
    for (int r = 0; r < table.rowCount(); ++r) {
        std::string row;
        for (int c = 0; c < table.columnCount(); ++c) {
            const QTableWidgetItem* item = table.item(r, c);
            row += (c ? "\t" : "") + (item ? Bytes(item->text()) : std::string());
        }
        rows.push_back(row);
    }
    return rows;
}

class ColumnLayoutDialogTest : public ::testing::Test {
  protected:
    ColumnLayoutDialogTest() : dialog_(ui_, regional_, folder_ / "home/layouts") {
        WriteFileBytes(folder_ / "ST0126.prn", kReport);
        dialog_.OpenReport(folder_ / "ST0126.prn");
        dialog_.show();
    }
    ReportTextView& text() { return *dialog_.textView(); }
    // A press (and release) at display column boundary `column`, on the ruler or below.
    void Click(std::int64_t column, bool onRuler, bool twice = false) {
        const QPoint at(text().XOfColumn(column) - text().XOfColumn(1) + 1,
                        onRuler ? text().rulerHeight() / 2 : text().rulerHeight() + 4);
        if (twice) {
            QTest::mouseDClick(&text(), Qt::LeftButton, {}, at);
        } else {
            QTest::mouseClick(&text(), Qt::LeftButton, {}, at);
        }
    }
    void Drag(std::int64_t from, std::int64_t to) {
        const int y = text().rulerHeight() + 4;
        const int base = text().XOfColumn(1) - 1;
        QTest::mousePress(&text(), Qt::LeftButton, {}, QPoint(text().XOfColumn(from) - base, y));
        QMouseEvent move(QEvent::MouseMove, QPointF(text().XOfColumn(to) - base, y),
                         QPointF(text().mapToGlobal(QPoint(text().XOfColumn(to) - base, y))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&text(), &move);
        QTest::mouseRelease(&text(), Qt::LeftButton, {}, QPoint(text().XOfColumn(to) - base, y));
    }

    testing::RecordingUi ui_;
    RegionalSettings regional_;
    TempFolder folder_;
    ColumnLayoutDialog dialog_;
};

TEST_F(ColumnLayoutDialogTest, BreaksStartDetectedAndTheMouseAndKeysMoveThem) {
    EXPECT_EQ(text().breaks(), (std::vector<std::int64_t>{8, 17}));
    EXPECT_EQ(TableRows(*dialog_.table())[2], "A1\tApple\t12");
    // A click on the ruler adds a break: "Apple" is cut after "App".
    Click(11, true);
    EXPECT_EQ(text().breaks(), (std::vector<std::int64_t>{8, 11, 17}));
    EXPECT_EQ(TableRows(*dialog_.table())[2], "A1\tApp\tle\t12");
    // Dragged one column right, the same break cuts "Appl|e".
    Drag(11, 12);
    EXPECT_EQ(text().breaks(), (std::vector<std::int64_t>{8, 12, 17}));
    EXPECT_EQ(TableRows(*dialog_.table())[2], "A1\tAppl\te\t12");
    // A double click removes it.
    Click(12, false, true);
    EXPECT_EQ(text().breaks(), (std::vector<std::int64_t>{8, 17}));
    EXPECT_EQ(TableRows(*dialog_.table())[2], "A1\tApple\t12");
    // The keyboard: the selected break (the removed one's neighbour) moves with the
    // arrows, Shift+Tab selects the one before, Delete removes it.
    text().setFocus();
    QTest::keyClick(&text(), Qt::Key_Left);
    EXPECT_EQ(text().breaks(), (std::vector<std::int64_t>{8, 16}));
    EXPECT_EQ(TableRows(*dialog_.table())[2], "A1	Apple	12");
    QTest::keyClick(&text(), Qt::Key_Backtab);
    EXPECT_EQ(text().selectedBreak(), 0);
    QTest::keyClick(&text(), Qt::Key_Delete);
    EXPECT_EQ(text().breaks(), (std::vector<std::int64_t>{16}));
    EXPECT_EQ(TableRows(*dialog_.table())[2], "A1     Apple	12");
}

TEST_F(ColumnLayoutDialogTest, OptionsAndTypesChangeTheTableAtOnce) {
    // Skipped lines leave the top; dropped headings leave the table and are struck
    // through above it.
    dialog_.skipLines()->setValue(1);
    EXPECT_EQ(TableRows(*dialog_.table())[0], "Code\tItem\tQty");
    dialog_.skipLines()->setValue(0);
    dialog_.dropHeadings()->setChecked(true);
    const std::vector<std::string> rows = TableRows(*dialog_.table());
    EXPECT_EQ(rows, (std::vector<std::string>{"STOCK\t\tPage 1", "Code\tItem\tQty", "A1\tApple\t12",
                                              "B22\tPear\t3"}));
    EXPECT_TRUE(dialog_.preview().lines[3].dropped);
    // Types: a text column stores numbers as text; skipped columns are greyed.
    const auto kindOf = [&](int row, int column) {
        return dialog_.table()->item(row, column)->data(Qt::UserRole).toInt();
    };
    EXPECT_EQ(kindOf(2, 2), static_cast<int>(TypedCell::Kind::Number));
    // Set from the column header's menu.
    QHeaderView* header = dialog_.table()->horizontalHeader();
    QTimer::singleShot(50, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        auto* text = menu->findChild<QAction*>("text");
        ASSERT_NE(text, nullptr);
        text->trigger();
        menu->close();
    });
    emit header->customContextMenuRequested(QPoint(header->sectionViewportPosition(2) + 4, 4));
    EXPECT_EQ(dialog_.CurrentLayout().RuleOf(3).type, ColumnType::Text);
    EXPECT_EQ(kindOf(2, 2), static_cast<int>(TypedCell::Kind::Text));
    EXPECT_THAT(Bytes(dialog_.table()->horizontalHeaderItem(2)->text()),
                ::testing::HasSubstr("text"));
    dialog_.SetColumnType(1, {ColumnType::Skip, DateOrder::Regional});
    EXPECT_EQ(dialog_.CurrentLayout().RuleOf(2).type, ColumnType::Skip);
}

TEST_F(ColumnLayoutDialogTest, ASavedLayoutConvertsIntoTheCellsTheTableShowed) {
    Click(11, true);  // a break of the person's own
    dialog_.dropHeadings()->setChecked(true);
    dialog_.SetColumnType(3, {ColumnType::Skip, DateOrder::Regional});
    ASSERT_EQ(dialog_.SaveLayout("stock", "ST*.prn"), "");
    EXPECT_EQ(dialog_.layoutName(), "stock");
    std::vector<std::string> shown;
    for (const std::string& row : TableRows(*dialog_.table())) {
        // The skipped column is greyed in the table and not written.
        shown.push_back(row.substr(0, row.rfind('\t')));
    }
    // The program, run from the command line over the same settings folder, chooses it
    // by its mask and writes exactly those rows.
    const testing::Outcome run =
        testing::RunProgram(folder_.path(), {"--format", "txt", folder_ / "ST0126.prn"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> written;
    const std::string tab = ReadFileBytes(folder_ / "ST0126.txt");
    for (std::size_t at = 0, end; (end = tab.find("\r\n", at)) != std::string::npos; at = end + 2)
        written.push_back(tab.substr(at, end - at));
    EXPECT_EQ(written, shown);
    // Opened again, the dialog takes the saved choices.
    ColumnLayoutDialog again(ui_, regional_, folder_ / "home/layouts");
    again.OpenReport(folder_ / "ST0126.prn");
    EXPECT_EQ(again.layoutName(), "stock");
    EXPECT_EQ(again.textView()->breaks(), text().breaks());
    EXPECT_TRUE(again.dropHeadings()->isChecked());
}

TEST_F(ColumnLayoutDialogTest, AReportThatCannotBeReadSaysWhy) {
    WriteFileBytes(folder_ / "image.prn", std::string(4096, '\x01'));
    dialog_.OpenReport(folder_ / "image.prn");
    const auto* problem = dialog_.findChild<QLabel*>("problem");
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isVisible());
    EXPECT_THAT(Bytes(problem->text()), ::testing::HasSubstr("is not a text report"));
    EXPECT_EQ(dialog_.table()->rowCount(), 0);
}

TEST_F(ColumnLayoutDialogTest, WithoutALayoutTheTableHoldsTheCellsTheConversionWrites) {
    // Titles and two-word headings that a fixed cut at the detected columns would split
    // ("P | age 1", "Be | trag EUR").
    for (const char* name : {"GL-2026-01.prn", "sales.prn", "inventory.prn"}) {
        const std::string report = std::string(COLVANTA_SOURCE_ROOT) + "/examples/" + name;
        dialog_.OpenReport(report);
        ASSERT_EQ(ConvertSourceFile(report, folder_ / "out.txt", "-4158", regional_), "");
        const std::string tab = ReadFileBytes(folder_ / "out.txt");
        std::vector<std::string> written;
        for (std::size_t at = 0, end; (end = tab.find("\r\n", at)) != std::string::npos;
             at = end + 2)
            written.push_back(tab.substr(at, end - at));
        // Each cell as the report writes it, without what it stores (" → 1200").
        std::vector<std::string> shown;
        for (const std::string& row : TableRows(*dialog_.table())) {
            std::string text;
            for (std::size_t at = 0; at <= row.size();) {
                const std::size_t tab = std::min(row.find('\t', at), row.size());
                const std::string cell = row.substr(at, tab - at);
                text += (at ? "\t" : "") + cell.substr(0, cell.find(" \xE2\x86\x92 "));
                at = tab + 1;
            }
            shown.push_back(text);
        }
        written.resize(std::min(written.size(), shown.size()));
        EXPECT_EQ(shown, written) << name;
    }
}

TEST_F(ColumnLayoutDialogTest, TheEncodingChosenReadsTheReportAndIsSaved) {
    WriteFileBytes(folder_ / "dos.prn", "Ort       Betrag\r\nK\x94ln     12\r\n");
    dialog_.OpenReport(folder_ / "dos.prn");
    dialog_.encoding()->setEditText("CP850");
    EXPECT_EQ(TableRows(*dialog_.table())[1].substr(0, 6), "K\xC3\xB6ln\t");
    // A name iconv does not know says so, and the table waits for a good one.
    dialog_.encoding()->setEditText("CP9999");
    const auto* problem = dialog_.findChild<QLabel*>("problem");
    ASSERT_NE(problem, nullptr);
    EXPECT_TRUE(problem->isVisible());
    EXPECT_THAT(Bytes(problem->text()), ::testing::HasSubstr("CP9999"));
    dialog_.encoding()->setEditText("CP850");
    EXPECT_FALSE(problem->isVisible());
    ASSERT_EQ(dialog_.SaveLayout("dos", "dos*.prn"), "");
    EXPECT_THAT(ReadFileBytes(folder_ / "home/layouts/dos.ini"),
                ::testing::HasSubstr("\nEncoding=CP850\n"));
}

TEST_F(ColumnLayoutDialogTest, KeysTheDialogDoesNotShowAreFollowedAndKept) {
    // One space between the code and the name: the automatic detection parts them, the
    // classic one the layout asks for does not.
    WriteFileBytes(folder_ / "codes.prn", "A1 Apple  12\r\nB2 Pear   3\r\nC3 Plum   40\r\n");
    std::filesystem::create_directories(folder_ / "home/layouts");
    WriteFileBytes(folder_ / "home/layouts/codes.ini",
                   "[Layout]\nMask=codes*.prn\nDetection=classic\nPlainNumbers=yes\n");
    dialog_.OpenReport(folder_ / "codes.prn");
    EXPECT_EQ(TableRows(*dialog_.table())[0], "A1 Apple\t12");
    ASSERT_EQ(dialog_.SaveLayout("codes", "codes*.prn"), "");
    const std::string saved = ReadFileBytes(folder_ / "home/layouts/codes.ini");
    EXPECT_THAT(saved, ::testing::HasSubstr("\nDetection=classic\n"));
    EXPECT_THAT(saved, ::testing::HasSubstr("\nPlainNumbers=yes\n"));
    // Without the layout the automatic detection parts the code from the name.
    std::filesystem::remove(folder_ / "home/layouts/codes.ini");
    dialog_.OpenReport(folder_ / "codes.prn");
    EXPECT_EQ(TableRows(*dialog_.table())[0], "A1\tApple\t12");
}

TEST_F(ColumnLayoutDialogTest, NumbersAndDatesShowWhatIsStored) {
    // A misreading shows before converting: the stored value beside the report's text.
    WriteFileBytes(folder_ / "GL.prn",
                   "Datum       Betrag\r\n"
                   "15.01.2026  1.200,00\r\n"
                   "16.01.2026  42,10\r\n"
                   "17.01.2026  7\r\n");
    dialog_.OpenReport(folder_ / "GL.prn");
    const std::vector<std::string> rows = TableRows(*dialog_.table());
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1], "15.01.2026 → 2026-01-15\t1.200,00 → 1200");
    EXPECT_EQ(rows[2], "16.01.2026 → 2026-01-16\t42,10 → 42.1");
    EXPECT_EQ(rows[3], "17.01.2026 → 2026-01-17\t7");
    EXPECT_EQ(Bytes(dialog_.table()->item(1, 1)->toolTip()), "number, #,##0.00");
    EXPECT_EQ(Bytes(dialog_.table()->item(1, 0)->toolTip()), "date, dd.mm.yyyy");
}

}  // namespace
}  // namespace colvanta
