// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config_image.h"
#include "profile_fields.h"
#include "profile_label.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <stdexcept>

// The text profile: the image as UTF-8 JSON for people and for version
// control. One field per line in the fixed order of profileFields(), after
// a format name and a version; bytes no field can carry follow under
// "raw-bytes", so that any 97 bytes come back the same.
inline constexpr const char* ProfileFormatName = "Veskal Radio profile";
inline constexpr int ProfileVersion = 1;
inline constexpr const char* RawBytesKey = "raw-bytes";
// A profile is some 2 kB; a text beyond this is refused unread.
inline constexpr qsizetype ProfileSizeLimit = 1024 * 1024;

// A profile that cannot be read: the key it concerns (empty for a fault of
// the text between values), its line (1-based; 0 when the fault has none)
// and the problem; what() says all of it, and names the file when one is
// given. Keys and file names from the text are shown escaped and keys cut
// short (see shownText), so no message echoes control characters.
class ProfileError : public std::runtime_error {
public:
    ProfileError(const QString& key, int line, const QString& problem, const QString& file = {});
    QString key;
    int line;
    QString problem;
    QString file;
};

// What a profile holds: the image, and the vessel it is for.
struct ProfileContent {
    TConfigImage image;
    ProfileLabel label;
};

// The label's "name" and "notes" follow "version", each only when present:
// without them the text is the same as before labels existed.
QByteArray writeProfile(const TConfigImage& image, const ProfileLabel& label = {});
// Keys in any order, any blanks, CRLF line ends and a UTF-8 byte-order mark
// are accepted; text that is not strict JSON (see readStrictJson), more
// than ProfileSizeLimit bytes, an unknown, repeated or missing key, a value
// of the wrong kind and a value the window would refuse are not. Throws
// ProfileError.
ProfileContent readProfileContent(const QByteArray& text);
// The image alone, for callers that have no use for the label.
TConfigImage readProfile(const QByteArray& text);
