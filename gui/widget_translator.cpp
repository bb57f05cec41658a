/*
 * Translates the visible texts of a widget tree in place, keeping each English source in a dynamic
 * property of the object that shows it. Every pass starts from that stored English, so the
 * language can change repeatedly without translating a translation. ForEachObject supplies the
 * walk for translating and for collecting the English texts, and leaves out whatever lies below an
 * object marked as data. The property prefix is shared by Apply, SetEnglishTitle and
 * EnglishTextsOf and must stay the same in all three.
 */
#include "gui/widget_translator.h"

#include "gui/qt_text.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTableWidget>

#include <functional>

namespace colvanta {
namespace {

constexpr const char* kDataProperty = "colvantaData";

// Looks up each line by itself and keeps empty lines, so "Open\n\nClose" needs two translations
// and still has its blank line.
QString TranslateLines(const QString& english) {
    QStringList lines = english.split('\n');
    for (QString& line : lines) {
        if (!line.isEmpty()) line = Tr(Bytes(line));
    }
    return lines.join('\n');
}

// An object without the property yields false, so objects are translatable unless marked.
bool IsData(const QObject& object) {
    return object.property(kDataProperty).toBool();
}

// One translatable text of an object: its English source is kept in a property named
// after it, taken from the object the first time.
void Apply(QObject& object, const QByteArray& key, const QString& current,
           const std::function<void(const QString&)>& set) {
    const QByteArray name = "colvantaEnglish_" + key;
    QVariant english = object.property(name.constData());
    // Invalid means never recorded. An empty text is recorded too, so a text given to the object
    // later is not mistaken for its English source.
    if (!english.isValid()) {
        english = current;
        object.setProperty(name.constData(), english);
    }
    if (!english.toString().isEmpty()) set(TranslateLines(english.toString()));
}

void TranslateObject(QObject& object) {
    if (IsData(object)) return;
    if (auto* action = qobject_cast<QAction*>(&object)) {
        if (action->isSeparator()) return;
        // The text is set before the hint is looked at: a hint Qt derives follows the text, so
        // both sides of the comparison are then in the same language.
        Apply(object, "text", action->text(), [action](const QString& t) { action->setText(t); });
        // A hint of its own, not the one Qt derives from the text.
        if (action->toolTip() != QString(action->text()).remove('&')) {
            Apply(object, "toolTip", action->toolTip(),
                  [action](const QString& t) { action->setToolTip(t); });
        }
        return;
    }
    auto* widget = qobject_cast<QWidget*>(&object);
    if (!widget) return;
    // The main window's title is the product's name in every language.
    if (widget->isWindow() && !widget->inherits("QMainWindow")) {
        Apply(object, "windowTitle", widget->windowTitle(),
              [widget](const QString& t) { widget->setWindowTitle(t); });
    }
    Apply(object, "widgetToolTip", widget->toolTip(),
          [widget](const QString& t) { widget->setToolTip(t); });
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        Apply(object, "text", label->text(), [label](const QString& t) { label->setText(t); });
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        Apply(object, "text", button->text(), [button](const QString& t) { button->setText(t); });
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        Apply(object, "title", group->title(), [group](const QString& t) { group->setTitle(t); });
    } else if (auto* menu = qobject_cast<QMenu*>(widget)) {
        Apply(object, "title", menu->title(), [menu](const QString& t) { menu->setTitle(t); });
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        // Keys go by position, "tab0", "tab1" and so on, so tabs must keep their places once they
        // have been translated.
        for (int i = 0; i < tabs->count(); ++i) {
            Apply(object, "tab" + QByteArray::number(i), tabs->tabText(i),
                  [tabs, i](const QString& t) { tabs->setTabText(i, t); });
        }
    } else if (auto* table = qobject_cast<QTableWidget*>(widget)) {
        for (int i = 0; i < table->columnCount(); ++i) {
            QTableWidgetItem* header = table->horizontalHeaderItem(i);
            // A column that was given no header item has no caption to translate.
            if (!header) continue;
            Apply(object, "column" + QByteArray::number(i), header->text(),
                  [header](const QString& t) { header->setText(t); });
        }
    }
}

void ForEachObject(QWidget& root, const std::function<void(QObject&)>& visit) {
    visit(root);
    for (QObject* child : root.findChildren<QObject*>()) {
        // Widgets inside a data widget are the data's own (a combo box's list, say).
        bool inData = false;
        // Starts at the parent, so a marked object is itself still visited and the visitor decides
        // about it. A marked combo box is visited; the list inside it is not.
        for (QObject* up = child->parent(); up && up != &root && !inData; up = up->parent())
            inData = IsData(*up);
        if (!inData) visit(*child);
    }
}

}  // namespace

void TranslateWidgetTree(QWidget& root) {
    ForEachObject(root, TranslateObject);
}

// Best marked before the first translation: EnglishTextsOf reads recorded properties without
// asking for this mark, so a text recorded earlier would still be listed.
void MarkAsData(QObject& object) {
    object.setProperty(kDataProperty, true);
}

void SetEnglishTitle(QWidget& window, const char* english) {
    // Written under the key TranslateObject uses for window titles, replacing any English recorded
    // before, so later passes translate this title.
    window.setProperty("colvantaEnglish_windowTitle", QString::fromUtf8(english));
    window.setWindowTitle(TranslateLines(QString::fromUtf8(english)));
}

std::vector<std::string> EnglishTextsOf(QWidget& root) {
    TranslateWidgetTree(root);  // records what has not been recorded yet
    std::vector<std::string> texts;
    ForEachObject(root, [&texts](QObject& object) {
        // An object can hold several recorded texts, such as a caption and a hint. Texts used by
        // two widgets are listed twice.
        for (const QByteArray& name : object.dynamicPropertyNames()) {
            if (!name.startsWith("colvantaEnglish_")) continue;
            for (const QString& line : object.property(name.constData()).toString().split('\n'))
                if (!line.isEmpty()) texts.push_back(Bytes(line));
        }
    });
    return texts;
}

}  // namespace colvanta
