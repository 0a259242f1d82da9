// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings_file.h"

#include "bounded_read.h"

#include "file_platform.h"
#include "in_parallel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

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
    // A read reserves all it asks for: a file of known size is asked for
    // its size and one byte more (that it grew), anything else in chunks.
    const qint64 known = device.isSequential() ? -1 : device.size() - device.pos();
    const qint64 chunkSize = known > 0 ? known + 1 : qint64(64 * 1024);
    while (bytes.size() < limit) {
        const QByteArray chunk = device.read(std::min(limit - bytes.size(), chunkSize));
        if (chunk.isEmpty())
            break;
        bytes += chunk;
    }
    // What a short read holds is kept in a buffer of its own size.
    if (bytes.capacity() - bytes.size() > 4096)
        bytes.squeeze();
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
    // A named file too large is refused before it is read, with its size.
    if (rule == ContentRule::NamedFile && kind == FileKind::Regular)
        if (const qint64 size = QFileInfo(path).size(); size > NamedFileSizeLimit)
            throw SettingsContentError(
                FileError::Step::Read, path,
                tooLargeReason(size, {QStringLiteral("a settings file"), NamedFileSizeLimit}));
    // The file beside the executable gives no more than the image's bytes.
    const qint64 limit = rule == ContentRule::DefaultFile ? ImageBytes : NamedFileSizeLimit + 1;
    const QByteArray bytes = readBoundedFile(path, kind, limit);
    if (rule == ContentRule::DefaultFile)
        return imageDocument(imageFromStart(bytes, under));
    return namedDocument(bytes, path);
}
} // namespace

QByteArray readNamedFile(const QString& path, const QString& kind) {
    return readOrdinaryFile(path, {kind, NamedFileSizeLimit});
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

namespace {
// The program's temporary files are hidden and carry its own ending, so
// that none can be taken for a file a person named: ".Veskal.Dat.k3Xw9q" +
// TemporarySuffix beside Veskal.Dat.
const QString TemporarySuffix = QStringLiteral(".veskal-saving");

QString temporaryNamePattern(const QString& fileName) {
    return QStringLiteral("\\.") + QRegularExpression::escape(fileName) +
           QStringLiteral("\\.[A-Za-z0-9]{6}") + QRegularExpression::escape(TemporarySuffix);
}

// The file a save writes: a link's own target, as far as the links go.
QString savedFilePath(const QString& path) {
    QFileInfo file(path);
    for (int depth = 0; depth < 16 && file.isSymLink(); ++depth)
        file = QFileInfo(file.symLinkTarget());
    return file.isSymLink() ? path : file.absoluteFilePath();
}
} // namespace

bool makeFolderOnDisk(const QString& folder) {
    QStringList missing;
    for (QFileInfo level(QFileInfo(folder).absoluteFilePath()); !level.exists();
         level = QFileInfo(level.absolutePath())) {
        missing.prepend(level.absoluteFilePath());
        if (level.isRoot())
            break;
    }
    if (!QDir().mkpath(folder))
        return false;
    // Each new folder's name is in its parent: synced there, or a power cut
    // could take the folder away with what is saved in it.
    for (const QString& level : missing) {
        try {
            syncFolder(QFileInfo(level).absolutePath(), level);
        } catch (const FileError&) {
            return false;
        }
    }
    return true;
}

QString userDataFolder() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/Veskal");
}

namespace {
// The copy an in-place rewrite keeps of a profile while it writes it over:
// in the user's data folder, named after the file and its full path.
// The file's one full name, links resolved: every name of a file meets at
// one copy.
QString fullName(const QString& path) {
    const QFileInfo file(path);
    return file.canonicalFilePath().isEmpty() ? file.absoluteFilePath() : file.canonicalFilePath();
}

QString rewriteCopyPath(const QString& path) {
    const QString folder = userDataFolder();
    if (folder.isEmpty())
        return {};
    const QString full = fullName(path);
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(full.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    return folder + QLatin1Char('/') + QFileInfo(full).fileName() + QLatin1Char('.') + hash +
           QStringLiteral(".veskal-rewrite");
}

// The copy's first line; then the file's full path, the two sizes, and the
// old bytes followed by the new ones.
const QByteArray RewriteCopyMark("Veskal rewrite in place 1\n");

struct RewriteCopy {
    QString path;
    QByteArray oldBytes;
    QByteArray newBytes;
};

QByteArray rewriteCopyBytes(const RewriteCopy& copy) {
    return RewriteCopyMark + copy.path.toUtf8() + '\n' + QByteArray::number(copy.oldBytes.size()) +
           ' ' + QByteArray::number(copy.newBytes.size()) + '\n' + copy.oldBytes + copy.newBytes;
}

std::optional<RewriteCopy> readRewriteCopy(const QString& copyPath) {
    QFile file(copyPath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(4 * NamedFileSizeLimit);
    if (!bytes.startsWith(RewriteCopyMark))
        return std::nullopt;
    const qsizetype pathEnd = bytes.indexOf('\n', RewriteCopyMark.size());
    const qsizetype sizesEnd = pathEnd < 0 ? -1 : bytes.indexOf('\n', pathEnd + 1);
    if (sizesEnd < 0)
        return std::nullopt;
    const QList<QByteArray> sizes = bytes.mid(pathEnd + 1, sizesEnd - pathEnd - 1).split(' ');
    bool oldOk = false, newOk = false;
    const qsizetype oldSize = sizes.size() == 2 ? sizes[0].toLongLong(&oldOk) : 0;
    const qsizetype newSize = sizes.size() == 2 ? sizes[1].toLongLong(&newOk) : 0;
    if (!oldOk || !newOk || oldSize < 0 || newSize < 0 ||
        bytes.size() != sizesEnd + 1 + oldSize + newSize)
        return std::nullopt;
    return RewriteCopy{
        QString::fromUtf8(bytes.mid(RewriteCopyMark.size(), pathEnd - RewriteCopyMark.size())),
        bytes.mid(sizesEnd + 1, oldSize), bytes.mid(sizesEnd + 1 + oldSize, newSize)};
}

// A profile written over in place. One write over the old bytes and a
// sync are not enough against a power cut: the disk may keep any of the
// write's sectors, or the new length without the bytes, and a torn profile
// may even parse. So a copy of the old bytes and of the new ones is first
// on the disk in the user's data folder; then the file is written over and
// synced; then the copy goes. A power cut before the copy is whole leaves
// the old file; after it, whatever the file holds, the next start or
// command finds the copy, and puts the new bytes back where the file is
// neither the old nor the new (finishInterruptedRewrite). Where no copy can
// be kept (no data folder), the one padded write is all there is. An image
// (97 bytes) is one sector, which the disk writes whole: it needs no copy.
bool rewriteInPlace(const QString& path, const QByteArray& bytes, InPlaceTail tail) {
    if (tail == InPlaceTail::Cut)
        return writeFileInPlace(path, bytes, false);
    const QString copyPath = rewriteCopyPath(path);
    bool copied = false;
    if (!copyPath.isEmpty() && makeFolderOnDisk(QFileInfo(copyPath).absolutePath())) {
        QFile old(path);
        // A file this user may only write has no old bytes to keep: the copy
        // then holds the new ones only, which is what it puts back.
        const QByteArray oldBytes =
            old.open(QIODevice::ReadOnly) ? old.read(NamedFileSizeLimit + 1) : QByteArray();
        try {
            saveFileBytes(copyPath, rewriteCopyBytes({fullName(path), oldBytes, bytes}));
            copied = true;
        } catch (const FileError&) {
        }
    }
    const bool written = writeFileInPlace(path, bytes, true);
    if (copied)
        QFile::remove(copyPath);
    return written;
}
} // namespace

std::optional<QString> finishInterruptedRewrite(const QString& path) {
    const QString copyPath = rewriteCopyPath(path);
    if (copyPath.isEmpty() || !QFileInfo::exists(copyPath))
        return std::nullopt;
    const std::optional<RewriteCopy> copy = readRewriteCopy(copyPath);
    if (!copy || copy->path != fullName(path))
        return std::nullopt;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray held = file.read(NamedFileSizeLimit + 1);
        file.close();
        if (held == copy->newBytes || held == copy->oldBytes) {
            QFile::remove(copyPath);
            return std::nullopt;
        }
    }
    try {
        if (!writeFileInPlace(path, copy->newBytes, true))
            return std::nullopt;
    } catch (const FileError& failure) {
        return QStringLiteral("%1 was cut off while it was saved, and the settings it was being "
                              "saved with could not be put back: %2 They are kept in \"%3\".")
            .arg(path, failure.reason, QDir::toNativeSeparators(copyPath));
    }
    QFile::remove(copyPath);
    return QStringLiteral("%1 was cut off while it was saved: the settings it was being saved "
                          "with were put back.")
        .arg(path);
}

QString writeTemporaryBeside(const QString& path, const QByteArray& bytes, const QString& model,
                             const QString& shown, NewFileSync sync) {
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const QFileInfo target(path);
    for (int attempt = 0;; ++attempt) {
        QString tag;
        for (int i = 0; i < 6; ++i)
            tag += QLatin1Char(Letters[QRandomGenerator::global()->bounded(62)]);
        const QString temporary = target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                                  QLatin1Char('.') + tag + TemporarySuffix;
        if (writeNewFile(temporary, bytes, model, shown, sync))
            return temporary;
        if (attempt == 100)
            throw FileError(FileError::Step::Create, shown, FileError::systemReason(EEXIST));
    }
}

void saveFileBytes(const QString& path, const QByteArray& bytes, InPlaceTail tail) {
    const FileSizeLimitAsError limitAsError;
    const QString target = savedFilePath(path);
    const QFileInfo existing(target);
    if (existing.isDir())
        throw FileError(FileError::Step::Create, path, QStringLiteral("It is a folder"));
    // Said here, in the system's words: the temporary file's own refusal
    // would name the path a second time.
    if (existing.isFile())
        if (const int error = writeAccessError(target); error != 0)
            throw FileError(FileError::Step::Create, path, FileError::systemReason(error));
    // The new bytes go to a temporary file beside the old one, reach the
    // disk, and then take its name in one rename; the folder is synced
    // after it, so that a save that has returned survives a power cut.
    QString temporary;
    try {
        temporary =
            writeTemporaryBeside(target, bytes, existing.isFile() ? target : QString(), path);
    } catch (const FileError& failure) {
        // A folder the user may not write, holding a file the user may (one
        // handed out by an administrator), leaves no room for a temporary
        // file: the file is then written over in place. Only a refused
        // temporary file leads there, never a full disk.
        if (failure.step == FileError::Step::Create && existing.isFile() &&
            !QFileInfo(existing.absolutePath()).isWritable() && rewriteInPlace(target, bytes, tail))
            return;
        throw;
    }
    try {
        renameOver(temporary, target, path);
    } catch (...) {
        QFile::remove(temporary);
        throw;
    }
    syncFolder(existing.absolutePath(), path);
}

void removeStaleTemporaryFiles(const QString& path) {
    const QFileInfo settings(path);
    const QRegularExpression temporaryName(
        QRegularExpression::anchoredPattern(temporaryNamePattern(settings.fileName())));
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

namespace {
// Removes the program's temporary files of the files named in one look at
// each folder, for a batch of many.
void removeStaleTemporaryFilesOf(const std::vector<FileToWrite>& files) {
    QHash<QString, QSet<QString>> namesIn;
    for (const FileToWrite& file : files) {
        const QFileInfo info(file.path);
        namesIn[info.absolutePath()].insert(info.fileName());
    }
    const QRegularExpression temporaryName(QRegularExpression::anchoredPattern(
        QStringLiteral("\\.(.+)\\.[A-Za-z0-9]{6}") + QRegularExpression::escape(TemporarySuffix)));
    for (auto folder = namesIn.cbegin(); folder != namesIn.cend(); ++folder) {
        QDirIterator entries(folder.key(), QDir::Files | QDir::Hidden | QDir::System);
        while (entries.hasNext()) {
            entries.next();
            const QRegularExpressionMatch match = temporaryName.match(entries.fileName());
            if (!match.hasMatch() || !folder.value().contains(match.captured(1)))
                continue;
            const QFileInfo candidate = entries.fileInfo();
            if (!candidate.isSymLink() && candidate.isFile() && ownedByUser(candidate))
                QFile::remove(candidate.absoluteFilePath());
        }
    }
}
} // namespace

void writeFilesTogether(const std::vector<FileToWrite>& files, const PutInPlace& putInPlace) {
    if (files.empty())
        return;
    const FileSizeLimitAsError limitAsError;
    removeStaleTemporaryFilesOf(files);
    QStringList folders;
    for (const FileToWrite& file : files)
        if (const QString folder = QFileInfo(file.path).absolutePath(); !folders.contains(folder))
            folders << folder;
    // A few at a time as well: each file's lock is held only while it is
    // renamed.
    const auto putEach = [&](const std::function<void(std::size_t)>& put) {
        eachInParallel(files.size(),
                       [&](std::size_t i) { putInPlace(files[i].path, [&] { put(i); }); });
    };

    // Everything aside first: one temporary file each, a few at a time, so
    // that only a few files are open at any moment whatever the number.
    std::vector<QString> temporaries(files.size());
    const auto removeTemporaries = [&] {
        for (QString& temporary : temporaries)
            if (!temporary.isEmpty())
                QFile::remove(std::exchange(temporary, QString()));
    };
    try {
        eachInParallel(files.size(), [&](std::size_t i) {
            const QString& path = files[i].path;
            const QFileInfo existing(path);
            if (existing.isDir())
                throw FileError(FileError::Step::Create, path, QStringLiteral("It is a folder"));
            if (existing.isFile())
                if (const int error = writeAccessError(path); error != 0)
                    throw FileError(FileError::Step::Create, path, FileError::systemReason(error));
            temporaries[i] =
                writeTemporaryBeside(path, files[i].bytes, existing.isFile() ? path : QString(),
                                     path, NewFileSync::Later);
        });
        for (const QString& folder : folders)
            syncWrittenFiles(folder, folder);
    } catch (const FileError& failure) {
        removeTemporaries();
        // A folder that refuses new files but holds every file, each of
        // them writable, gets them written over in place, one by one.
        const bool everyFileThere = std::all_of(files.begin(), files.end(), [](const auto& f) {
            return QFileInfo(f.path).isFile() && writeAccessError(f.path) == 0;
        });
        const bool foldersClosed = std::none_of(folders.begin(), folders.end(), [](const auto& f) {
            return QFileInfo(f).isWritable();
        });
        if (failure.step != FileError::Step::Create || !everyFileThere || !foldersClosed)
            throw;
        putEach([&](std::size_t i) {
            saveFileBytes(files[i].path, files[i].bytes, InPlaceTail::Blanks);
        });
        return;
    } catch (...) {
        removeTemporaries();
        throw;
    }

    // Then each takes its name, and the folders' names reach the disk once.
    try {
        putEach([&](std::size_t i) {
            renameOver(temporaries[i], files[i].path, files[i].path);
            temporaries[i].clear();
        });
    } catch (...) {
        removeTemporaries();
        for (const QString& folder : folders)
            syncFolder(folder, folder);
        throw;
    }
    for (const QString& folder : folders)
        syncFolder(folder, folder);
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
