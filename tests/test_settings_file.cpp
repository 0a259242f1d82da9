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
    QString failure;
};

// Runs saveSettings as the saving user in a child process, with the file
// size limited to sizeLimit bytes when given (a stand-in for a full disk).
SaveResult saveAsUser(const QString& path, const TConfigImage& image, rlim_t sizeLimit) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        qFatal("pipe: %s", strerror(errno));
    const pid_t child = fork();
    if (child == 0) {
        close(pipeFds[0]);
        const User user = savingUser();
        if (geteuid() != user.uid &&
            (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0))
            _exit(3);
        if (access(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), X_OK) != 0)
            _exit(2);
        if (sizeLimit != RLIM_INFINITY) {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{sizeLimit, sizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        try {
            saveSettings(path, image);
            _exit(0);
        } catch (const std::exception& failure) {
            const auto written = write(pipeFds[1], failure.what(), strlen(failure.what()));
            _exit(written >= 0 ? 1 : 4);
        }
    }
    close(pipeFds[1]);
    QByteArray message;
    char chunk[256];
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        message.append(chunk, n);
    close(pipeFds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 2)
        qFatal("the saving child failed to run (status %d)", status);
    SaveResult result;
    result.unreachable = WEXITSTATUS(status) == 2;
    result.saved = WEXITSTATUS(status) == 0;
    result.failure = QString::fromUtf8(message);
    return result;
}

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
        QTest::newRow("in place, short write: reported")
            << false << 0644 << 40 << "Cannot write file";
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
            QVERIFY2(result.failure.startsWith(outcome + QStringLiteral(" \"") + path),
                     qPrintable(result.failure));
            if (sizeLimit == 0)
                QCOMPARE(fileBytes(path), oldFileMode != 0 ? old : QByteArray());
        }
        // No temporary file is left behind, whatever happened.
        QCOMPARE(left,
                 oldFileMode != 0 || result.saved ? QStringList{"Veskal.Dat"} : QStringList{});
#endif
    }
};

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "test_settings_file.moc"
