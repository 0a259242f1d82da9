#include "digit_field.h"

DigitField::DigitField(int length, QWidget* parent)
    : QLineEdit(parent), length_(length), buffer_(length, QLatin1Char(' ')) {
    showBuffer();
}

void DigitField::putText(const QString& text) {
    QString kept = text.right(length_);
    for (QChar& c : kept)
        if (c == QLatin1Char('-'))
            c = QLatin1Char(' ');
    buffer_ = kept.rightJustified(length_, QLatin1Char(' '));
    showBuffer();
}

void DigitField::showBuffer() {
    QString shown = buffer_;
    shown.replace(QLatin1Char(' '), QLatin1Char('-'));
    setText(shown);
}
