// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_file.h"

#include "file_platform.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <utility>

QString settingsPath(const QString& exeDir) {
    return exeDir + QLatin1String(SettingsFileName);
}

namespace {
const QByteArray Utf8Bom("\xEF\xBB\xBF");
const QByteArray Utf16LeBom("\xFF\xFE");
const QByteArray Utf16BeBom("\xFE\xFF");

constexpr auto ImageBytes = static_cast<qsizetype>(sizeof(TConfigImage));

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Where the first character after blanks stands, from offset i.
qsizetype skipBlanks(const QByteArray& text, qsizetype i) {
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return i;
}

// The image with the first bytes of bytes over those of under, at most 97.
TConfigImage imageFromStart(const QByteArray& bytes, TConfigImage image = {}) {
    const qsizetype n = std::min(bytes.size(), ImageBytes);
    std::copy(bytes.begin(), bytes.begin() + n, image.begin());
    return image;
}

SettingsDocument imageDocument(const TConfigImage& image) {
    return SettingsDocument{image, SettingsForm::Image, {}};
}

SettingsDocument profileDocument(const QByteArray& text, const QString& name) {
    try {
        ProfileContent content = readProfileContent(text);
        return SettingsDocument{content.image, SettingsForm::Profile, std::move(content.label)};
    } catch (const ProfileError& e) {
        throw ProfileError(e.key, e.line, e.problem, name);
    }
}

QString sizeInWords(qsizetype size) {
    return size == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(size);
}

[[noreturn]] void refuseContent(const QByteArray& bytes, const QString& name) {
    const QString reason =
        bytes.isEmpty() ? QStringLiteral("It is empty, neither an image of %1 bytes nor a profile")
                              .arg(ImageBytes)
                        : QStringLiteral("It is %1, neither an image of %2 bytes nor a profile "
                                         "(a profile begins with \"{\")")
                              .arg(sizeInWords(bytes.size()))
                              .arg(ImageBytes);
    throw SettingsContentError(FileError::Step::Read, name, reason);
}

// A comment line ("//" or "#") before the profile's "{": JSON has none, and
// the profile has its notes for what a comment would say.
void refuseLeadingComment(const QByteArray& text, qsizetype start, const QString& name) {
    int line = 1;
    for (qsizetype i = start; i < text.size();) {
        i = skipBlanks(text, i);
        if (i >= text.size() || text[i] == '{')
            return;
        if (text[i] != '#' && !text.mid(i).startsWith("//"))
            return;
        line = 1 + static_cast<int>(text.left(i).count('\n'));
        if (text.indexOf('{', i) < 0)
            return;
        throw ProfileError({}, line,
                           QStringLiteral("JSON has no comments: use the profile's notes"), name);
    }
}

// A UTF-16 text with its byte-order mark as UTF-8, for the profile reader;
// its lines stay where they were.
QByteArray utf8FromUtf16(const QByteArray& bytes, QStringConverter::Encoding encoding,
                         const QString& name) {
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes.mid(2));
    if (decoder.hasError() || !QStringView(text).isValidUtf16())
        throw SettingsContentError(
            FileError::Step::Read, name,
            QStringLiteral("It begins as UTF-16 text but is not valid UTF-16"));
    return text.toUtf8();
}

SettingsDocument namedDocument(const QByteArray& bytes, const QString& name) {
    if (bytes.size() > NamedFileSizeLimit)
        throw SettingsContentError(
            FileError::Step::Read, name,
            QStringLiteral("It is larger than 1 MiB, more than any settings file"));
    if (bytes.size() == ImageBytes)
        return imageDocument(imageFromStart(bytes));
    QByteArray text = bytes;
    if (bytes.startsWith(Utf16LeBom))
        text = utf8FromUtf16(bytes, QStringConverter::Utf16LE, name);
    else if (bytes.startsWith(Utf16BeBom))
        text = utf8FromUtf16(bytes, QStringConverter::Utf16BE, name);
    const qsizetype start = text.startsWith(Utf8Bom) ? Utf8Bom.size() : 0;
    const qsizetype first = skipBlanks(text, start);
    // UTF-16 without its mark cannot be told from binary bytes for sure,
    // but a brace beside a zero byte says what it most likely is.
    if (text.mid(first).startsWith(QByteArray("{\0", 2)) ||
        text.mid(first).startsWith(QByteArray("\0{", 2)))
        throw SettingsContentError(
            FileError::Step::Read, name,
            QStringLiteral("It looks like UTF-16 text without its byte-order mark: "
                           "save it as UTF-8"));
    if (first < text.size() && text[first] == '{')
        return profileDocument(text, name);
    refuseLeadingComment(text, start, name);
    refuseContent(bytes, name);
}

// Reads at most limit bytes from device, to its end. An unbuffered file or
// pipe gives nothing only at its end.
QByteArray readUpTo(QIODevice& device, qint64 limit, const QString& name) {
    QByteArray bytes;
    while (bytes.size() < limit) {
        const QByteArray chunk = device.read(limit - bytes.size());
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    if (const auto* file = qobject_cast<QFileDevice*>(&device);
        file && file->error() != QFileDevice::NoError)
        throw FileError(FileError::Step::Read, name, file->errorString());
    return bytes;
}
} // namespace

SettingsDocument settingsDocumentFromBytes(const QByteArray& bytes, ContentRule rule,
                                           const QString& name) {
    if (rule == ContentRule::DefaultFile)
        return imageDocument(imageFromStart(bytes));
    return namedDocument(bytes, name);
}

QByteArray readNamedBytes(QIODevice& device, const QString& name) {
    return readUpTo(device, NamedFileSizeLimit + 1, name);
}

namespace {
// At most limit bytes of the file at path, which is there: a folder and a
// device are refused.
QByteArray readBoundedFile(const QString& path, FileKind kind, qint64 limit) {
    switch (kind) {
    case FileKind::Missing:
        throw FileError::noSuchFile(path);
    case FileKind::Folder:
        throw FileError(FileError::Step::Open, path, QStringLiteral("It is a folder"));
    case FileKind::Device:
        // Never read: a terminal would wait for a person, a disk would pour.
        throw FileError(FileError::Step::Open, path, QStringLiteral("It is a device, not a file"));
    case FileKind::Regular:
    case FileKind::Pipe:
    case FileKind::Other:
        break;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw FileError(FileError::Step::Open, path, file.errorString());
    return readUpTo(file, limit, path);
}

// A short file beside the executable fills only its own bytes of under.
std::optional<SettingsDocument> readDocument(const QString& path, ContentRule rule,
                                             const TConfigImage& under) {
    const FileKind kind = kindOfFile(path);
    // Beside the executable, only a plain file counts as the settings file.
    if (rule == ContentRule::DefaultFile && kind != FileKind::Regular)
        return std::nullopt;
    if (kind == FileKind::Missing)
        return std::nullopt;
    // The file beside the executable gives no more than the image's bytes.
    const qint64 limit = rule == ContentRule::DefaultFile ? ImageBytes : NamedFileSizeLimit + 1;
    const QByteArray bytes = readBoundedFile(path, kind, limit);
    if (rule == ContentRule::DefaultFile)
        return imageDocument(imageFromStart(bytes, under));
    return namedDocument(bytes, path);
}
} // namespace

QByteArray readNamedFile(const QString& path) {
    return readBoundedFile(path, kindOfFile(path), NamedFileSizeLimit + 1);
}

std::optional<SettingsDocument> readSettingsDocument(const QString& path, ContentRule rule) {
    return readDocument(path, rule, {});
}

QByteArray settingsBytes(const SettingsDocument& document) {
    if (document.form == SettingsForm::Profile)
        return writeProfile(document.image, document.label);
    return QByteArray(reinterpret_cast<const char*>(document.image.data()), ImageBytes);
}

void writeSettingsDocument(const QString& path, const SettingsDocument& document) {
    saveFileBytes(path, settingsBytes(document),
                  document.form == SettingsForm::Profile ? InPlaceTail::Blanks : InPlaceTail::Cut);
}

SettingsForm formForNewFile(const QString& path) {
    return path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive) ? SettingsForm::Profile
                                                                      : SettingsForm::Image;
}

void saveFileBytes(const QString& path, const QByteArray& bytes, InPlaceTail tail) {
    const FileSizeLimitAsError limitAsError;
    const QFileInfo existing(path);
    // Said here, in the system's words: the temporary file's own refusal
    // would name the path a second time.
    if (existing.isFile())
        if (const int error = writeAccessError(path); error != 0)
            throw FileError(FileError::Step::Create, path, FileError::systemReason(error));
    QSaveFile file(path);
    const auto fail = [&] { return FileError(FileError::Step::Create, path, file.errorString()); };
    // Unbuffered, so a short write (full disk, size limit) shows in write()'s
    // result; a buffered write would only fail silently at commit.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        // A folder the user may not write, holding a file the user may (one
        // handed out by an administrator), leaves no room for a temporary
        // file: the file is then written over in place. Only a refused
        // temporary file leads there, never a full disk.
        if (existing.isFile() && !QFileInfo(existing.absolutePath()).isWritable() &&
            writeFileInPlace(path, bytes, tail == InPlaceTail::Blanks))
            return;
        throw fail();
    }
    if (existing.isFile())
        keepOwnerAndMode(file.handle(), path);
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        // A short write leaves the device without an error of its own: name the system's.
        const QString reason = errno != 0 ? FileError::systemReason(errno) : file.errorString();
        throw FileError(FileError::Step::Write, path, reason);
    }
    if (!file.commit())
        throw fail();
}

void removeStaleTemporaryFiles(const QString& path) {
    const QFileInfo settings(path);
    const QRegularExpression temporaryName(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(settings.fileName()) + QStringLiteral("\\.[A-Za-z]{6}")));
    QDirIterator entries(settings.absolutePath(), QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        // The name first: it costs nothing, and rules out the settings file.
        if (!temporaryName.match(entries.fileName()).hasMatch())
            continue;
        const QFileInfo candidate = entries.fileInfo();
        if (!candidate.isSymLink() && candidate.isFile() && ownedByUser(candidate))
            QFile::remove(candidate.absoluteFilePath());
    }
}

bool loadSettings(const QString& path, TConfigImage& image) {
    const auto document = readDocument(path, ContentRule::DefaultFile, image);
    if (!document)
        return false;
    image = document->image;
    return true;
}

void saveSettings(const QString& path, const TConfigImage& image) {
    writeSettingsDocument(path, imageDocument(image));
}

void saveSettingsFile(const QString& path, const TConfigImage& image, SettingsForm form) {
    writeSettingsDocument(path, SettingsDocument{image, form, {}});
}
