// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile.h"

#include "strict_json.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {
const QByteArray Bom("\xEF\xBB\xBF");

QString formatKey() {
    return QStringLiteral("format");
}
QString versionKey() {
    return QStringLiteral("version");
}
QString nameKey() {
    return QStringLiteral("name");
}
QString notesKey() {
    return QStringLiteral("notes");
}
QString rawKey() {
    return QLatin1String(RawBytesKey);
}

// One value as JSON text, strings escaped as QtCore escapes them.
QByteArray jsonText(const QJsonValue& value) {
    // Most of a profile's keys and values are plain printable ASCII, which
    // JSON writes as it is between quotes: written so without a document.
    if (value.isString()) {
        const QString text = value.toString();
        // Text that passes needs no escaping; an empty string passes too and gives two quotes.
        // Anything else falls through to QJsonDocument below.
        if (std::all_of(text.begin(), text.end(), [](QChar c) {
                return c.unicode() >= 0x20 && c.unicode() < 0x7f && c != QLatin1Char('"') &&
                       c != QLatin1Char('\\');
            }))
            return '"' + text.toLatin1() + '"';
    }
    // A frequency: a whole number of up to twelve digits, which JSON
    // writes with its digits alone.
    if (value.isDouble()) {
        const double number = value.toDouble();
        // The sign test keeps out -0.0 as well as negative numbers, and the bound keeps the cast
        // to qint64 in range. 156025.0 is written as 156025; fractions go on to QJsonDocument.
        if (!std::signbit(number) && number < 1e12 && number == std::floor(number))
            return QByteArray::number(static_cast<qint64>(number));
    }
    if (value.isNull())
        return QByteArrayLiteral("null");
    // QJsonDocument writes an array or object, not a bare value, so the value goes in an array of
    // one and the brackets are cut off: [true] gives true.
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray member(const QString& key, const QJsonValue& value, int indent) {
    QByteArray line(indent, ' ');
    line += jsonText(key);
    line += ": ";
    line += jsonText(value);
    return line;
}

// True when the area's bytes are what its field's value writes, so the
// profile needs no raw copy of them.
bool carriedByField(const TConfigImage& image, const ByteArea& area) {
    // Tries the round trip on a copy: writes the field's shown value back and compares the area's
    // bytes. A damaged byte that shows like a regular one comes back different, so it needs the
    // raw copy; so does a value the rules refuse.
    if (const ProfileField* field = findProfileField(area.key)) {
        TConfigImage probe = image;
        if (applyProfileValue(probe, *field, fieldValue(image, *field)))
            return false;
        return std::equal(probe.begin() + static_cast<long>(area.offset),
                          probe.begin() + static_cast<long>(area.offset + area.size),
                          image.begin() + static_cast<long>(area.offset));
    }
    // The two option bits have fields of their own, so raw bytes are needed when another bit is
    // set: with no bit but those two the mask leaves 0.
    if (area.offset == offs::OptionFlags)
        return (image[offs::OptionFlags] & ~(IntWxBit | SwapBit)) == 0;
    // The spare bytes as the built-in default holds them.
    return std::equal(image.begin() + static_cast<long>(area.offset),
                      image.begin() + static_cast<long>(area.offset + area.size),
                      DefaultImage.begin() + static_cast<long>(area.offset));
}

// Reads one text in one call of read(). The parse must come first, since it fills keys_ and
// endLine_, from which fail() and checkKeys() take their line numbers; the keys and format are
// checked before the image is built from bytes and values.
class ProfileReader {
    using Members = QHash<QString, QJsonValue>;

public:
    explicit ProfileReader(const QByteArray& text) : text_(text) {}

    ProfileContent read() {
        JsonText parsed;
        try {
            parsed = readStrictJson(text_);
        } catch (const JsonSyntaxError& e) {
            throw ProfileError(shownText(e.key), e.line, e.problem);
        }
        keys_ = parsed.keys;
        endLine_ = parsed.endLine;
        if (!parsed.root.isObject())
            throw ProfileError(QString(), 1, QStringLiteral("a profile is one object, { ... }"));
        // The last value of a repeated key: the repeat itself is refused
        // below, by its place.
        for (const auto& [key, value] : parsed.members)
            top_.insert(key, value);
        const Members& top = top_;

        checkKeys(top);
        checkFormat(top);
        const ProfileLabel label{labelText(top, nameKey()), labelText(top, notesKey())};

        QJsonObject raw;
        if (top.contains(rawKey())) {
            if (!top[rawKey()].isObject())
                fail(rawKey(), QStringLiteral("must be an object of byte areas"));
            raw = top[rawKey()].toObject();
        }

        // Starts from the default so that areas not given keep its bytes. carriedByField omits
        // spare bytes equal to the default, so the two must use the same image.
        TConfigImage image = DefaultImage;
        const auto rawArea = [&](const ByteArea& area) {
            const QString where = rawKey() + QLatin1Char('.') + area.key;
            const QJsonValue value = raw[area.key];
            const QByteArray bytes = QByteArray::fromHex(value.toString().toLatin1());
            // fromHex skips characters that are not hex digits, so its result is turned back to
            // hex and compared with the text: "0G" comes back as "00" and is refused. The length
            // test makes sure that the copy below fills the area exactly.
            if (!value.isString() || value.toString().size() != 2 * static_cast<int>(area.size) ||
                bytes.toHex().toUpper() != value.toString().toLatin1().toUpper())
                fail(where, QStringLiteral("must be %1 bytes in hexadecimal").arg(area.size));
            std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<long>(area.offset));
        };
        // The raw option byte covers both options at once, under a key that is not a field's, so
        // looking for the field's own key would miss them.
        const bool optionByteRaw = raw.contains(QStringLiteral("option-flags"));
        const auto carried = [&](const ProfileField& field) {
            return raw.contains(field.key) ||
                   (field.kind == ProfileField::Kind::OnOff && optionByteRaw);
        };
        for (const ByteArea& area : byteAreas())
            if (raw.contains(area.key))
                rawArea(area);
        // Fields given as bytes are skipped: applying their value could overwrite the exact bytes
        // just copied in, or be refused.
        for (const ProfileField& field : profileFields())
            if (!carried(field))
                if (auto problem = applyProfileValue(image, field, top[field.key]))
                    fail(field.key, *problem);
        // A field given as bytes (an option, when the option byte is) must
        // still say what the window shows for them: an edited value never
        // gives way to bytes silently.
        for (const ProfileField& field : profileFields()) {
            const QJsonValue shown = fieldValue(image, field);
            // Any nonzero power shows as Low, so a raw power of that sort needs "Low" as its
            // field's value, in any case of letters; other text fails here.
            if (carried(field) && !sameValue(top[field.key], shown))
                fail(field.key,
                     QStringLiteral("does not match its bytes under \"%1\", which show %2")
                         .arg(rawKey(), QString::fromUtf8(jsonText(shown))));
        }
        return {image, label};
    }

private:
    // key is a known key: the reader's own, never one from the text.
    [[noreturn]] void fail(const QString& key, const QString& problem) const {
        throw ProfileError(key, lineOf(key), problem);
    }

    // key is "name" at the top or "raw-bytes.name" inside the raw bytes.
    int lineOf(const QString& key) const {
        QString parent;
        QString name = key;
        if (key.startsWith(rawKey() + QLatin1Char('.'))) {
            parent = rawKey();
            name = key.mid(rawKey().size() + 1);
        }
        for (const JsonKeyPlace& place : keys_)
            if (place.key == name && place.parent == parent &&
                place.depth == (parent.isEmpty() ? 1 : 2))
                return place.line;
        // A key the text lacks has no place, so the end of the text stands in.
        return endLine_;
    }

    std::optional<QString> labelText(const Members& top, const QString& key) const {
        // Keeps an absent label apart from an empty one: "name": "" gives an empty string, which
        // writeProfile writes back, while nullopt leaves the line out.
        if (!top.contains(key))
            return std::nullopt;
        if (!top[key].isString())
            fail(key, QStringLiteral("must be a string"));
        return top[key].toString();
    }

    // Ignores case in strings, as applyProfileValue does for choices, so fields with raw bytes
    // follow the same spelling rule. A string never equals a number or null.
    static bool sameValue(const QJsonValue& given, const QJsonValue& shown) {
        if (given.isString() && shown.isString())
            return given.toString().compare(shown.toString(), Qt::CaseInsensitive) == 0;
        return given == shown;
    }

    static QStringList topKeys() {
        QStringList keys{formatKey(), versionKey(), nameKey(), notesKey(), rawKey()};
        for (const ProfileField& field : profileFields())
            keys << field.key;
        return keys;
    }

    static QStringList areaKeys() {
        QStringList keys;
        for (const ByteArea& area : byteAreas())
            keys << area.key;
        return keys;
    }

    void checkKeys(const Members& top) const {
        static const QStringList known = topKeys();
        static const QStringList areas = areaKeys();
        QSet<QPair<QString, QString>> seen;
        seen.reserve(keys_.size());
        // Walks the parser's list of places rather than top, because the hash keeps one entry per
        // key and so hides repeats.
        for (const JsonKeyPlace& place : keys_) {
            if (place.depth == 2 && place.parent != rawKey())
                continue;
            // The parent is part of the identity, since a field's key may stand both at the top
            // and under raw-bytes.
            const QPair<QString, QString> id{place.parent, place.key};
            const auto shown = [&] {
                return shownText(place.parent.isEmpty()
                                     ? place.key
                                     : place.parent + QLatin1Char('.') + place.key);
            };
            // Throws directly, not through fail(): place.line is the line of the repeat, while
            // lineOf() would find the first occurrence.
            if (seen.contains(id))
                throw ProfileError(shown(), place.line, QStringLiteral("appears twice"));
            seen.insert(id);
            const QStringList& keys = place.parent.isEmpty() ? known : areas;
            if (keys.contains(place.key))
                continue;
            QString problem = place.parent.isEmpty()
                                  ? QStringLiteral("is not a key of a profile")
                                  : QStringLiteral("is not a byte area of a profile");
            if (const auto nearest = nearestKey(place.key, keys))
                problem += QStringLiteral(" (did you mean \"%1\"?)").arg(*nearest);
            throw ProfileError(shown(), place.line, problem);
        }
        // A field is required even when its bytes are given raw, because read() compares the two.
        // The label and raw-bytes may be absent.
        QStringList required{formatKey(), versionKey()};
        for (const ProfileField& field : profileFields())
            required << field.key;
        for (const QString& key : required)
            if (!top.contains(key))
                throw ProfileError(key, endLine_, QStringLiteral("is missing"));
    }

    void checkFormat(const Members& top) const {
        if (top[formatKey()] != QJsonValue(QLatin1String(ProfileFormatName)))
            fail(formatKey(),
                 QStringLiteral("must be \"%1\"").arg(QLatin1String(ProfileFormatName)));
        const QJsonValue version = top[versionKey()];
        const double number = version.toDouble();
        if (!version.isDouble() || number != std::floor(number) || number < 1)
            fail(versionKey(), QStringLiteral("must be a whole number from 1"));
        if (number > ProfileVersion)
            fail(versionKey(), QStringLiteral("is %1, from a later release; this one reads "
                                              "version %2")
                                   .arg(QString::fromUtf8(jsonText(version)))
                                   .arg(ProfileVersion));
    }

    // A reference, not a copy: the text must outlive the reader, as body does in
    // readProfileContent.
    const QByteArray& text_;
    Members top_;
    QList<JsonKeyPlace> keys_;
    int endLine_ = 1;
};

QString describe(const QString& key, int line, const QString& problem, const QString& file) {
    QString text;
    if (!file.isEmpty())
        text = QStringLiteral("File \"%1\"").arg(shownText(file, -1));
    if (line > 0)
        text += file.isEmpty() ? QStringLiteral("Line %1").arg(line)
                               : QStringLiteral(", line %1").arg(line);
    if (!key.isEmpty())
        text += QStringLiteral(", key \"%1\"").arg(key);
    return text.isEmpty() ? problem : text + QStringLiteral(": ") + problem;
}
} // namespace

ProfileError::ProfileError(const QString& key, int line, const QString& problem,
                           const QString& file)
    : std::runtime_error(describe(key, line, problem, file).toStdString()), key(key), line(line),
      problem(problem), file(file) {}

QByteArray writeProfile(const TConfigImage& image, const ProfileLabel& label) {
    QList<QByteArray> lines{member(formatKey(), QLatin1String(ProfileFormatName), 4),
                            member(versionKey(), ProfileVersion, 4)};
    if (label.name)
        lines.append(member(nameKey(), *label.name, 4));
    if (label.notes)
        lines.append(member(notesKey(), *label.notes, 4));
    for (const ProfileField& field : profileFields())
        lines.append(member(field.key, fieldValue(image, field), 4));
    QList<QByteArray> raw;
    // Adds bytes for an area when its value would not bring them back, so an image of regular
    // values gets no raw-bytes object at all.
    for (const ByteArea& area : byteAreas())
        if (!carriedByField(image, area))
            raw.append(member(area.key, hexBytes(image, area.offset, area.size), 8));
    if (!raw.isEmpty())
        lines.append("    " + jsonText(rawKey()) + ": {\n" + raw.join(",\n") + "\n    }");
    return "{\n" + lines.join(",\n") + "\n}\n";
}

ProfileContent readProfileContent(const QByteArray& text) {
    // Checked before anything is parsed: no file can keep the reader busy.
    if (text.size() > ProfileSizeLimit)
        throw ProfileError(
            QString(), 0,
            QStringLiteral("the text is %1 bytes long, more than a profile can be (1 MiB)")
                .arg(text.size()));
    const QByteArray body = text.startsWith(Bom) ? text.mid(Bom.size()) : text;
    return ProfileReader(body).read();
}

TConfigImage readProfile(const QByteArray& text) {
    // The label is still checked: a name that is not a string is refused here too.
    return readProfileContent(text).image;
}
