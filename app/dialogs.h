// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The caption of every message and error box: the executable's name up to
// its first ".", with all but the first character in lower case.
extern QString ProgramTitle;
QString programTitleFor(const QString& exePath);

// The simple message dialog for bad input: modal, centred on the screen,
// captioned with the program title, no icon, one OK button that Enter and
// Escape both press.
void showMessage(const QString& text);

// The error box for a failed file or port operation: stop icon, OK button.
void showErrorBox(const QString& message);

// The error box's text: the message with "." appended when its last
// character sorts after ".".
QString errorBoxText(const QString& message);
