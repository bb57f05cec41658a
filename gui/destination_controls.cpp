/*
 * Builds the two groups of a dialog that choose where converted files go and how they are named,
 * and carries their state in and out as a DestinationChoice. Options decides which extras exist
 * and what enables the folder box. Load fills the controls, Choice reads them back, and edits of
 * the name pattern refresh its preview through signals. An event filter on the pattern group and
 * the dialog shows and hides a floating help text as the mouse moves.
 */
#include "gui/destination_controls.h"

#include "gui/qt_text.h"
#include "gui/widget_translator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace colvanta {
namespace {

// Watches one box for the keyboard focus.
class FocusHistory : public QObject {
  public:
    // The box is the filter's parent, so the filter is deleted along with it and box_ stays valid.
    explicit FocusHistory(QComboBox& box) : QObject(&box), box_(box) {}
    bool eventFilter(QObject*, QEvent* event) override {
        // On entering the box, the text it holds joins the history before the person types over
        // it.
        if (event->type() == QEvent::FocusIn) RememberComboText(box_);
        return false;
    }

  private:
    QComboBox& box_;
};

}  // namespace

// Lets RememberInHistory work on a copy of the items and compares the counts: an unchanged count
// means nothing to add, and the box is left alone.
void RememberComboText(QComboBox& box) {
    std::vector<std::string> items;
    for (int i = 0; i < box.count(); ++i) items.push_back(Bytes(box.itemText(i)));
    const QString text = box.currentText();
    const std::size_t before = items.size();
    RememberInHistory(items, Bytes(text));
    if (items.size() == before) return;
    box.insertItem(0, text);
    box.setEditText(text);
}

void KeepComboHistory(QComboBox& box) {
    auto* filter = new FocusHistory(box);
    box.installEventFilter(filter);
    // Focus may arrive at the inner line edit as well as the box, so both are watched. The box
    // must be editable before this call, since it has no line edit until then.
    if (box.lineEdit()) box.lineEdit()->installEventFilter(filter);
}

DestinationControls::DestinationControls(QDialog& dialog, const Options& options,
                                         const RegionalSettings& regional)
    : QObject(&dialog), dialog_(dialog), regional_(regional), helpHeight_(options.helpHeight) {
    BuildConvertGroup(options);
    BuildPatternGroup();
    // Mouse movement over the dialog's own background hides the help again.
    dialog_.setMouseTracking(true);
    // Installed after both groups are built, because the filter uses patternGroup_ and help_.
    dialog_.installEventFilter(this);
}

void DestinationControls::BuildConvertGroup(const Options& options) {
    convertGroup_ = new QGroupBox(En("Convert Files to:"));
    auto* grid = new QGridLayout(convertGroup_);
    sameFilePath_ = new QRadioButton(En("Same File Path"));
    sameFilePath_->setChecked(true);
    appointedFilePath_ = new QRadioButton(En(options.folderOptionCaption));
    destPath_ = new QComboBox;
    destPath_->setEditable(true);
    destPath_->setInsertPolicy(QComboBox::NoInsert);
    destPath_->setMinimumWidth(destPath_->fontMetrics().averageCharWidth() * 45);
    browseButton_ = new QToolButton;
    browseButton_->setIcon(dialog_.style()->standardIcon(QStyle::SP_DirOpenIcon));
    grid->addWidget(sameFilePath_, 0, 0, 1, 3);
    grid->addWidget(appointedFilePath_, 1, 0);
    grid->addWidget(destPath_, 1, 1);
    grid->addWidget(browseButton_, 1, 2);
    grid->setColumnStretch(1, 1);
    if (options.sameTreeBox) {
        sameTree_ = new QCheckBox(En("With Same Tree as Source File Path"));
        grid->addWidget(sameTree_, 2, 1, 1, 2);
        // Listens to clicked, not toggled, so that Load can set the box without selecting the
        // folder option.
        connect(sameTree_, &QCheckBox::clicked, this,
                [this] { appointedFilePath_->setChecked(true); });
    }
    if (options.typingSelectsFolder) {
        // editTextChanged also fires for text set by code, so a folder picked with the browse
        // button selects the option as typing does.
        connect(destPath_, &QComboBox::editTextChanged, this,
                [this] { appointedFilePath_->setChecked(true); });
    }
    if (options.folderHistory) KeepComboHistory(*destPath_);
    // This mode relies on sameTreeBox being set as well, since sameTree_ is used here directly.
    if (options.enabling == Options::Enabling::OptionEnablesAll) {
        connect(appointedFilePath_, &QRadioButton::toggled, this, [this](bool on) {
            EnableFolderBox(on);
            sameTree_->setEnabled(on);
        });
        // toggled reports changes only and the option starts unselected, so the first state is set
        // by hand.
        EnableFolderBox(false);
        sameTree_->setEnabled(false);
    } else if (options.enabling == Options::Enabling::LastClick) {
        // Only real clicks switch the box here; when Load checks an option, the box stays enabled
        // or disabled as it was.
        connect(sameFilePath_, &QRadioButton::clicked, this, [this] { EnableFolderBox(false); });
        connect(appointedFilePath_, &QRadioButton::clicked, this,
                [this] { EnableFolderBox(true); });
    }
    connect(browseButton_, &QToolButton::clicked, this, [this] {
        const std::string chosen = browseForFolder(Bytes(destPath_->currentText()), &dialog_);
        // An empty answer keeps the folder already entered.
        if (!chosen.empty()) destPath_->setEditText(Text(chosen));
        dialog_.activateWindow();
    });
}

void DestinationControls::BuildPatternGroup() {
    patternGroup_ =
        new QGroupBox(En("You can specify destination file name with date and time and directory"));
    patternGroup_->setMouseTracking(true);
    patternGroup_->installEventFilter(this);
    auto* row = new QHBoxLayout(patternGroup_);
    pattern_ = new QComboBox;
    pattern_->setEditable(true);
    pattern_->setInsertPolicy(QComboBox::NoInsert);
    for (const std::string& item : DestinationPatternItems()) pattern_->addItem(Text(item));
    // Must follow the items, as the first one added to an empty box becomes its text.
    pattern_->setEditText("*");
    pattern_->setMinimumWidth(pattern_->fontMetrics().averageCharWidth() * 25);
    preview_ = new QLabel;
    MarkAsData(*preview_);
    row->addWidget(pattern_);
    row->addWidget(preview_, 1);
    connect(pattern_, &QComboBox::editTextChanged, this, [this] { UpdatePreview(); });
    // The signal was connected after "*" was set, so the first preview is asked for directly.
    UpdatePreview();

    // A child of the dialog but in no layout: it floats over the other controls where ShowHelp
    // puts it.
    help_ = new QPlainTextEdit(&dialog_);
    help_->setReadOnly(true);
    help_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    help_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    help_->setLineWrapMode(QPlainTextEdit::NoWrap);
    help_->hide();
}

void DestinationControls::EnableFolderBox(bool on) {
    destPath_->setEnabled(on);
    browseButton_->setEnabled(on);
}

// Takes the time at each call, so a time in the preview moves on only when the pattern is edited.
void DestinationControls::UpdatePreview() {
    preview_->setText(
        Text(PatternPreview(Bytes(pattern_->currentText()), LocalTime::Now(), regional_)));
}

void DestinationControls::Load(const DestinationChoice& choice) {
    pattern_->setEditText(Text(choice.pattern));
    // The folder goes in before the option is checked. In the other order, with
    // typingSelectsFolder, a choice of the same file path with a new folder text would end up on
    // the folder option.
    destPath_->setEditText(Text(choice.folder));  // may select the folder option
    (choice.sameFilePath ? sameFilePath_ : appointedFilePath_)->setChecked(true);
    if (sameTree_) sameTree_->setChecked(choice.sameTree);
}

DestinationChoice DestinationControls::Choice() const {
    DestinationChoice choice;
    choice.sameFilePath = sameFilePath_->isChecked();
    choice.folder = Bytes(destPath_->currentText());
    // Without the box this is false, whatever Load was given.
    choice.sameTree = sameTree_ && sameTree_->isChecked();
    choice.pattern = Bytes(pattern_->currentText());
    return choice;
}

void DestinationControls::ShowHelp() {
    // Built when shown, so that it is in the language of the moment.
    QString text;
    for (const std::string& line : DestinationPatternHelp()) text += Text(line) + '\n';
    text.chop(1);
    // ShowHelp runs at every mouse move over the group; setting equal text again would throw the
    // reader's scroll position back to the top.
    if (help_->toPlainText() != text) help_->setPlainText(text);
    const QPoint boxTopLeft = pattern_->mapTo(&dialog_, QPoint(0, 0));
    // As designed, but never wider or taller than the dialog leaves room for.
    const int width = std::min(586, dialog_.width() - boxTopLeft.x() - 8);
    // The help ends at the pattern box's top edge and grows upwards. In a dialog 700 wide with the
    // box at (200, 150) and a helpHeight of 300, it becomes 492 by 150 and starts at the dialog's
    // top.
    const int height = std::min(helpHeight_, boxTopLeft.y());
    help_->setGeometry(boxTopLeft.x(), boxTopLeft.y() - height, width, height);
    help_->raise();
    help_->show();
}

void DestinationControls::HideHelp() {
    help_->hide();
}

// Returns false on every path: it only watches, and the widgets still get their events.
bool DestinationControls::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::MouseMove) return false;
    if (watched == patternGroup_) {
        ShowHelp();
    } else if (watched == &dialog_) {
        // Moves over controls reach the dialog too; only its own background hides.
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        // The visible help is itself a child of the dialog, so moving onto it to scroll keeps it
        // open.
        if (!dialog_.childAt(at)) HideHelp();
    }
    return false;
}

}  // namespace colvanta
