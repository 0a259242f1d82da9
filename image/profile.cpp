// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <algorithm>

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

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One value as JSON text, strings escaped as QtCore escapes them.
QByteArray jsonText(const QJsonValue& value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray member(const QString& key, const QJsonValue& value, int indent) {
    return QByteArray(indent, ' ') + jsonText(key) + ": " + jsonText(value);
}

QString hexOf(const TConfigImage& image, const ByteArea& area) {
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(image.data() + area.offset),
                                          static_cast<qsizetype>(area.size))
                                   .toHex()
                                   .toUpper());
}

// True when the area's bytes are what its field's value writes, so the
// profile needs no raw copy of them.
bool carriedByField(const TConfigImage& image, const ByteArea& area) {
    if (const ProfileField* field = findProfileField(area.key)) {
        TConfigImage probe = image;
        if (applyProfileValue(probe, *field, fieldValue(image, *field)))
            return false;
        return std::equal(probe.begin() + static_cast<long>(area.offset),
                          probe.begin() + static_cast<long>(area.offset + area.size),
                          image.begin() + static_cast<long>(area.offset));
    }
    if (area.offset == offs::OptionFlags)
        return (image[offs::OptionFlags] & ~(IntWxBit | SwapBit)) == 0;
    // The spare bytes as the built-in default holds them.
    return std::equal(image.begin() + static_cast<long>(area.offset),
                      image.begin() + static_cast<long>(area.offset + area.size),
                      DefaultImage.begin() + static_cast<long>(area.offset));
}

// Where each key stands in the text: QJsonDocument keeps no positions.
struct KeyPlace {
    QString key;
    QString parent; // the key of the object holding it; empty at the top
    int depth;
    int line;
};
struct TextMap {
    QList<KeyPlace> keys;
    int endLine = 1; // the line of the closing brace of the top object
};

TextMap mapKeys(const QByteArray& text) {
    TextMap map;
    QStringList open; // per open object or array: the key whose value it is
    QString pending;
    int line = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            ++line;
        } else if (c == '{' || c == '[') {
            open.append(pending);
            pending.clear();
        } else if (c == '}' || c == ']') {
            if (!open.isEmpty())
                open.removeLast();
            if (open.isEmpty())
                map.endLine = line;
        } else if (c == '"') {
            const qsizetype start = i + 1;
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
            const QString string = QString::fromUtf8(text.mid(start, i - start));
            const int stringLine = line;
            qsizetype j = i + 1;
            while (j < text.size() && isBlank(text[j]))
                ++j;
            if (j < text.size() && text[j] == ':') {
                const QString parent = open.size() >= 2 ? open.last() : QString();
                map.keys.append({string, parent, static_cast<int>(open.size()), stringLine});
                pending = string;
            }
        }
    }
    return map;
}

class ProfileReader {
public:
    explicit ProfileReader(const QByteArray& text) : text_(text) {}

    ProfileContent read() {
        QJsonParseError parse{};
        const QJsonDocument document = QJsonDocument::fromJson(text_, &parse);
        if (parse.error != QJsonParseError::NoError)
            throw ProfileError(QString(), lineOfOffset(parse.offset), parse.errorString());
        map_ = mapKeys(text_);
        if (!document.isObject())
            throw ProfileError(QString(), 1, QStringLiteral("a profile is one object, { ... }"));
        const QJsonObject top = document.object();

        checkKeys(top);
        checkFormat(top);
        const ProfileLabel label{labelText(top, nameKey()), labelText(top, notesKey())};

        QJsonObject raw;
        if (top.contains(rawKey())) {
            if (!top[rawKey()].isObject())
                fail(rawKey(), QStringLiteral("must be an object of byte areas"));
            raw = top[rawKey()].toObject();
        }

        TConfigImage image = DefaultImage;
        const auto rawArea = [&](const ByteArea& area) {
            const QString where = rawKey() + QLatin1Char('.') + area.key;
            const QJsonValue value = raw[area.key];
            const QByteArray bytes = QByteArray::fromHex(value.toString().toLatin1());
            if (!value.isString() || value.toString().size() != 2 * static_cast<int>(area.size) ||
                bytes.toHex().toUpper() != value.toString().toLatin1().toUpper())
                fail(where, QStringLiteral("must be %1 bytes in hexadecimal").arg(area.size));
            std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<long>(area.offset));
        };
        const bool optionByteRaw = raw.contains(QStringLiteral("option-flags"));
        const auto carried = [&](const ProfileField& field) {
            return raw.contains(field.key) ||
                   (field.kind == ProfileField::Kind::OnOff && optionByteRaw);
        };
        for (const ByteArea& area : byteAreas())
            if (raw.contains(area.key))
                rawArea(area);
        for (const ProfileField& field : profileFields())
            if (!carried(field))
                if (auto problem = applyProfileValue(image, field, top[field.key]))
                    fail(field.key, *problem);
        // A field given as bytes (an option, when the option byte is) must
        // still say what the window shows for them: an edited value never
        // gives way to bytes silently.
        for (const ProfileField& field : profileFields()) {
            const QJsonValue shown = fieldValue(image, field);
            if (carried(field) && !sameValue(top[field.key], shown))
                fail(field.key,
                     QStringLiteral("does not match its bytes under \"%1\", which show %2")
                         .arg(rawKey(), QString::fromUtf8(jsonText(shown))));
        }
        return {image, label};
    }

private:
    [[noreturn]] void fail(const QString& key, const QString& problem) const {
        throw ProfileError(key, lineOf(key), problem);
    }

    int lineOfOffset(qsizetype offset) const {
        return 1 + static_cast<int>(text_.left(offset).count('\n'));
    }

    // key is "name" at the top or "raw-bytes.name" inside the raw bytes.
    int lineOf(const QString& key) const {
        QString parent;
        QString name = key;
        if (key.startsWith(rawKey() + QLatin1Char('.'))) {
            parent = rawKey();
            name = key.mid(rawKey().size() + 1);
        }
        for (const KeyPlace& place : map_.keys)
            if (place.key == name && place.parent == parent &&
                place.depth == (parent.isEmpty() ? 1 : 2))
                return place.line;
        return map_.endLine;
    }

    std::optional<QString> labelText(const QJsonObject& top, const QString& key) const {
        if (!top.contains(key))
            return std::nullopt;
        if (!top[key].isString())
            fail(key, QStringLiteral("must be a string"));
        return top[key].toString();
    }

    static bool sameValue(const QJsonValue& given, const QJsonValue& shown) {
        if (given.isString() && shown.isString())
            return given.toString().compare(shown.toString(), Qt::CaseInsensitive) == 0;
        return given == shown;
    }

    void checkKeys(const QJsonObject& top) const {
        QList<QPair<QString, QString>> seen;
        for (const KeyPlace& place : map_.keys) {
            if (place.depth > 2 || (place.depth == 2 && place.parent != rawKey()))
                continue;
            const QPair<QString, QString> id{place.parent, place.key};
            const QString shown =
                place.parent.isEmpty() ? place.key : place.parent + QLatin1Char('.') + place.key;
            if (seen.contains(id))
                throw ProfileError(shown, place.line, QStringLiteral("appears twice"));
            seen.append(id);
            const bool known =
                place.parent.isEmpty()
                    ? place.key == formatKey() || place.key == versionKey() ||
                          place.key == nameKey() || place.key == notesKey() ||
                          place.key == rawKey() || findProfileField(place.key)
                    : std::any_of(byteAreas().begin(), byteAreas().end(),
                                  [&](const ByteArea& area) { return area.key == place.key; });
            if (!known)
                throw ProfileError(shown, place.line,
                                   place.parent.isEmpty()
                                       ? QStringLiteral("is not a key of a profile")
                                       : QStringLiteral("is not a byte area of a profile"));
        }
        QStringList required{formatKey(), versionKey()};
        for (const ProfileField& field : profileFields())
            required << field.key;
        for (const QString& key : required)
            if (!top.contains(key))
                throw ProfileError(key, map_.endLine, QStringLiteral("is missing"));
    }

    void checkFormat(const QJsonObject& top) const {
        if (top[formatKey()] != QJsonValue(QLatin1String(ProfileFormatName)))
            fail(formatKey(),
                 QStringLiteral("must be \"%1\"").arg(QLatin1String(ProfileFormatName)));
        const QJsonValue version = top[versionKey()];
        if (!version.isDouble() || version.toDouble() != version.toInt() || version.toInt() < 1)
            fail(versionKey(), QStringLiteral("must be a whole number from 1"));
        if (version.toInt() > ProfileVersion)
            fail(versionKey(), QStringLiteral("is %1, from a later release; this one reads "
                                              "version %2")
                                   .arg(version.toInt())
                                   .arg(ProfileVersion));
    }

    const QByteArray& text_;
    TextMap map_;
};

QString describe(const QString& key, int line, const QString& problem, const QString& file) {
    QString text = file.isEmpty() ? QStringLiteral("Line %1").arg(line)
                                  : QStringLiteral("File \"%1\", line %2").arg(file).arg(line);
    if (!key.isEmpty())
        text += QStringLiteral(", key \"%1\"").arg(key);
    return text + QStringLiteral(": ") + problem;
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
    for (const ByteArea& area : byteAreas())
        if (!carriedByField(image, area))
            raw.append(member(area.key, hexOf(image, area), 8));
    if (!raw.isEmpty())
        lines.append("    " + jsonText(rawKey()) + ": {\n" + raw.join(",\n") + "\n    }");
    return "{\n" + lines.join(",\n") + "\n}\n";
}

ProfileContent readProfileContent(const QByteArray& text) {
    const QByteArray body = text.startsWith(Bom) ? text.mid(Bom.size()) : text;
    return ProfileReader(body).read();
}

TConfigImage readProfile(const QByteArray& text) {
    return readProfileContent(text).image;
}
