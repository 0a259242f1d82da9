// SPDX-License-Identifier: GPL-3.0-or-later
#include "digit_field.h"

#include "field_text.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

namespace {
// Keeps the content in buffer_, one character for each of the length_ positions, and treats the
// line edit's own text as a mere picture of it. Every edit changes buffer_ first and then calls
// showBuffer, which draws the picture anew and places the cursor. Typing, pasting and dropping end
// in typeCharacter or pasteText, which overwrite positions and stop at the field's end.
// enteredText_ holds the content that Escape brings back.
constexpr QChar Blank = QLatin1Char(' ');

bool isDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
} // namespace

// enteredText_ copies buffer_, so buffer_ must stay declared before it.
DigitField::DigitField(int length, QWidget* parent)
    : QLineEdit(parent), length_(length), buffer_(length, Blank), enteredText_(buffer_) {
    showBuffer(0);
}

DigitField::DigitField(int length, const QFont& font, QWidget* parent)
    : QLineEdit(parent), length_(length), buffer_(length, Blank), enteredText_(buffer_) {
    setFont(font);
    showBuffer(0);
}

void DigitField::putText(const QString& text) {
    buffer_ = fieldPositions(text, length_);
    // What the program puts in is what Escape goes back to.
    enteredText_ = buffer_;
    showBuffer(0);
}

bool DigitField::leave() {
    // The test for a check comes first because calling an empty std::function throws.
    return !leaveCheck_ || leaveCheck_();
}

// Returning true tells Qt that the move has been dealt with, so no other widget takes the focus.
bool DigitField::focusNextPrevChild(bool next) {
    // Tab and Shift+Tab: the focus stays here when the check refuses the text.
    if (!leave())
        return true;
    return QLineEdit::focusNextPrevChild(next);
}

void DigitField::focusInEvent(QFocusEvent* event) {
    const Qt::FocusReason reason = event->reason();
    // Coming back from a message box or another program is not entering the field.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        enteredText_ = buffer_;
    QLineEdit::focusInEvent(event);
    // Done after the base class, which may set a selection of its own. With everything selected,
    // the first digit typed replaces the whole content: "12" becomes "7-".
    if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
        selectAll();
}

void DigitField::beep() {
    emit beeped();
    QApplication::beep();
}

void DigitField::keyPressEvent(QKeyEvent* event) {
    event->accept();
    // Paste and Cut are taken before the base class sees them, as it would insert or remove
    // characters and shift the rest.
    if (event == QKeySequence::Paste) {
        pasteText(QGuiApplication::clipboard()->text());
        return;
    }
    if (event == QKeySequence::Cut) {
        cut();
        return;
    }
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = !(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    switch (event->key()) {
    case Qt::Key_Escape:
        buffer_ = enteredText_;
        showBuffer(0);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
        return;
    case Qt::Key_Delete:
        // With a selection, blanking it is all the key does. With Ctrl, Alt or Meta held, the key
        // does nothing and never reaches the base class.
        if (plain && !blankSelection())
            blankAtCursor();
        return;
    case Qt::Key_Backspace:
        if (plain && !blankSelection())
            backspace();
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Letters come this way too and are refused with a beep. Control characters, such as that of
    // Enter, go on to the base class.
    if (plain && !text.isEmpty() && text.at(0).isPrint()) {
        for (QChar c : text)
            typeCharacter(c);
        return;
    }
    // Cursor movement, selection, copy. Whatever else the line edit would do
    // to the text (undo, word deletion) is taken back.
    const QString shown = QLineEdit::text();
    QLineEdit::keyPressEvent(event);
    // buffer_ was not touched, so showing it again restores the text.
    if (QLineEdit::text() != shown)
        showBuffer(cursorPosition());
}

void DigitField::inputMethodEvent(QInputMethodEvent* event) {
    // Only committed text counts; text still being composed is not shown, as the base class is not
    // called.
    for (QChar c : event->commitString())
        typeCharacter(c);
    event->accept();
}

void DigitField::typeCharacter(QChar c) {
    // A character key first clears the selection, whether it is taken or not.
    blankSelection();
    const int at = cursorPosition();
    // At length_ the cursor stands behind the last position, where there is nothing to overwrite.
    if (!isDigit(c) || at >= length_) {
        beep();
        return;
    }
    buffer_[at] = c;
    showBuffer(at + 1);
}

bool DigitField::blankSelection() {
    if (!hasSelectedText())
        return false;
    // selectionEnd is one past the last selected position. With the middle two of "1234" selected,
    // the field shows "1--4" and the cursor goes to 1.
    const int from = selectionStart();
    const int to = std::min(selectionEnd(), length_);
    for (int i = from; i < to; ++i)
        buffer_[i] = Blank;
    showBuffer(from);
    return true;
}

void DigitField::blankAtCursor() {
    const int at = cursorPosition();
    if (at >= length_)
        return;
    buffer_[at] = Blank;
    // The cursor stays where it is, while backspace moves it one to the left.
    showBuffer(at);
}

void DigitField::backspace() {
    const int at = cursorPosition();
    if (at == 0)
        return;
    buffer_[at - 1] = Blank;
    showBuffer(at - 1);
}

void DigitField::cut() {
    if (!hasSelectedText())
        return;
    // Copies the shown text, blanks as "-", which pasteText turns into blanks again. It must come
    // before the blanking, which drops the selection.
    copy();
    blankSelection();
}

void DigitField::pasteText(const QString& text) {
    blankSelection();
    int at = cursorPosition();
    for (QChar c : text) {
        if (at >= length_)
            break;
        // Pasting "5x678" at position 1 of "1234" gives "15-6"; what lies beyond the end is
        // dropped, without a beep.
        buffer_[at++] = isDigit(c) ? c : Blank;
    }
    showBuffer(at);
}

// Entries are enabled by the selection and clipboard of this moment, so a new menu is built for
// each use.
QMenu* DigitField::createEditMenu() {
    auto* menu = new QMenu(this);
    const bool selected = hasSelectedText();
    QAction* action = menu->addAction(tr("Cu&t"), this, &DigitField::cut);
    action->setEnabled(selected);
    action = menu->addAction(tr("&Copy"), this, &DigitField::copy);
    action->setEnabled(selected);
    action = menu->addAction(tr("&Paste"), this,
                             [this] { pasteText(QGuiApplication::clipboard()->text()); });
    action->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    action = menu->addAction(tr("Delete"), this, [this] { blankSelection(); });
    action->setEnabled(selected);
    menu->addSeparator();
    menu->addAction(tr("Select All"), this, &QLineEdit::selectAll);
    return menu;
}

void DigitField::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createEditMenu();
    // popup returns at once, so the menu has to delete itself when it closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void DigitField::mouseReleaseEvent(QMouseEvent* event) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && clipboard->supportsSelection()) {
        // pasteText blanks any selection, so it is dropped first and only the positions from the
        // click on change.
        deselect();
        setCursorPosition(cursorPositionAt(event->position().toPoint()));
        pasteText(clipboard->text(QClipboard::Selection));
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void DigitField::dragEnterEvent(QDragEnterEvent* event) {
    // Qt sends moves and the drop only after the enter event is accepted.
    dragMoveEvent(event);
}

void DigitField::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasText()) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DigitField::dropEvent(QDropEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    deselect();
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    pasteText(event->mimeData()->text());
    // A copy, so a drag from another field never takes text out of it.
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void DigitField::showBuffer(int cursor) {
    setText(shownPositions(buffer_));
    // setText leaves the cursor at the end, so it is placed afterwards.
    setCursorPosition(cursor);
}
