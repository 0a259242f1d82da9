// SPDX-License-Identifier: GPL-3.0-or-later
#include "accessible_roles.h"

#include "announcement.h"
#include "digit_field.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

namespace {
// A digit field as its text: the toolkit's own line edit interface gives
// each character a text run of no length, which a screen reader over
// AT-SPI reads as the text one character short ("15507 selected" for
// 155075). The runs here are one, the whole text; the rest is the line
// edit's, and a screen reader's edits go through the field's own rules.
class DigitFieldInterface : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
public:
    explicit DigitFieldInterface(DigitField* field)
        : QAccessibleWidget(field, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return field()->text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = !field()->isReadOnly();
        state.readOnly = field()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !field()->hasSelectedText())
            return;
        *startOffset = field()->selectionStart();
        *endOffset = field()->selectionEnd();
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0)
            field()->deselect();
    }
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex == 0)
            field()->setSelection(startOffset, endOffset - startOffset);
    }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }
    QString text(int startOffset, int endOffset) const override {
        if (startOffset > endOffset)
            return QString();
        return field()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return static_cast<int>(field()->text().size()); }
    QRect characterRect(int offset) const override {
        // The field shows its whole text from its left edge; it never scrolls.
        const QString shown = field()->text();
        if (offset < 0 || offset >= shown.size())
            return QRect();
        const QFontMetrics metrics(field()->font());
        const QRect area = field()->contentsRect().marginsRemoved(field()->textMargins());
        const int frame =
            field()->hasFrame()
                ? field()->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field())
                : 0;
        const int left = area.left() + frame + 2 + metrics.horizontalAdvance(shown.left(offset));
        const QRect character(left, area.center().y() - metrics.height() / 2,
                              metrics.horizontalAdvance(shown.at(offset)), metrics.height());
        return QRect(field()->mapToGlobal(character.topLeft()), character.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return field()->cursorPositionAt(field()->mapFromGlobal(point));
    }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        // One run without attributes over the whole text.
        if (offset < 0 || offset > characterCount()) {
            *startOffset = *endOffset = -1;
            return QString();
        }
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

    void deleteText(int startOffset, int endOffset) override {
        field()->setSelection(startOffset, endOffset - startOffset);
        field()->pasteText(QString(endOffset - startOffset, QLatin1Char(' ')));
    }
    void insertText(int offset, const QString& text) override {
        field()->setCursorPosition(offset);
        field()->pasteText(text);
    }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        field()->setSelection(startOffset, endOffset - startOffset);
        field()->pasteText(text);
    }

private:
    DigitField* field() const { return static_cast<DigitField*>(widget()); }
};

// Asked for each class of an object in turn, the most derived first: a
// frame class with an interface of its own (a label, a table, a text
// field) has had it by the time "QFrame" is asked for.
QAccessibleInterface* frameAsGroup(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType())
        return nullptr;
    if (className == QLatin1String("DigitField"))
        return new DigitFieldInterface(static_cast<DigitField*>(object));
    if (className == QLatin1String("Announcement"))
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
    if (className != QLatin1String("QFrame"))
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (widget->isWindow())
        return nullptr; // a window keeps the toolkit's own interface
    return new QAccessibleWidget(widget, QAccessible::Grouping);
}
} // namespace

void installAccessibleRoles() {
    QAccessible::installFactory(frameAsGroup);
}
