// SPDX-License-Identifier: GPL-3.0-or-later
// Saving the settings file where the folder or the file is closed to the
// user. The saves run as an ordinary user: root passes every permission
// check, so a test run by root saves as "nobody" in a child process.

#include "config_image.h"
#include "settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#ifdef Q_OS_LINUX
#include <sys/ptrace.h>
#endif
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <exception>
#endif

namespace {
#ifdef Q_OS_UNIX
constexpr uid_t NobodyId = 65534;

struct User {
    uid_t uid;
    gid_t gid;
};

User savingUser() {
    if (geteuid() == 0)
        return {NobodyId, NobodyId};
    return {geteuid(), getegid()};
}

struct SaveResult {
    bool unreachable = false; // the saving user cannot reach the test folder
    bool saved = false;
    QString failure; // the save's message, or how the child ended
};

// Forks a child that becomes the saving user and runs saveSettings, with
// the file size limited to sizeLimit bytes when given (a stand-in for a full
// disk; SIGXFSZ keeps the handling the program gives it). The message of a
// failed save goes to messageFd. A traced child stops before saving, for
// its tracer. Exit status: 0 saved, 1 failed, 2 folder out of reach.
pid_t forkSaver(const QString& path, const TConfigImage& image, rlim_t sizeLimit, int messageFd,
                bool traced = false) {
    const pid_t child = fork();
    if (child != 0)
        return child;
#ifdef Q_OS_LINUX
    if (traced && ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
        _exit(3);
#endif
    const User user = savingUser();
    if (geteuid() != user.uid &&
        (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0))
        _exit(3);
    if (access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), X_OK) != 0)
        _exit(2);
    if (sizeLimit != RLIM_INFINITY) {
        rlimit limit{sizeLimit, sizeLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (traced)
        raise(SIGSTOP);
    try {
        saveSettings(path, image);
        _exit(0);
    } catch (const std::exception& failure) {
        const auto written = write(messageFd, failure.what(), strlen(failure.what()));
        _exit(written >= 0 ? 1 : 4);
    }
}

SaveResult saveAsUser(const QString& path, const TConfigImage& image, rlim_t sizeLimit) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        qFatal("pipe: %s", strerror(errno));
    const pid_t child = forkSaver(path, image, sizeLimit, pipeFds[1]);
    close(pipeFds[1]);
    QByteArray message;
    char chunk[256];
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        message.append(chunk, n);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    SaveResult result;
    if (WIFSIGNALED(status)) {
        result.failure = QStringLiteral("the save ended the program: %1")
                             .arg(QString::fromLocal8Bit(strsignal(WTERMSIG(status))));
        return result;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 2)
        qFatal("the saving child failed to run (status %d)", status);
    result.unreachable = WEXITSTATUS(status) == 2;
    result.saved = WEXITSTATUS(status) == 0;
    result.failure = QString::fromUtf8(message);
    return result;
}

#ifdef Q_OS_LINUX
// Runs a save as the saving user and kills it with SIGKILL on entering the
// system call numbered `at`, counting only calls whose first argument is an
// open descriptor of the file at path (every write, cut, flush and close of
// it).
enum class KilledSave { Killed, Finished, Unreachable };
KilledSave saveKilledAtCall(const QString& path, const TConfigImage& image, int at) {
    const QByteArray target = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    const pid_t child = forkSaver(path, image, RLIM_INFINITY, STDERR_FILENO, true);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
        return KilledSave::Unreachable;
    if (!WIFSTOPPED(status))
        qFatal("the saving child did not stop for its tracer (status %d)", status);
    ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    int seen = 0;
    int signalToPass = 0;
    for (;;) {
        ptrace(PTRACE_SYSCALL, child, nullptr, signalToPass);
        signalToPass = 0;
        waitpid(child, &status, 0);
        if (WIFEXITED(status) || WIFSIGNALED(status))
            return KilledSave::Finished;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signalToPass = WSTOPSIG(status);
            continue;
        }
        __ptrace_syscall_info info{};
        if (ptrace(PTRACE_GET_SYSCALL_INFO, child, sizeof info, &info) <= 0 ||
            info.op != PTRACE_SYSCALL_INFO_ENTRY || info.entry.args[0] > 1024)
            continue;
        char link[4096];
        const QByteArray fdPath = QByteArrayLiteral("/proc/") + QByteArray::number(child) + "/fd/" +
                                  QByteArray::number(static_cast<qulonglong>(info.entry.args[0]));
        const ssize_t length = readlink(fdPath.constData(), link, sizeof link);
        if (length <= 0 || QByteArray(link, length) != target || seen++ != at)
            continue;
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return KilledSave::Killed;
    }
}
#endif

struct FileState {
    ino_t inode = 0;
    uid_t owner = 0;
    mode_t mode = 0;
};

FileState stateOf(const QString& path) {
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_ino, st.st_uid, st.st_mode & 07777};
}

void setOwnerAndMode(const QString& path, const User& user, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    QVERIFY2(chown(name.constData(), user.uid, user.gid) == 0, strerror(errno));
    QVERIFY2(chmod(name.constData(), mode) == 0, strerror(errno));
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray bytesOf(const TConfigImage& image) {
    return QByteArray(reinterpret_cast<const char*>(image.data()),
                      static_cast<qsizetype>(image.size()));
}
#endif
} // namespace

class TestSettingsFile : public QObject {
    Q_OBJECT
private slots:
    // The old file is 200 bytes, so a save that does not truncate shows.
    void saveWhereTheFolderOrTheFileIsClosed_data() {
        QTest::addColumn<bool>("folderWritable");
        QTest::addColumn<int>("oldFileMode"); // 0: no file
        QTest::addColumn<int>("sizeLimit");   // 0: none
        QTest::addColumn<QString>("outcome"); // "in place", "replaced" or the failure's text

        QTest::newRow("closed folder, open file: written in place")
            << false << 0644 << 0 << "in place";
        QTest::newRow("open folder: replaced through a temporary file")
            << true << 0644 << 0 << "replaced";
        QTest::newRow("closed folder, read-only file: refused")
            << false << 0444 << 0 << "Cannot create file";
        QTest::newRow("closed folder, no file: refused") << false << 0 << 0 << "Cannot create file";
        QTest::newRow("open folder, read-only file: refused")
            << true << 0444 << 0 << "Cannot create file";
        // The limit ends the program with SIGXFSZ unless the save handles it.
        QTest::newRow("in place, size limit: refused before writing")
            << false << 0644 << 40 << "Cannot write file";
        QTest::newRow("temporary file, size limit: refused")
            << true << 0644 << 40 << "Cannot write file";
    }
    void saveWhereTheFolderOrTheFileIsClosed() {
#ifndef Q_OS_UNIX
        QSKIP("saves as another user through fork and setuid, which only Unix has");
#else
        QFETCH(bool, folderWritable);
        QFETCH(int, oldFileMode);
        QFETCH(int, sizeLimit);
        QFETCH(QString, outcome);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const User user = savingUser();
        const QString path = settingsPath(dir.path() + QLatin1Char('/'));
        const QByteArray old(200, 0x33);
        if (oldFileMode != 0) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), old.size());
            file.close();
            setOwnerAndMode(path, user, static_cast<mode_t>(oldFileMode));
        }
        const FileState before = stateOf(path);
        setOwnerAndMode(dir.path(), user, folderWritable ? 0755 : 0555);

        TConfigImage image = DefaultImage;
        image[0] = 0x12;
        const SaveResult result = saveAsUser(
            path, image, sizeLimit != 0 ? static_cast<rlim_t>(sizeLimit) : RLIM_INFINITY);
        setOwnerAndMode(dir.path(), {geteuid(), getegid()}, 0700); // lets QTemporaryDir clean up
        if (result.unreachable)
            QSKIP("the temporary folder's parents are closed to the unprivileged user");

        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        if (outcome == QLatin1String("in place") || outcome == QLatin1String("replaced")) {
            QVERIFY2(result.saved, qPrintable(result.failure));
            QCOMPARE(fileBytes(path), bytesOf(image));
            const FileState after = stateOf(path);
            QCOMPARE(after.inode == before.inode, outcome == QLatin1String("in place"));
            QCOMPARE(after.owner, user.uid);
            QCOMPARE(after.mode, before.mode);
        } else {
            QVERIFY(!result.saved);
            QVERIFY2(result.failure.startsWith(outcome + QStringLiteral(" \"") + path + "\". "),
                     qPrintable(result.failure));
            QVERIFY2(result.failure.count(path) == 1, qPrintable(result.failure));
            QCOMPARE(fileBytes(path), oldFileMode != 0 ? old : QByteArray());
        }
        // No temporary file is left behind, whatever happened.
        QCOMPARE(left,
                 oldFileMode != 0 || result.saved ? QStringList{"Veskal.Dat"} : QStringList{});
#endif
    }

    // What a save killed between naming and renaming its temporary file
    // leaves is removed; anything else beside it stays.
    void staleTemporaryFilesAreRemoved() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = settingsPath(dir.path() + QLatin1Char('/'));
        const QStringList stale{"Veskal.Dat.KsHkLc", "Veskal.Dat.yEIrfj"};
        const QStringList kept{"Veskal.Dat",        "Veskal.Dat.KsHkL",  "Veskal.Dat.KsHkLcc",
                               "Veskal.Dat.KsHk1c", "Veskal.Dat-KsHkLc", "Veskal.Dat.KsHkLc.bak",
                               "Other.Dat.KsHkLc"};
        for (const QString& name : stale + kept) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QStringList alsoKept{"Veskal.Dat.DirAbc"};
        QVERIFY(QDir(dir.path()).mkdir(alsoKept[0]));
#ifdef Q_OS_UNIX
        alsoKept << "Veskal.Dat.LnkAbc";
        QVERIFY(QFile::link(dir.filePath("Other.Dat.KsHkLc"), dir.filePath(alsoKept.last())));
        // Another user's file of that name is not the program's to remove.
        if (geteuid() == 0) {
            alsoKept << "Veskal.Dat.NobOdy";
            QFile file(dir.filePath(alsoKept.last()));
            QVERIFY(file.open(QIODevice::WriteOnly));
            setOwnerAndMode(file.fileName(), {NobodyId, NobodyId}, 0644);
        }
#endif

        removeStaleTemporaryFiles(path);

        QStringList expected = kept + alsoKept;
        expected.sort();
        QCOMPARE(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                           QDir::Name),
            expected);
    }

    // A save written in place is killed at each of its steps in turn: the
    // file keeps either its old content or the new bytes at its start, and
    // is never left empty or mixed.
    void killedInPlaceSaveKeepsOldOrNewBytes_data() {
        QTest::addColumn<int>("oldSize");
        QTest::newRow("longer old file") << 200;
        QTest::newRow("shorter old file") << 10;
    }
    void killedInPlaceSaveKeepsOldOrNewBytes() {
#ifndef Q_OS_LINUX
        QSKIP("stops the save at its system calls through Linux's ptrace");
#else
        QFETCH(int, oldSize);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const User user = savingUser();
        const QString path = settingsPath(dir.path() + QLatin1Char('/'));
        const QByteArray old(oldSize, 0x33);
        TConfigImage image = DefaultImage;
        image[0] = 0x12;
        const QByteArray wanted = bytesOf(image);

        int killed = 0;
        for (int at = 0;; ++at) {
            QVERIFY2(at < 50, "the save did not end");
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(old), old.size());
            file.close();
            setOwnerAndMode(path, user, 0644);
            setOwnerAndMode(dir.path(), user, 0555);
            const KilledSave outcome = saveKilledAtCall(path, image, at);
            setOwnerAndMode(dir.path(), {geteuid(), getegid()}, 0700);
            if (outcome == KilledSave::Unreachable)
                QSKIP("the temporary folder's parents are closed to the unprivileged user");
            const QByteArray now = fileBytes(path);
            if (outcome == KilledSave::Finished) {
                QCOMPARE(now, wanted);
                break;
            }
            ++killed;
            QVERIFY2(now == old || now.left(wanted.size()) == wanted,
                     qPrintable(QStringLiteral("killed at call %1: %2 bytes, starting %3")
                                    .arg(at)
                                    .arg(now.size())
                                    .arg(QString::fromLatin1(now.left(8).toHex()))));
        }
        // The write, the cut or flush, and the close were each reached.
        QVERIFY2(killed >= 3, qPrintable(QString::number(killed)));
#endif
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settings_file.moc"
