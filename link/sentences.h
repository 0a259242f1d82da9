// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

// A failure's text is made of sentences: what went wrong, then what the user
// can do about it. Each part may come with or without its closing full stop
// or trailing blanks (a system's reason often has them); empty parts are
// left out. The parts are joined with ". " and the text ends without a full
// stop: the error box adds the last one, a command line's message none.
QString joinSentences(const QStringList& sentences);
