// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>
#include <QString>

#include <functional>

class QMenu;

// A fixed-length field of digit positions. A blank position is shown as "-"
// and read back as a space. The field never shifts its content: a typed
// digit overwrites the position at the cursor, Delete and Backspace blank a
// position, and pasted text is laid over the positions from the cursor on.
// It never rejects its content either; checking what was typed is up to the
// owner, through the leave check.
class DigitField : public QLineEdit {
    Q_OBJECT
public:
    DigitField(int length, QWidget* parent = nullptr);
    // The same in the given font, set before the field lays out its text, so
    // that it does so once.
    DigitField(int length, const QFont& font, QWidget* parent);

    int length() const { return length_; }

    // The full-length content, a space for every blank position.
    QString fieldText() const { return buffer_; }

    // Puts a text into the field as the program fills the window: a space or
    // "-" becomes a blank position, a shorter text is padded with blanks on
    // the left, a longer one keeps only its last characters; any other
    // character is kept as it is.
    void putText(const QString& text);

    // Run when the keyboard focus is about to move from this field to
    // another control of its window; returning false keeps the focus here.
    void setLeaveCheck(std::function<bool()> check) { leaveCheck_ = std::move(check); }
    bool hasLeaveCheck() const { return static_cast<bool>(leaveCheck_); }
    bool leave();

    // Lays text over the positions from the cursor on (after blanking a
    // selection); every character other than a digit becomes a blank.
    void pasteText(const QString& text);

    // The field's own edit menu; every entry goes through the field's rules.
    QMenu* createEditMenu();

signals:
    // A key was refused; the field beeps.
    void beeped();

protected:
    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void beep();
    void typeCharacter(QChar c);
    // Blanks the selected positions; returns false when nothing was selected.
    bool blankSelection();
    void blankAtCursor();
    void backspace();
    void cut();
    void showBuffer(int cursor);

    int length_;
    QString buffer_;
    QString enteredText_;
    std::function<bool()> leaveCheck_;
};
