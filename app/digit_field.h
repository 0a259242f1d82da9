#pragma once

#include <QLineEdit>
#include <QString>

// A fixed-length field of digit positions. A blank position is shown as "-"
// and read back as a space.
class DigitField : public QLineEdit {
    Q_OBJECT
public:
    DigitField(int length, QWidget* parent = nullptr);

    int length() const { return length_; }

    // The full-length content, a space for every blank position.
    QString fieldText() const { return buffer_; }

    // Puts a text into the field as the program fills the window: a space or
    // "-" becomes a blank position, a shorter text is padded with blanks on
    // the left, a longer one keeps only its last characters; any other
    // character is kept as it is.
    void putText(const QString& text);

private:
    void showBuffer();

    int length_;
    QString buffer_;
};
