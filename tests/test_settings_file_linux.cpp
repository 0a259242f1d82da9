// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file where only Linux can stage the trouble: a save in place
// killed at each of its system calls (through ptrace), and a save on a
// read-only mount (through a mount namespace of its own).

#include "config_image.h"
#include "save_as_user.h"
#include "settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace {
// Runs save as the saving user and kills it with SIGKILL on entering the
// system call numbered `at`, counting only calls whose first argument is an
// open descriptor of the file at path (every write, cut, flush and close of
// it).
enum class KilledSave { Killed, Finished, Unreachable };
KilledSave saveKilledAtCall(const QString& path, const std::function<void()>& save, int at) {
    const QByteArray target = QFile::encodeName(QFileInfo(path).canonicalFilePath());
    const pid_t child = forkSaver(
        path,
        [&] {
            raise(SIGSTOP); // for the tracer
            save();
        },
        RLIM_INFINITY, STDERR_FILENO,
        [] {
            if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
                _exit(3);
        });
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

TConfigImage newImage() {
    TConfigImage image = DefaultImage;
    image[0] = 0x12;
    return image;
}

// A profile that a label makes longer than the new one.
QByteArray longerProfile() {
    ProfileLabel label;
    label.name = QStringLiteral("Aurora");
    label.notes = QString(300, QLatin1Char('n'));
    return writeProfile(DefaultImage, label);
}
} // namespace

class TestSettingsFileLinux : public QObject {
    Q_OBJECT
private slots:
    // A save written in place is killed at each of its steps in turn. An
    // image keeps either its old content or the new bytes at its start,
    // never empty or mixed; a profile that becomes shorter is at every
    // moment the old profile or the new one, followed by blanks at most,
    // and the next start (finishInterruptedRewrite) leaves it the old one
    // or exactly the new one, with no copy left in the data folder.
    void killedInPlaceSaveKeepsOldOrNewBytes_data() {
        QTest::addColumn<QByteArray>("old");
        QTest::addColumn<int>("form");
        QTest::newRow("image over a longer old file")
            << QByteArray(200, 0x33) << int(SettingsForm::Image);
        QTest::newRow("image over a shorter old file")
            << QByteArray(10, 0x33) << int(SettingsForm::Image);
        QTest::newRow("profile over a longer profile")
            << longerProfile() << int(SettingsForm::Profile);
    }
    void killedInPlaceSaveKeepsOldOrNewBytes() {
        QFETCH(QByteArray, old);
        QFETCH(int, form);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const User user = savingUser();
        const QString path =
            dir.filePath(form == int(SettingsForm::Image) ? "Veskal.Dat" : "boat.json");
        const SettingsDocument document{newImage(), static_cast<SettingsForm>(form), {}};
        const QByteArray wanted = settingsBytes(document);
        // The user's data folder, where the profile's copy goes meanwhile.
        QTemporaryDir data;
        QVERIFY(data.isValid());
        setOwnerAndMode(data.path(), user, 0700);
        const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
        const auto dataFolderFiles = [&] {
            return QDir(data.filePath("Veskal")).entryList(QDir::Files | QDir::Hidden);
        };

        int killed = 0;
        for (int at = 0;; ++at) {
            QVERIFY2(at < 50, "the save did not end");
            writeFileBytes(path, old);
            setOwnerAndMode(path, user, 0644);
            setOwnerAndMode(dir.path(), user, 0555);
            const KilledSave outcome = saveKilledAtCall(
                path, [&] { writeSettingsDocument(path, document); }, at);
            setOwnerAndMode(dir.path(), {geteuid(), getegid()}, 0700);
            if (outcome == KilledSave::Unreachable)
                QSKIP("the temporary folder's parents are closed to the unprivileged user");
            const QByteArray now = fileBytes(path);
            if (outcome == KilledSave::Finished) {
                QCOMPARE(now, wanted);
                QCOMPARE(dataFolderFiles(), QStringList());
                break;
            }
            ++killed;
            const QString state = QStringLiteral("killed at call %1: %2 bytes, starting %3")
                                      .arg(at)
                                      .arg(now.size())
                                      .arg(QString::fromLatin1(now.left(8).toHex()));
            if (form == int(SettingsForm::Image)) {
                QVERIFY2(now == old || now.left(wanted.size()) == wanted, qPrintable(state));
            } else {
                QVERIFY2(now == old ||
                             (now.startsWith(wanted) && now.mid(wanted.size()).trimmed().isEmpty()),
                         qPrintable(state));
                const auto read = readSettingsDocument(path, ContentRule::NamedFile);
                QVERIFY2(read && read->form == SettingsForm::Profile, qPrintable(state));
                const std::optional<QString> restored = finishInterruptedRewrite(path);
                const QByteArray after = fileBytes(path);
                QVERIFY2(after == old || after == wanted, qPrintable(state));
                QCOMPARE(restored.has_value(), now != old && now != wanted);
                QCOMPARE(dataFolderFiles(), QStringList());
            }
        }
        if (dataHome.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", dataHome);
        // The write, the cut or flush, and the close were each reached.
        QVERIFY2(killed >= 3, qPrintable(QString::number(killed)));
    }

    // On a read-only mount the refusal gives the system's own reason, not a
    // permission that was never refused.
    void readOnlyMountGivesItsReason() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("Veskal.Dat");
        const auto [status, message] = childMessageAndEnd([&](int messageFd) {
            const pid_t child = fork();
            if (child != 0)
                return child;
            const QByteArray folder = QFile::encodeName(dir.path());
            // A mount namespace of its own: the mount is gone with the child.
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("none", folder.constData(), "tmpfs", 0, nullptr) != 0)
                _exit(2);
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(97, 0)) != 97)
                _exit(3);
            file.close();
            if (mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                _exit(3);
            try {
                saveSettings(path, newImage());
                _exit(4);
            } catch (const std::exception& e) {
                const auto written = write(messageFd, e.what(), strlen(e.what()));
                _exit(written > 0 ? 0 : 3);
            }
        });
        QVERIFY(WIFEXITED(status));
        if (WEXITSTATUS(status) == 2)
            QSKIP("this user may not mount a file system of its own");
        QVERIFY2(WEXITSTATUS(status) != 4, "a save on a read-only mount succeeded");
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(QString::fromUtf8(message), QStringLiteral("Cannot create file \"%1\". %2")
                                                 .arg(path, FileError::systemReason(EROFS)));
    }
};

QTEST_GUILESS_MAIN(TestSettingsFileLinux)
#include "test_settings_file_linux.moc"
