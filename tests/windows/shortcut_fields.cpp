// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a Windows shortcut (.lnk) as Explorer would start it, so that a test
// can start the program the shortcut points to: prints its target, its
// arguments and its working folder, one "name: value" line each (an absent
// field is an empty value). Exits 1 with the reason when the file is no
// shortcut or has no local target.
//
//   shortcut_fields <file.lnk>

#include <QFile>
#include <QString>
#include <QtEndian>

#include <cstdio>
#include <optional>

namespace {
// The shell link header's size, its flags' place and the flags read here.
constexpr qsizetype HeaderSize = 0x4C;
constexpr qsizetype FlagsAt = 20;
constexpr quint32 HasTargetIdList = 0x1;
constexpr quint32 HasLinkInfo = 0x2;
constexpr quint32 HasName = 0x4;
constexpr quint32 HasRelativePath = 0x8;
constexpr quint32 HasWorkingDir = 0x10;
constexpr quint32 HasArguments = 0x20;
constexpr quint32 IsUnicode = 0x80;
// In the link information: a local path is there.
constexpr quint32 VolumeIdAndLocalBasePath = 0x1;

class Reader {
public:
    explicit Reader(QByteArray bytes) : bytes(std::move(bytes)) {}

    bool has(qsizetype at, qsizetype size) const {
        return at >= 0 && size >= 0 && at + size <= bytes.size();
    }
    std::optional<quint32> u16(qsizetype at) const {
        if (!has(at, 2))
            return std::nullopt;
        return qFromLittleEndian<quint16>(bytes.constData() + at);
    }
    std::optional<quint32> u32(qsizetype at) const {
        if (!has(at, 4))
            return std::nullopt;
        return qFromLittleEndian<quint32>(bytes.constData() + at);
    }
    // A zero-ended 8-bit string at the place, or nothing when it runs off the end.
    std::optional<QString> text8(qsizetype at) const {
        if (!has(at, 1))
            return std::nullopt;
        const qsizetype end = bytes.indexOf('\0', at);
        if (end < 0)
            return std::nullopt;
        return QString::fromLocal8Bit(bytes.mid(at, end - at));
    }
    // A counted string of the string data; moves `at` past it.
    std::optional<QString> counted(qsizetype& at, bool unicode) const {
        const auto count = u16(at);
        if (!count)
            return std::nullopt;
        const qsizetype size = qsizetype(*count) * (unicode ? 2 : 1);
        if (!has(at + 2, size))
            return std::nullopt;
        const char* start = bytes.constData() + at + 2;
        at += 2 + size;
        if (!unicode)
            return QString::fromLocal8Bit(start, size);
        QString result;
        for (qsizetype i = 0; i < size; i += 2)
            result.append(QChar(qFromLittleEndian<quint16>(start + i)));
        return result;
    }

private:
    QByteArray bytes;
};

int fail(const char* why) {
    std::fprintf(stderr, "shortcut_fields: %s\n", why);
    return 1;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2)
        return fail("usage: shortcut_fields <file.lnk>");
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return fail("the shortcut cannot be read");
    const Reader link(file.readAll());
    if (link.u32(0) != quint32(HeaderSize))
        return fail("not a shortcut: its header is not there");
    const quint32 flags = link.u32(FlagsAt).value_or(0);

    qsizetype at = HeaderSize;
    if (flags & HasTargetIdList) {
        const auto size = link.u16(at);
        if (!size)
            return fail("the item list runs off the end");
        at += 2 + *size;
    }
    QString target;
    if (flags & HasLinkInfo) {
        const auto size = link.u32(at);
        const auto infoFlags = link.u32(at + 8);
        const auto basePathAt = link.u32(at + 16);
        const auto suffixAt = link.u32(at + 24);
        if (!size || !infoFlags || !basePathAt || !suffixAt)
            return fail("the link information runs off the end");
        if (*infoFlags & VolumeIdAndLocalBasePath) {
            const auto base = link.text8(at + *basePathAt);
            const auto suffix = link.text8(at + *suffixAt);
            if (!base || !suffix)
                return fail("the local path runs off the end");
            target = *base + *suffix;
        }
        at += *size;
    }
    if (target.isEmpty())
        return fail("the shortcut names no local target");

    const bool unicode = flags & IsUnicode;
    QString workingDir, arguments;
    for (const quint32 field : {HasName, HasRelativePath, HasWorkingDir, HasArguments}) {
        if (!(flags & field))
            continue;
        const auto value = link.counted(at, unicode);
        if (!value)
            return fail("a text of the shortcut runs off the end");
        if (field == HasWorkingDir)
            workingDir = *value;
        else if (field == HasArguments)
            arguments = *value;
    }
    std::printf("target: %s\narguments: %s\nworking folder: %s\n", qPrintable(target),
                qPrintable(arguments), qPrintable(workingDir));
    return 0;
}
