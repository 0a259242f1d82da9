// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QString>

// A JSON reader that takes exactly what JSON allows and keeps where each
// key stands, for messages that name a line. It refuses what lenient
// readers let through (raw control characters in strings, comments,
// trailing commas, numbers JSON has no syntax for, text that is not UTF-8)
// and names each fault as a person editing the text would look for it.

// A key of the top object (depth 1) or of an object directly inside it
// (depth 2, parent the key that holds that object), after unescaping.
struct JsonKeyPlace {
    QString key;
    QString parent;
    int depth;
    int line; // 1-based
};

struct JsonText {
    QJsonValue root;
    QList<JsonKeyPlace> keys; // in the order of the text, repeats included
    int endLine = 1;          // the line of the top value's last character
};

// A text that is no JSON. key is the member whose value is at fault, as
// "key" or "parent.key" for the first two depths, or empty.
struct JsonSyntaxError {
    QString key;
    int line;
    QString problem;
};

// Reads UTF-8 text (without a byte-order mark). Throws JsonSyntaxError.
JsonText readStrictJson(const QByteArray& text);

// Text from a file as a message may show it: control and invisible
// formatting characters escaped as JSON escapes them (\r, \u001B), quotes
// and backslashes escaped, and at most limit characters, then "…", so that
// no file can flood or drive the terminal or box that shows it. limit < 0
// keeps the whole text.
QString shownText(const QString& text, int limit = 40);
// The same between double quotes.
QString quotedText(const QString& text, int limit = 40);
