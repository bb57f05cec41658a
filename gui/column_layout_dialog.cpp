/*
 * Lets a person build a column layout for one report by changing controls and watching the
 * report's first lines being cut and typed by them. TakeLayout spreads a layout over the widgets
 * and a few members, CurrentLayout gathers it back, and Refresh previews the result and hands it
 * to the text view and the table. What no widget shows is held beside them: the masks, the column
 * rules keyed from 1, the layout last taken, and whether the breaks are detected or the person's
 * own. A report must be set before a refresh does anything, and one flag silences refreshes while
 * the widgets are being filled.
 */
#include "gui/column_layout_dialog.h"

#include "batch/report_layouts.h"
#include "common/failure.h"
#include "common/path_helpers.h"
#include "engine/column_typing.h"
#include "gui/qt_text.h"
#include "gui/report_text_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cctype>
#include <tuple>

namespace colvanta {
namespace {

// The lines the dialog shows: enough to see a few pages, read at once.
constexpr std::size_t kShownLines = 500;

// A mask for reports named like `report`: its name up to the first digit, "*", and its
// extension ("GL0126.prn" gives "GL*.prn").
std::string MaskFor(const std::string& report) {
    // Without a dot rfind gives npos, so the stem is the whole name: "REPORT" becomes "REPORT*". A
    // name that begins with a digit keeps nothing of its stem: "0126.prn" becomes "*.prn".
    const std::string name = ExtractFileName(report);
    const std::size_t dot = name.rfind('.');
    const std::string stem = name.substr(0, dot);
    const std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    std::size_t digit = 0;
    while (digit < stem.size() && !std::isdigit(static_cast<unsigned char>(stem[digit]))) ++digit;
    return stem.substr(0, digit) + "*" + extension;
}

// A layout name from a mask: its letters before the first wildcard.
std::string NameFor(const std::string& mask) {
    // Cutting at the first wildcard or dot also copes with several joined masks:
    // "GL_*.prn;AP*.prn" leaves "GL_", and the loop below trims that to "GL". A mask such as
    // "*.prn" leaves nothing and falls back to "layout".
    std::string name = mask.substr(0, mask.find_first_of("*?."));
    while (!name.empty() && (name.back() == '_' || name.back() == '-' || name.back() == ' '))
        name.pop_back();
    return name.empty() ? std::string("layout") : name;
}

// A kind without a caption gives an empty string, which as a tooltip shows nothing.
QString KindText(TypedCell::Kind kind) {
    switch (kind) {
        case TypedCell::Kind::Number:
            return Tr("number");
        case TypedCell::Kind::Date:
            return Tr("date");
        case TypedCell::Kind::Text:
            return Tr("text");
        default:
            return {};
    }
}

// The order is spelled out only for a date column with a fixed one, so that the header tells it
// apart from a date column in the regional order.
QString TypeText(const ColumnRule& rule) {
    if (rule.type != ColumnType::Date || rule.dateOrder == DateOrder::Regional)
        return Tr(ColumnTypeWord(rule.type));
    return Tr("date") + " " + Text(DateOrderWord(rule.dateOrder));
}

}  // namespace

// Builds the widgets and connects them; no preview is made yet, because Refresh returns while
// there is no report. Widgets created here belong to Qt's parent tree and are deleted with the
// dialog.
ColumnLayoutDialog::ColumnLayoutDialog(UserInterface& ui, const RegionalSettings& regional,
                                       std::string layoutsFolder, QWidget* parent)
    : QDialog(parent), ui_(ui), regional_(regional), layoutsFolder_(std::move(layoutsFolder)) {
    setObjectName("columnLayoutDialog");
    setWindowTitle(Tr("Column Layout"));
    setSizeGripEnabled(true);

    reportLabel_ = new QLabel(this);
    reportLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* chooseReport = new QPushButton(Tr("Choose &Report") + QStringLiteral("…"), this);
    chooseReport->setObjectName("chooseReport");
    connect(chooseReport, &QPushButton::clicked, this, &ColumnLayoutDialog::ChooseReport);
    auto* reportRow = new QHBoxLayout;
    reportRow->addWidget(reportLabel_, 1);
    reportRow->addWidget(chooseReport);

    // Stays hidden, taking no room in the layout, until a failure has to be shown.
    problem_ = new QLabel(this);
    problem_->setObjectName("problem");
    problem_->setWordWrap(true);
    problem_->hide();

    text_ = new ReportTextView(this);
    auto* textScroll = new QScrollArea(this);
    // The scroll area takes ownership of the view. Being resizable, it stretches a short report's
    // view over the whole visible area.
    textScroll->setWidget(text_);
    textScroll->setWidgetResizable(true);
    textScroll->setFocusPolicy(Qt::NoFocus);
    // The person's own breaks cut the lines from then on.
    connect(text_, &ReportTextView::breaksChanged, this, [this] {
        // Cleared before the refresh: while the flag is set, CurrentLayout leaves the breaks out
        // and Refresh draws the detected ones over those just placed.
        breaksDetected_ = false;
        Refresh();
    });

    table_ = new QTableWidget(this);
    table_->setObjectName("cells");
    // The cells are output only; each refresh rebuilds them from the preview, so an edit would
    // have nowhere to go.
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // With this policy the header emits the signal that ShowHeaderMenu is connected to, instead of
    // handling the right click itself.
    table_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->horizontalHeader()->setToolTip(Tr("Right-click a column's header to set its type"));
    connect(table_->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            &ColumnLayoutDialog::ShowHeaderMenu);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(textScroll);
    splitter->addWidget(table_);
    // The text and the table share the height: both are read side by side.
    textScroll->setMinimumHeight(fontMetrics().lineSpacing() * 12);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().lineSpacing() + 6);

    // The layout's other choices, beside the two views.
    skipLines_ = new QSpinBox(this);
    skipLines_->setObjectName("skipLines");
    // The spin box holds its value to this range, so CurrentLayout never yields a negative count.
    skipLines_->setRange(0, 100000);
    dropHeadings_ = new QCheckBox(Tr("Drop repeated page &headings"), this);
    dropHeadings_->setObjectName("dropHeadings");
    formFeeds_ = new QCheckBox(Tr("&Form feeds start pages"), this);
    formFeeds_->setObjectName("formFeeds");
    formFeeds_->setChecked(true);
    // Code pages of the systems that print such reports; any other name iconv knows may
    // be typed.
    encoding_ = new QComboBox(this);
    encoding_->setObjectName("encoding");
    encoding_->setEditable(true);
    // The empty first entry stands for automatic: it shows the placeholder, and CurrentLayout
    // returns an empty encoding for it.
    encoding_->addItem(QString());
    for (const char* name : {"CP437", "CP850", "CP852", "CP1250", "CP1252", "ISO-8859-1",
                             "ISO-8859-15", "KOI8-R", "SHIFT_JIS", "GBK", "BIG5", "EUC-KR"})
        encoding_->addItem(QString::fromLatin1(name));
    encoding_->lineEdit()->setPlaceholderText(Tr("automatic"));
    decimal_ = new QLineEdit(this);
    decimal_->setObjectName("decimal");
    thousands_ = new QLineEdit(this);
    thousands_->setObjectName("thousands");
    currency_ = new QLineEdit(this);
    currency_->setObjectName("currency");
    // The limit counts UTF-16 units, not bytes: eight euro signs fit, although they take 24 bytes
    // in UTF-8.
    for (QLineEdit* edit : {decimal_, thousands_, currency_}) edit->setMaxLength(8);
    // The placeholders show the regional values. They are not text of the field, so a field left
    // alone reads as empty and sets nothing in the layout.
    decimal_->setPlaceholderText(Text(regional.decimalSeparator));
    thousands_->setPlaceholderText(Text(regional.thousandsSeparator));
    currency_->setPlaceholderText(Text(regional.currencySymbol));
    accounting_ = new QCheckBox(Tr("&Accounting negatives: (1.50) and 1.50-"), this);
    accounting_->setObjectName("accounting");

    auto* lines = new QGroupBox(Tr("Lines"), this);
    auto* linesForm = new QFormLayout(lines);
    linesForm->addRow(Tr("&Skip lines at the top:"), skipLines_);
    linesForm->addRow(dropHeadings_);
    linesForm->addRow(formFeeds_);
    linesForm->addRow(Tr("&Encoding:"), encoding_);
    auto* numbers = new QGroupBox(Tr("Numbers"), this);
    auto* numbersForm = new QFormLayout(numbers);
    numbersForm->addRow(Tr("&Decimal separator:"), decimal_);
    numbersForm->addRow(Tr("&Thousands separator:"), thousands_);
    numbersForm->addRow(Tr("&Currency symbol:"), currency_);
    numbersForm->addRow(accounting_);
    auto* options = new QVBoxLayout;
    options->addWidget(lines);
    options->addWidget(numbers);
    options->addStretch(1);
    // Connected after the initial values are set. Refresh takes no arguments, so Qt drops the new
    // value each signal carries; the controls are read again in CurrentLayout instead.
    for (QSpinBox* box : {skipLines_})
        connect(box, &QSpinBox::valueChanged, this, &ColumnLayoutDialog::Refresh);
    for (QCheckBox* box : {dropHeadings_, formFeeds_, accounting_})
        connect(box, &QCheckBox::toggled, this, &ColumnLayoutDialog::Refresh);
    for (QLineEdit* edit : {decimal_, thousands_, currency_})
        connect(edit, &QLineEdit::textChanged, this, &ColumnLayoutDialog::Refresh);
    connect(encoding_, &QComboBox::editTextChanged, this, &ColumnLayoutDialog::Refresh);

    // Close has the reject role and ends the dialog through rejected; the two action buttons added
    // below leave it open.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* open =
        buttons->addButton(Tr("&Open Layout") + QStringLiteral("…"), QDialogButtonBox::ActionRole);
    open->setObjectName("openLayout");
    auto* save = buttons->addButton(Tr("Save as &Layout") + QStringLiteral("…"),
                                    QDialogButtonBox::ActionRole);
    save->setObjectName("saveLayout");
    connect(open, &QPushButton::clicked, this, &ColumnLayoutDialog::ChooseLayout);
    connect(save, &QPushButton::clicked, this, &ColumnLayoutDialog::AskAndSave);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* middle = new QHBoxLayout;
    middle->addWidget(splitter, 1);
    middle->addLayout(options);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(reportRow);
    layout->addWidget(problem_);
    layout->addLayout(middle, 1);
    layout->addWidget(buttons);
    setTabOrder(text_, table_);
    // Measured in characters and lines, so that the dialog grows with the font.
    resize(fontMetrics().averageCharWidth() * 140, fontMetrics().height() * 44);
}

// Shows another report under the layout chosen for it, or under a default one when none is found
// or choosing fails. Either way the settings in the controls are replaced.
void ColumnLayoutDialog::OpenReport(const std::string& report, const std::string& layoutName) {
    // Set before TakeLayout, whose closing Refresh reads this path and does nothing while it is
    // empty.
    report_ = report;
    reportLabel_->setText(Text(report));
    std::optional<ReportLayout> layout;
    try {
        layout = ReportLayouts(layoutsFolder_).ChooseFor(report, layoutName);
    } catch (const Failure& failure) {
        problem_->setText(Text(failure.what()));
        problem_->show();
    }
    ReportLayout fresh;
    fresh.masks = {MaskFor(report)};
    TakeLayout(layout ? *layout : fresh);
    // An empty name marks a layout not saved yet; AskAndSave then proposes one made from the mask.
    layoutName_ = layout ? layout->name : std::string();
}

// The file is read before any control is touched, so a layout that cannot be read leaves the
// present settings as they were.
void ColumnLayoutDialog::OpenLayout(const std::string& name) {
    try {
        const ReportLayout layout = ReadReportLayout(ReportLayouts(layoutsFolder_).PathOf(name));
        TakeLayout(layout);
        layoutName_ = layout.name;
    } catch (const Failure& failure) {
        ui_.ShowMessage(failure.what(), MessageKind::Error);
    }
}

void ColumnLayoutDialog::TakeLayout(const ReportLayout& layout) {
    // Setting the controls fires their change signals, and each would run Refresh on a mixture of
    // old and new settings. The flag makes those calls return at once; a single refresh follows
    // when everything is in place.
    filling_ = true;
    masks_ = layout.masks;
    columns_ = layout.columns;
    skipLines_->setValue(static_cast<int>(layout.skipLines));
    dropHeadings_->setChecked(layout.dropRepeatedHeadings);
    formFeeds_->setChecked(layout.formFeedPages);
    encoding_->setEditText(Text(layout.encoding));
    // The whole layout is kept, though CurrentLayout takes from it only the keys that have no
    // control here.
    kept_ = layout;
    // A value the layout does not give appears as an empty field or an unchecked box, which
    // CurrentLayout reads back as not given.
    const NumberSyntax numbers = layout.numbers.value_or(NumberSyntax{});
    decimal_->setText(Text(numbers.decimalSeparator.value_or("")));
    thousands_->setText(Text(numbers.thousandsSeparator.value_or("")));
    currency_->setText(Text(numbers.currencySymbol.value_or("")));
    accounting_->setChecked(numbers.accountingNegatives.value_or(false));
    text_->SetBreaks(layout.breaks);
    // A layout without breaks asks for detection. Set after SetBreaks, so that the layout decides
    // the flag whatever signals the view sent meanwhile.
    breaksDetected_ = layout.breaks.empty();
    filling_ = false;
    Refresh();
}

// Gathers the layout from the controls and members without changing them. Preview, table, header
// menu and saving all start from here, so a new setting has to be read here and filled in
// TakeLayout.
ReportLayout ColumnLayoutDialog::CurrentLayout() const {
    ReportLayout layout;
    layout.name = layoutName_;
    layout.masks = masks_;
    // Detected breaks are left out even though the view draws them: the preview then detects anew
    // after each change, and a saved layout does not fix one report's positions for others.
    if (!breaksDetected_) layout.breaks = text_->breaks();
    layout.skipLines = skipLines_->value();
    layout.dropRepeatedHeadings = dropHeadings_->isChecked();
    layout.formFeedPages = formFeeds_->isChecked();
    layout.encoding = Bytes(encoding_->currentText().trimmed());
    // Keys the dialog does not show stay as the layout had them.
    layout.detection = kept_.detection;
    layout.plainNumbers = kept_.plainNumbers;
    NumberSyntax numbers;
    // Not trimmed, unlike the encoding: a single space is a value of its own, for instance as a
    // thousands separator.
    auto given = [](const QLineEdit* edit) -> std::optional<std::string> {
        if (edit->text().isEmpty()) return std::nullopt;
        return Bytes(edit->text());
    };
    numbers.decimalSeparator = given(decimal_);
    numbers.thousandsSeparator = given(thousands_);
    numbers.currencySymbol = given(currency_);
    // Unchecked leaves it to the column: a column of numbers reads them.
    if (accounting_->isChecked()) numbers.accountingNegatives = true;
    // With nothing given the layout has no number syntax at all, rather than one with every value
    // missing.
    if (numbers != NumberSyntax{}) layout.numbers = numbers;
    // Breaks part the columns, so there is one column more than breaks: 3, 7 and 12 make four, and
    // a rule for column 5 is left out. It stays in columns_ and counts again once a break is
    // added. Without breaks the number of columns is unknown here, so no rule is left out for its
    // position.
    const std::size_t columns = layout.breaks.size() + 1;
    for (const auto& [column, rule] : columns_) {
        if (rule != ColumnRule{} && (layout.breaks.empty() || column <= columns))
            layout.columns[column] = rule;
    }
    return layout;
}

// Runs after each change of a setting: previews the report under the current layout, then fills
// both views from that one result, so that they agree.
void ColumnLayoutDialog::Refresh() {
    if (filling_ || report_.empty()) return;
    // Every column is shown, a skipped one greyed: its header menu brings it back.
    ReportLayout shown = CurrentLayout();
    // Only this copy is changed. The rules in columns_ keep Skip, and FillTable reads them afresh
    // to know which columns to grey.
    for (auto& [column, rule] : shown.columns) {
        if (rule.type == ColumnType::Skip) rule.type = ColumnType::Auto;
    }
    try {
        preview_ = PreviewReportStart(report_, regional_, &shown, kShownLines, detection_);
        // Until the person moves one, the breaks drawn are the detected columns', and the
        // table shows the cells the conversion writes by them: a word is never cut.
        if (breaksDetected_) text_->SetBreaks(preview_.breaks);
        problem_->hide();
    } catch (const Failure& failure) {
        // An empty preview clears both views, so that no result of earlier settings stands under
        // the message.
        preview_ = ReportPreview{};
        problem_->setText(Text(failure.what()));
        problem_->show();
    }
    // Two vectors with one entry for each line, dropped ones included, so that the same index
    // means the same line in both.
    std::vector<std::string> texts;
    std::vector<bool> dropped;
    for (const ReportPreview::Line& line : preview_.lines) {
        texts.push_back(line.text);
        dropped.push_back(line.dropped);
    }
    text_->SetLines(texts, dropped);
    FillTable(preview_);
}

// Rebuilds the table from a preview, with one row for each line that is not dropped.
void ColumnLayoutDialog::FillTable(const ReportPreview& all) {
    // Taken anew because the layout the preview ran with had its skipped columns turned to auto;
    // this one still says Skip.
    const ReportLayout layout = CurrentLayout();
    // Deletes the old items and headers but keeps the table's size, which is why both counts are
    // set again below.
    table_->clear();
    table_->setColumnCount(static_cast<int>(all.types.size()));
    QStringList headers;
    for (std::size_t k = 0; k < all.types.size(); ++k)
        headers << Text(ColumnLetters(k)) + " · " + TypeText(layout.RuleOf(k + 1));
    table_->setHorizontalHeaderLabels(headers);
    int rows = 0;
    // Counted beforehand, because setItem needs its row to exist.
    for (const ReportPreview::Line& line : all.lines) rows += line.dropped ? 0 : 1;
    table_->setRowCount(rows);
    const QColor greyed = palette().placeholderText().color();
    int row = 0;
    for (std::size_t i = 0; i < all.lines.size(); ++i) {
        const ReportPreview::Line& line = all.lines[i];
        if (line.dropped) continue;
        // The label is the line's place in the report, not in the table. i counts dropped lines
        // too: with two lines skipped at the top and the second line after them dropped, the rows
        // read 3, 5, 6.
        table_->setVerticalHeaderItem(
            row, new QTableWidgetItem(QString::number(layout.skipLines + static_cast<int>(i) + 1)));
        for (std::size_t k = 0; k < line.cells.size(); ++k) {
            const ColumnType type = layout.RuleOf(k + 1).type;
            auto* item = new QTableWidgetItem(Text(line.cells[k]));
            // The preview typed this column as auto, but that type is not shown, since nothing of
            // the column is written.
            if (type == ColumnType::Skip) {
                item->setForeground(greyed);
                item->setToolTip(Tr("skipped: not written"));
            } else {
                // A line may have fewer typed values than cells; the default value stands in
                // instead of reading past the end.
                const TypedCell stored = k < line.typed.size() ? line.typed[k] : TypedCell{};
                // A heading's cell is shown as text even if it reads as a number: "2024" above a
                // column keeps its wording and its left alignment. An empty cell stays empty and
                // is not called text.
                const bool heading = line.heading && stored.kind != TypedCell::Kind::Empty;
                const TypedCell::Kind kind = heading ? TypedCell::Kind::Text : stored.kind;
                item->setData(Qt::UserRole, static_cast<int>(kind));
                item->setToolTip(KindText(kind));
                if (kind == TypedCell::Kind::Number || kind == TypedCell::Kind::Date) {
                    // What is stored, where it reads otherwise than the report writes it.
                    const std::string value = stored.StoredText();
                    if (value != line.cells[k]) item->setText(Text(line.cells[k] + " → " + value));
                    // Replaces the plain tooltip set above, adding the format the value is stored
                    // with.
                    item->setToolTip(KindText(kind) + ", " + Text(stored.FormatText()));
                }
                if (kind == TypedCell::Kind::Number) {
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                } else if (kind == TypedCell::Kind::Date) {
                    QFont font = item->font();
                    font.setItalic(true);
                    item->setFont(font);
                }
            }
            table_->setItem(row, static_cast<int>(k), item);
        }
        // Reached only for lines that are not dropped, so row falls behind i after each dropped
        // one.
        ++row;
    }
    table_->resizeColumnsToContents();
}

// Takes the table's index from 0, while rules are keyed from 1: index 2 sets the rule of column 3.
// The default rule is erased rather than stored, so the map holds only real choices.
void ColumnLayoutDialog::SetColumnType(std::size_t column, ColumnRule rule) {
    if (rule == ColumnRule{}) {
        columns_.erase(column + 1);
    } else {
        columns_[column + 1] = rule;
    }
    Refresh();
}

void ColumnLayoutDialog::ShowHeaderMenu(const QPoint& at) {
    // Gives -1 where the header has no section, as to the right of the last column.
    const int column = table_->horizontalHeader()->logicalIndexAt(at);
    if (column < 0) return;
    // Read from the layout and not from the preview, so that a greyed column has "skip" ticked.
    const ColumnRule now = CurrentLayout().RuleOf(static_cast<std::size_t>(column) + 1);
    QMenu menu(this);
    // Each item's object name is fixed; its caption follows the language.
    const std::tuple<ColumnRule, const char*, QString> choices[] = {
        {{ColumnType::Auto, DateOrder::Regional}, "auto", Tr("auto")},
        {{ColumnType::Text, DateOrder::Regional}, "text", Tr("text")},
        {{ColumnType::Number, DateOrder::Regional}, "number", Tr("number")},
        {{ColumnType::Date, DateOrder::DMY}, "dateDMY", Tr("date") + " DMY"},
        {{ColumnType::Date, DateOrder::MDY}, "dateMDY", Tr("date") + " MDY"},
        {{ColumnType::Date, DateOrder::YMD}, "dateYMD", Tr("date") + " YMD"},
        {{ColumnType::Date, DateOrder::Regional}, "dateRegional", Tr("date (regional order)")},
        {{ColumnType::Skip, DateOrder::Regional}, "skip", Tr("skip")},
    };
    for (const auto& [rule, name, caption] : choices) {
        QAction* action = menu.addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        action->setCheckable(true);
        // Compares type and date order together, so that only one of the date entries is ticked.
        action->setChecked(rule == now);
        connect(action, &QAction::triggered, this,
                [this, column, rule] { SetColumnType(static_cast<std::size_t>(column), rule); });
    }
    // Waits until the menu closes. A choice runs SetColumnType, and with it a refresh, before this
    // returns.
    menu.exec(table_->horizontalHeader()->mapToGlobal(at));
}

void ColumnLayoutDialog::ChooseReport() {
    // Starts in the present report's folder. Cancel returns an empty string, and the report stays.
    const QString report =
        QFileDialog::getOpenFileName(this, Tr("Choose Report"), Text(ExtractFilePath(report_)));
    if (!report.isEmpty()) OpenReport(Bytes(report));
}

void ColumnLayoutDialog::ChooseLayout() {
    QStringList names;
    for (const std::string& name : ReportLayouts(layoutsFolder_).Names()) names << Text(name);
    if (names.isEmpty()) {
        ui_.ShowMessage(Translate("There is no saved layout yet."), MessageKind::Plain);
        return;
    }
    bool chosen = false;
    // indexOf gives -1 for a layout not saved yet, and the maximum turns that into the first
    // entry. The list is not editable, so only a name found above can be picked.
    const QString name = QInputDialog::getItem(
        this, Tr("Open Layout"), Tr("Layout:"), names,
        std::max<qsizetype>(0, names.indexOf(Text(layoutName_))), false, &chosen);
    // The flag, not the name, tells OK from Cancel.
    if (chosen) OpenLayout(Bytes(name));
}

// Returns the failure's text, or an empty string once the layout is saved. The typed masks replace
// those CurrentLayout gave.
std::string ColumnLayoutDialog::SaveLayout(const std::string& name, const std::string& masks) {
    ReportLayout layout = CurrentLayout();
    layout.masks.clear();
    std::size_t from = 0;
    // "GL*.prn; AP*.prn" has 16 characters: the first round ends at the ";" at 7, the second runs
    // from 8 to 16, and from = 17 stops the loop. Empty input goes round once and adds nothing.
    while (from <= masks.size()) {
        const std::size_t end = std::min(masks.find(';', from), masks.size());
        std::string mask = masks.substr(from, end - from);
        // For a mask of blanks alone npos erases everything here; below, npos + 1 wraps to 0,
        // which is valid on the empty string.
        mask.erase(0, mask.find_first_not_of(' '));
        mask.erase(mask.find_last_not_of(' ') + 1);
        if (!mask.empty()) layout.masks.push_back(mask);
        from = end + 1;
    }
    try {
        ReportLayouts(layoutsFolder_).Save(name, layout);
    } catch (const Failure& failure) {
        return failure.what();
    }
    // Reached only after a successful save, so a failed one leaves the dialog's masks and name
    // unchanged.
    masks_ = layout.masks;
    layoutName_ = name;
    return {};
}

void ColumnLayoutDialog::AskAndSave() {
    // Lives on the stack and owns its fields, so they are read below before it goes out of scope.
    QDialog ask(this);
    ask.setWindowTitle(Tr("Save as Layout"));
    auto* name = new QLineEdit(&ask);
    auto* masks = new QLineEdit(&ask);
    std::string maskText;
    // Joined with ";", the separator at which SaveLayout splits them again.
    for (const std::string& mask : masks_) maskText += (maskText.empty() ? "" : ";") + mask;
    if (maskText.empty()) maskText = MaskFor(report_);
    masks->setText(Text(maskText));
    name->setText(Text(layoutName_.empty() ? NameFor(maskText) : layoutName_));
    auto* form = new QFormLayout(&ask);
    form->addRow(Tr("&Name:"), name);
    form->addRow(Tr("&For reports named (\";\" between masks):"), masks);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, &ask);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    if (ask.exec() != QDialog::Accepted) return;
    const std::string chosen = Bytes(name->text().trimmed());
    const std::vector<std::string> existing = ReportLayouts(layoutsFolder_).Names();
    // Saving under the layout's own name replaces it without asking. The question comes last in
    // the condition, so it appears only when another layout already has the chosen name.
    if (chosen != layoutName_ &&
        std::find(existing.begin(), existing.end(), chosen) != existing.end() &&
        !ui_.AskQuestion(FormatTranslated("The layout %s exists. Replace it?", chosen))) {
        return;
    }
    const std::string error = SaveLayout(chosen, Bytes(masks->text()));
    if (!error.empty()) ui_.ShowMessage(error, MessageKind::Error);
}

}  // namespace colvanta
