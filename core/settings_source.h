// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The settings file the window uses when none is named: Veskal.Dat in the
// executable's folder (exeDir ends in the path separator). The one place
// that says where the default file lives.
QString defaultSettingsPath(const QString& exeDir);
