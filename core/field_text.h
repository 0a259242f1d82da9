// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// What a digit field of the window holds and shows for a text the program
// puts into it (an identity or a frequency read from the image), so that
// the command line shows a damaged value exactly as the window does.

// The field's positions, a space for each blank: "-" and spaces become
// blanks, a shorter text is padded with blanks on the left, a longer one
// keeps only its last `length` characters; any other character stays.
QString fieldPositions(const QString& text, int length);

// The positions as the field shows them: a "-" for each blank.
QString shownPositions(const QString& positions);
