// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui_platform.h"

const char* commandLinePlatform() {
    return nullptr;
}
