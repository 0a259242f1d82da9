// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

// What a program wrote to its standard output or error, as text whose lines
// end in "\n" (on Windows they end in CR LF there).
QString streamText(const QByteArray& bytes);
