// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QApplication;

// Where the application draws with Qt's Fusion style, puts the window's own
// style over it: the primitives of this window that Fusion draws otherwise
// from one Qt release to the next are drawn here, one way, so the window
// looks the same on every Qt. Any other style (Windows' native one, or one
// the user chose with -style) is left as it is.
void useWindowStyle(QApplication& application);

class QFont;

// The height of a line of text in font, the same on every Qt release: its
// ascent and descent and the face's own line gap (from its 'hhea' table),
// rounded. Qt 6.4 counts the line gap into a label's height and Qt 6.8 does
// not, so a label whose height should not move from one release to the
// next takes this as its minimum.
int steadyLineSpacing(const QFont& font);
