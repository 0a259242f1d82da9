// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

// The vessel a text profile is for, in the technician's own words: its
// "name" and "notes". They are not part of the image and never reach the
// radio; a profile that is read and written again keeps them, and an image
// has none.
struct ProfileLabel {
    std::optional<QString> name;
    std::optional<QString> notes;

    bool isEmpty() const { return !name && !notes; }
};
