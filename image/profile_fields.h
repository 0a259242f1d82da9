// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "config_image.h"

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <optional>

// Every field of the image once, under the name a profile, `set` and `diff`
// give it, in the profile's order: the identities, the band plan, the
// private channels, weather, band swap, mode, then channel.N and power.N
// for N = 1..20.
struct ProfileField {
    enum class Kind { Identity, Frequency, Power, Choice, OnOff };
    QString key;
    Kind kind;
    std::size_t offset;                 // first byte of the field
    std::size_t size;                   // bytes it covers (OnOff: the option byte)
    std::uint8_t bit = 0;               // OnOff: its bit in the option byte
    int entry = -1;                     // Frequency, Power: channel entry 0..19
    const QStringList* names = nullptr; // Choice: the group's items
};

const QList<ProfileField>& profileFields();
// The field of that key, or null.
const ProfileField* findProfileField(const QString& key);

// The field's value in a profile, in the window's words: an identity as its
// digits ("" unset), a frequency in kHz (null unset), the texts of the
// choices, "on"/"off" for the options. Damaged bytes give what the window
// shows for them (hex letters in an identity, Low for any nonzero power).
QJsonValue fieldValue(const TConfigImage& image, const ProfileField& field);

// Checks value by the window's rules and messages and, when it passes,
// writes the field's bytes into image. Returns the problem otherwise, image
// untouched. Strings of the choices match in any case.
std::optional<QString> applyProfileValue(TConfigImage& image, const ProfileField& field,
                                         const QJsonValue& value);

// The value as text, the form `set` takes: "211234560", "" for unset,
// "156025", "HOLLAND", "Low", "on". A damaged identity reads as the window
// shows it. An unknown key gives "" (findProfileField tells the keys).
QString fieldValueText(const TConfigImage& image, const QString& key);

// `set`'s KEY=VALUE: checks the text by the field's rules and writes it.
// An identity or frequency with fewer digits reads as typed into the
// window's field (the rest blank), so it meets the window's own message.
// Returns the problem (an unknown key included), image untouched then.
std::optional<QString> applyFieldValue(TConfigImage& image, const QString& key,
                                       const QString& value);

// A stretch of bytes that a profile carries as they are, under its
// "raw-bytes" key, when the field's value cannot: every field but the two
// options under its own key, "option-flags" for the whole option byte
// (bits 2-7 have no field) and "spare" for the three bytes after the mode.
struct ByteArea {
    QString key;
    std::size_t offset;
    std::size_t size;
};
const QList<ByteArea>& byteAreas();

// The key of known that an unknown key was most likely meant to be: one or
// two edits away (one for keys of up to four letters; a swap of neighbours
// is one edit), case aside, and nearer than any other. Nothing otherwise.
std::optional<QString> nearestKey(const QString& key, const QStringList& known);

// The bytes as hexadecimal digits, two a byte, in capitals: how a profile
// and `diff` show bytes no value can.
QString hexBytes(const TConfigImage& image, std::size_t offset, std::size_t size);

// One field, or one stretch of bytes no field shows ("option-flags" for
// bits 2-7 of the option byte, "spare" for the bytes after the mode), that
// differs between two images, with both values as text. Where the texts are
// the same (two damaged bytes the window shows alike), the bytes follow.
struct FieldDifference {
    QString key;
    QString first;
    QString second;
};
QList<FieldDifference> differences(const TConfigImage& a, const TConfigImage& b);
