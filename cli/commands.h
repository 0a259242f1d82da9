// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

// The commands of veskal-cli, one file each. Each takes its own arguments,
// its name first, and returns the program's exit status.
int showCommand(const QStringList& arguments);
int exportCommand(const QStringList& arguments);
int importCommand(const QStringList& arguments);
int setCommand(const QStringList& arguments);
int diffCommand(const QStringList& arguments);
int sendCommand(const QStringList& arguments);
int listPortsCommand(const QStringList& arguments);
