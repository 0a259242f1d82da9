// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile_fields.h"

#include "field_rules.h"

#include <algorithm>
#include <cmath>

namespace {
using Kind = ProfileField::Kind;

// Describes the configuration as one table of fields and converts between a field's bytes and its
// value, as JSON for the profile and as plain text for callers that name a field by key. A field's
// kind selects the reader, the rule and the save function; its place in the table sets the order
// of output. The apply functions return nothing on success or the problem as text, and they check
// before they save, so a refused value leaves the image unchanged. The table and the area list are
// built on first use and then shared.
const QLatin1String UnsetIdentity(UnsetIdentityText);
const QLatin1String UnsetFrequency(UnsetFrequencyText);
const QString On = QStringLiteral("on");
const QString Off = QStringLiteral("off");

QList<ProfileField> makeFields() {
    QList<ProfileField> fields{
        {QStringLiteral("mmsi"), Kind::Identity, offs::MMSI, offs::IdentitySize},
        {QStringLiteral("atis-mmsi"), Kind::Identity, offs::ATIS_MMSI, offs::IdentitySize},
        {QStringLiteral("band"), Kind::Choice, offs::BandSelect, 1, 0, -1, &BandNames},
        {QStringLiteral("private-channel"), Kind::Choice, offs::PrivateChannel, 1, 0, -1,
         &PrivateChannelNames},
        {QStringLiteral("int-wx"), Kind::OnOff, offs::OptionFlags, 1, IntWxBit},
        {QStringLiteral("swap-band"), Kind::OnOff, offs::OptionFlags, 1, SwapBit},
        {QStringLiteral("mode"), Kind::Choice, offs::DscAtisMode, 1, 0, -1, &ModeNames},
    };
    for (int i = 0; i < offs::EntryCount; ++i) {
        // Keys count from 1, entries from 0: entry 0 becomes "channel.1" and "power.1".
        const QString n = QString::number(i + 1);
        // offs::EntryPower is the place of the power byte within an entry and so also the number
        // of bytes before it, which serves as the size of the frequency part.
        fields.append({QStringLiteral("channel.") + n, Kind::Frequency, entryOffset(i),
                       offs::EntryPower, 0, i});
        fields.append({QStringLiteral("power.") + n, Kind::Power, entryOffset(i) + offs::EntryPower,
                       1, 0, i});
    }
    return fields;
}

// The choice a group shows for the image, as its reader gives it.
int shownChoice(const TConfigImage& image, const ProfileField& field) {
    // The default case stands for the mode, the one other Choice field in the table. A new choice
    // group needs its own case here and in saveChoice(), or it would read and write the mode.
    switch (field.offset) {
    case offs::BandSelect:
        return clampedBand(image);
    case offs::PrivateChannel:
        return readPrivateChannel(image);
    default:
        return clampedMode(image);
    }
}

void saveChoice(TConfigImage& image, const ProfileField& field, int choice) {
    switch (field.offset) {
    case offs::BandSelect:
        saveBandSelect(image, choice);
        break;
    case offs::PrivateChannel:
        savePrivateChannel(image, choice);
        break;
    default:
        saveDscAtisMode(image, choice);
    }
}

// True for an empty text too, which lets an unset identity through. Digits of other scripts are
// refused, since the comparison is with '0' to '9'.
bool allDigits(const QString& text) {
    return std::all_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

QString quotedList(const QStringList& names) {
    QStringList quoted;
    for (const QString& name : names)
        quoted << QLatin1Char('"') + name + QLatin1Char('"');
    return quoted.join(QStringLiteral(", "));
}

// An identity as the user would have typed it: "" (or the window's unset
// text) is all blank, fewer than nine digits leave the rest blank.
std::optional<QString> applyIdentity(TConfigImage& image, const ProfileField& field, QString text) {
    if (text == UnsetIdentity)
        text.clear();
    // identityProblem() looks at blanks alone, so "12345678X" has to be stopped here. Spaces are
    // taken out for the digit test but still count towards the length.
    if (text.size() > 9 || !allDigits(QString(text).remove(QLatin1Char(' '))))
        return IdentityMessage;
    // "" becomes nine blanks and passes as unset; "12345" is filled up to nine positions and then
    // refused as incomplete.
    const QString fieldText = text.leftJustified(9, QLatin1Char(' '));
    if (auto problem = identityProblem(fieldText))
        return problem;
    saveIdentity(image, field.offset, fieldText.toStdString());
    return std::nullopt;
}

// A frequency as the six positions of the window's field.
std::optional<QString> applyFrequency(TConfigImage& image, const ProfileField& field,
                                      const QString& fieldText) {
    // Six blanks pass as well and are saved like any other text, which is how a channel is unset.
    if (auto problem = frequencyProblem(fieldText))
        return problem;
    savePrivateFreq(image, field.entry, fieldText.toStdString());
    return std::nullopt;
}

std::optional<QString> applyWord(TConfigImage& image, const ProfileField& field,
                                 const QString& word) {
    switch (field.kind) {
    case Kind::Choice:
        // The position in the list is the choice that is saved: "uk" matches item 3 of BandNames,
        // so 3 goes to saveBandSelect(). Reordering a list would change what existing images and
        // profiles mean.
        for (int i = 0; i < field.names->size(); ++i)
            if (word.compare(field.names->at(i), Qt::CaseInsensitive) == 0) {
                saveChoice(image, field, i);
                return std::nullopt;
            }
        return QStringLiteral("must be one of %1").arg(quotedList(*field.names));
    case Kind::Power:
        // The saved value is not the list position: "Low" is item 0 but saves 1, "High" is item 1
        // but saves 0.
        if (word.compare(PowerNames[0], Qt::CaseInsensitive) == 0)
            savePower(image, field.entry, 1);
        else if (word.compare(PowerNames[1], Qt::CaseInsensitive) == 0)
            savePower(image, field.entry, 0);
        else
            return QStringLiteral("must be \"Low\" or \"High\"");
        return std::nullopt;
    case Kind::OnOff:
        // "on" is choice 0 and "off" choice 1, the same pairing fieldValue() uses to read them.
        if (word.compare(On, Qt::CaseInsensitive) == 0)
            saveOptionChoice(image, field.bit, 0);
        else if (word.compare(Off, Qt::CaseInsensitive) == 0)
            saveOptionChoice(image, field.bit, 1);
        else
            return QStringLiteral("must be \"on\" or \"off\"");
        return std::nullopt;
    default:
        // Identity and frequency do not get here: both callers handle those kinds before they pass
        // a word on.
        return std::nullopt;
    }
}

// Edits between two keys, a swap of neighbours counting as one.
int editDistance(const QString& a, const QString& b) {
    const qsizetype n = b.size();
    // Three rows of the distance table are enough: the current one, the one above, and the one two
    // above for swaps. previous starts as the cost of building the first j characters of b from
    // nothing, which is j.
    QList<int> before(n + 1), previous(n + 1), current(n + 1);
    for (qsizetype j = 0; j <= n; ++j)
        previous[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= n; ++j) {
            const int change = a[i - 1] == b[j - 1] ? 0 : 1;
            // The cheapest of dropping a character of a, inserting one of b, or replacing one,
            // which is free when both are equal.
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + change});
            // Two neighbours in reverse order cost one edit on top of the state before the pair:
            // "bnad" is 1 from "band", where two replacements would make it 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                current[j] = std::min(current[j], before[j - 2] + 1);
        }
        // Moves the rows up by one: before takes row i - 1, previous the row just finished, and
        // current the oldest, which the next round overwrites. The order of the two swaps matters.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    // After the last swap the finished row is in previous, not in current. With an empty a no
    // round runs and the result is the length of b.
    return previous[n];
}

bool sameBytes(const TConfigImage& a, const TConfigImage& b, std::size_t offset, std::size_t size) {
    return std::equal(a.begin() + static_cast<long>(offset),
                      a.begin() + static_cast<long>(offset + size),
                      b.begin() + static_cast<long>(offset));
}
} // namespace

// Two upper-case digits for each byte, with no separator: 0A FF gives "0AFF". offset + size must
// stay within the image.
QString hexBytes(const TConfigImage& image, std::size_t offset, std::size_t size) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(image.data() + offset),
                                          static_cast<qsizetype>(size))
                                   .toHex()
                                   .toUpper());
}

std::optional<QString> nearestKey(const QString& key, const QStringList& known) {
    // The work grows with the product of both lengths, and a key from a text can be very long;
    // beyond this length no suggestion is tried.
    constexpr int LongestChecked = 40;
    if (key.size() > LongestChecked)
        return std::nullopt;
    // Only the typed key is lowered, so the known keys must be lower case themselves for "MMSI" to
    // find "mmsi".
    const QString typed = key.toLower();
    // Short keys allow one edit, as two would turn half of a four-letter word into another.
    const int allowed = typed.size() <= 4 ? 1 : 2;
    std::optional<QString> nearest;
    // Starts one above the limit, so a candidate has to be within the limit to become the nearest.
    // One exactly at the start value sets tie while nearest is still empty, which a closer
    // candidate clears again.
    int best = allowed + 1;
    bool tie = false;
    for (const QString& candidate : known) {
        const int distance = editDistance(typed, candidate);
        if (distance < best) {
            best = distance;
            nearest = candidate;
            tie = false;
        } else if (distance == best) {
            tie = true;
        }
    }
    // Equally near candidates give no suggestion: "channel.0" is one edit from "channel.1" as well
    // as from "channel.2".
    return tie ? std::nullopt : nearest;
}

const QList<ProfileField>& profileFields() {
    static const QList<ProfileField> fields = makeFields();
    return fields;
}

// Null for an unknown key. The pointer stays valid afterwards, since it points into the static
// table.
const ProfileField* findProfileField(const QString& key) {
    for (const ProfileField& field : profileFields())
        if (field.key == key)
            return &field;
    return nullptr;
}

const QList<ByteArea>& byteAreas() {
    static const QList<ByteArea> areas = [] {
        QList<ByteArea> list;
        // The on/off fields share one byte, so they are left out here and that byte is listed once
        // below. The other areas take their field's key, by which the profile finds the field
        // again.
        for (const ProfileField& field : profileFields())
            if (field.kind != Kind::OnOff)
                list.append({field.key, field.offset, field.size});
        list.append({QStringLiteral("option-flags"), offs::OptionFlags, 1});
        list.append({QStringLiteral("spare"), offs::Spare, 3});
        return list;
    }();
    return areas;
}

QJsonValue fieldValue(const TConfigImage& image, const ProfileField& field) {
    switch (field.kind) {
    case Kind::Identity: {
        const QString text = QString::fromStdString(readIdentity(image, field.offset));
        // Unset is given as "", which applyIdentity() turns back into nine blanks.
        return text == UnsetIdentity ? QString() : text;
    }
    case Kind::Frequency: {
        const QString text = QString::fromStdString(readPrivateFreq(image, field.entry));
        if (text == UnsetFrequency)
            return QJsonValue::Null;
        // Up to twelve digits for a damaged entry: exact in a double.
        return static_cast<double>(text.toLongLong());
    }
    case Kind::Power:
        // Whatever readPower() returns other than 0 shows as "Low", while applyWord() passes 1 for
        // it, so the word alone does not tell which nonzero value was there.
        return readPower(image, field.entry) != 0 ? PowerNames[0] : PowerNames[1];
    case Kind::Choice:
        // at() needs a position inside the list, so the readers behind shownChoice() must not hand
        // out a stored byte beyond it.
        return field.names->at(shownChoice(image, field));
    case Kind::OnOff:
        return readOptionChoice(image, field.bit) == 0 ? On : Off;
    }
    return {};
}

std::optional<QString> applyProfileValue(TConfigImage& image, const ProfileField& field,
                                         const QJsonValue& value) {
    switch (field.kind) {
    case Kind::Identity:
        if (!value.isString())
            return QStringLiteral("must be a string of 9 digits, or \"\" when unset");
        // The inner message speaks of the window's dashes; a profile writes "" for unset, so the
        // problem is worded anew.
        if (applyIdentity(image, field, value.toString()))
            return QStringLiteral("must be 9 digits, or \"\" when unset");
        return std::nullopt;
    case Kind::Frequency: {
        if (value.isNull())
            return applyFrequency(image, field, QString(6, QLatin1Char(' ')));
        // Any whole number is read as one, however large (1e308, 2^63), so
        // that it meets the range below rather than the kind.
        const double khz = value.toDouble();
        if (!value.isDouble() || khz != std::floor(khz))
            return QStringLiteral("must be a whole number of kHz, or null when unset");
        const QString grid = QStringLiteral("must be a multiple of %1 kHz from %2 to %3, or null "
                                            "when unset")
                                 .arg(FreqStep)
                                 .arg(LowestFreq)
                                 .arg(HighestFreq);
        // Keeps the cast to int below defined and the text within six positions; 1e308 is refused
        // here.
        if (khz < 0 || khz > 999999)
            return grid;
        // Filled with zeros in front, not blanks: 25 becomes "000025", which counts as complete
        // and is refused by the range.
        if (applyFrequency(
                image, field,
                QString::number(static_cast<int>(khz)).rightJustified(6, QLatin1Char('0'))))
            return grid;
        return std::nullopt;
    }
    default:
        if (!value.isString())
            return QStringLiteral("must be a string");
        return applyWord(image, field, value.toString());
    }
}

QString fieldValueText(const TConfigImage& image, const QString& key) {
    const ProfileField* field = findProfileField(key);
    if (!field)
        return {};
    // fieldValue() gives a number or null for a frequency, and toString() would turn both into "".
    // The digits are therefore read directly, which also keeps leading zeros.
    if (field->kind == Kind::Frequency) {
        const QString text = QString::fromStdString(readPrivateFreq(image, field->entry));
        return text == UnsetFrequency ? QStringLiteral("") : text;
    }
    return fieldValue(image, *field).toString(QStringLiteral(""));
}

std::optional<QString> applyFieldValue(TConfigImage& image, const QString& key,
                                       const QString& value) {
    const ProfileField* field = findProfileField(key);
    if (!field) {
        QStringList keys;
        QStringList all;
        for (const ProfileField& f : profileFields()) {
            all << f.key;
            // Channel and power keys are left out of the list because the message sums them up as
            // channel.N and power.N. They stay in all, so "chanel.3" still brings up "channel.3".
            if (f.kind != Kind::Frequency && f.kind != Kind::Power)
                keys << f.key;
        }
        const std::optional<QString> nearest = nearestKey(key, all);
        return QStringLiteral("no such key%1; the keys are %2, channel.N and power.N (N = 1 to 20)")
            .arg(nearest ? QStringLiteral(" (did you mean \"%1\"?)").arg(*nearest) : QString(),
                 keys.join(QStringLiteral(", ")));
    }
    switch (field->kind) {
    case Kind::Identity:
        return applyIdentity(image, *field, value);
    case Kind::Frequency: {
        // An empty value and the window's dashes both mean unset and become six blanks.
        if (value.isEmpty() || value == UnsetFrequency)
            return applyFrequency(image, *field, QString(6, QLatin1Char(' ')));
        if (!allDigits(value))
            return FreqMessage;
        // More than six digits can only be out of range: "1550750" gets the range message, not the
        // one about six digits.
        if (value.size() > 6)
            return FreqRangeMessage;
        // Filled with blanks behind, unlike the profile's number: "1550" becomes "1550  " and is
        // refused as incomplete.
        return applyFrequency(image, *field, value.leftJustified(6, QLatin1Char(' ')));
    }
    default:
        return applyWord(image, *field, value);
    }
}

// Compares stored bytes, not shown values, so that two images which look alike in the window but
// differ in a byte are still told apart.
QList<FieldDifference> differences(const TConfigImage& a, const TConfigImage& b) {
    QList<FieldDifference> found;
    const auto add = [&](const QString& key, QString first, QString second, std::size_t offset,
                         std::size_t size) {
        // When both sides read the same, the bytes are added to show the difference: power bytes
        // 01 and 02 that both read as Low appear as "Low (bytes 01)" and "Low (bytes 02)".
        if (first == second) {
            first += QStringLiteral(" (bytes %1)").arg(hexBytes(a, offset, size));
            second += QStringLiteral(" (bytes %1)").arg(hexBytes(b, offset, size));
        }
        found.append({key, first, second});
    };
    for (const ProfileField& field : profileFields()) {
        // An on/off field compares its own bit alone; comparing the whole shared byte would report
        // "swap-band" when just "int-wx" has changed.
        const bool same = field.kind == Kind::OnOff
                              ? ((a[field.offset] ^ b[field.offset]) & field.bit) == 0
                              : sameBytes(a, b, field.offset, field.size);
        if (!same)
            add(field.key, fieldValueText(a, field.key), fieldValueText(b, field.key), field.offset,
                field.size);
    }
    constexpr std::uint8_t OtherOptionBits = static_cast<std::uint8_t>(~(IntWxBit | SwapBit));
    // Bits that belong to no field are reported once, with the whole byte in hexadecimal on each
    // side, so the two known bits show up in it as well.
    if (((a[offs::OptionFlags] ^ b[offs::OptionFlags]) & OtherOptionBits) != 0)
        found.append({QStringLiteral("option-flags"), hexBytes(a, offs::OptionFlags, 1),
                      hexBytes(b, offs::OptionFlags, 1)});
    if (!sameBytes(a, b, offs::Spare, 3))
        found.append(
            {QStringLiteral("spare"), hexBytes(a, offs::Spare, 3), hexBytes(b, offs::Spare, 3)});
    return found;
}
