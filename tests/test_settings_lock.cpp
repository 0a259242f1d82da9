// SPDX-License-Identifier: GPL-3.0-or-later
// One window per settings file: the lock that a second program on the same
// file meets, in real folders.

#include "environment_variable.h"
#include "settings_lock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr uid_t Nobody = 65534;
} // namespace

class TestSettingsLock : public QObject {
    Q_OBJECT
    QTemporaryDir folder;
    QTemporaryDir locks;

    QString path(const QString& name) const { return folder.filePath(name); }
    QString lockPath() const {
        return SettingsLock::lockFilePath(path(QStringLiteral("Veskal.Dat")), locks.path());
    }

    // Runs body in a child process and returns how it ended (waitpid's status).
    template <typename Body> static int inChild(Body&& body) {
        const pid_t child = fork();
        if (child == 0)
            _exit(body());
        int status = -1;
        if (child > 0)
            waitpid(child, &status, 0);
        return status;
    }

private slots:
    void initTestCase() {
        QVERIFY(folder.isValid() && locks.isValid());
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("sub")));
        QFile file(path(QStringLiteral("Veskal.Dat")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(QFile::link(path(QStringLiteral("Veskal.Dat")), path(QStringLiteral("link.Dat"))));
    }

    // A first program holds Veskal.Dat; the second names a file.
    void secondProgram_data() {
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("held");
        QTest::newRow("the same file") << "Veskal.Dat" << true;
        QTest::newRow("the same file by another way") << "sub/../Veskal.Dat" << true;
        QTest::newRow("the same file through a link") << "link.Dat" << true;
        QTest::newRow("another file") << "boat.json" << false;
        QTest::newRow("a file of the same name elsewhere") << "sub/Veskal.Dat" << false;
    }
    void secondProgram() {
        QFETCH(QString, second);
        QFETCH(bool, held);
        const SettingsLock first(path(QStringLiteral("Veskal.Dat")), locks.path());
        QVERIFY(!first.heldElsewhere());
        QCOMPARE(SettingsLock(path(second), locks.path()).heldElsewhere(), held);
    }

    // Each holder keeps the other out, and the one kept out learns who holds
    // it: a window, for its whole run, or a command, only while it writes.
    void holdersMeetAndTellEachOther_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        using H = SettingsLock::Holder;
        QTest::newRow("window, then window") << int(H::Window) << int(H::Window);
        QTest::newRow("window, then command") << int(H::Window) << int(H::Command);
        QTest::newRow("command, then window") << int(H::Command) << int(H::Window);
        QTest::newRow("command, then command") << int(H::Command) << int(H::Command);
    }
    void holdersMeetAndTellEachOther() {
        QFETCH(int, first);
        QFETCH(int, second);
        const QString file = path(QStringLiteral("Veskal.Dat"));
        const SettingsLock held(file, locks.path(), static_cast<SettingsLock::Holder>(first));
        QVERIFY(!held.heldElsewhere());
        QVERIFY(SettingsLock::isHeld(file, locks.path()));
        const SettingsLock other(file, locks.path(), static_cast<SettingsLock::Holder>(second));
        QVERIFY(other.heldElsewhere());
        QCOMPARE(int(other.holder()), first);
    }

    // A file not made yet is held as well: the first program creates it at close.
    void fileNotMadeYet() {
        const SettingsLock first(path(QStringLiteral("new.Dat")), locks.path());
        QVERIFY(SettingsLock(path(QStringLiteral("sub/../new.Dat")), locks.path()).heldElsewhere());
    }

    // The first program ends: its lock goes with it, and a third may start.
    void releasedAtTheEnd() {
        auto first =
            std::make_unique<SettingsLock>(path(QStringLiteral("Veskal.Dat")), locks.path());
        first.reset();
        QVERIFY(!SettingsLock(path(QStringLiteral("Veskal.Dat")), locks.path()).heldElsewhere());
    }

    // A lock file that no running program holds is taken over, whatever it
    // holds: a program killed while it ran, or cut off (a kill, a file-size
    // limit) between making its lock file and filling it in.
    void lockFileLeftBehind_data() {
        const pid_t child = fork();
        if (child == 0)
            _exit(0);
        QVERIFY(child > 0);
        waitpid(child, nullptr, 0);
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("mode");
        QTest::newRow("a killed program's") << QByteArray::number(child) + "\nVeskal\nhost\n"
                                            << 0600;
        QTest::newRow("empty") << QByteArray() << 0600;
        QTest::newRow("partial") << QByteArray("12") << 0600;
        QTest::newRow("naming a running program") << QByteArray::number(getpid()) + "\n" << 0600;
        QTest::newRow("unreadable") << QByteArray("1\n") << 0000;
    }
    void lockFileLeftBehind() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, mode);
        QFile stale(lockPath());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(bytes);
        stale.close();
        QVERIFY(chmod(QFile::encodeName(lockPath()).constData(), mode_t(mode)) == 0);
        QVERIFY(!SettingsLock::isHeld(path(QStringLiteral("Veskal.Dat")), locks.path()));
        {
            const SettingsLock next(path(QStringLiteral("Veskal.Dat")), locks.path());
            QVERIFY(!next.heldElsewhere());
            QCOMPARE(next.problem(), QString());
            QVERIFY(SettingsLock::isHeld(path(QStringLiteral("Veskal.Dat")), locks.path()));
            QVERIFY(SettingsLock(path(QStringLiteral("Veskal.Dat")), locks.path()).heldElsewhere());
        }
        QVERIFY(!QFileInfo::exists(lockPath()));
    }

    // What another user, or a mistake, can put at the lock's name is never
    // opened as the lock: the settings are then used without one, and the
    // start neither hangs nor meets a false "already open".
    void strangerAtTheLockName_data() {
        QTest::addColumn<QString>("what");
        QTest::newRow("a pipe") << "pipe";
        QTest::newRow("a link to a file") << "link";
        QTest::newRow("a link to nowhere") << "dangling link";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("another user's file") << "foreign";
    }
    void strangerAtTheLockName() {
        QFETCH(QString, what);
        const QByteArray name = QFile::encodeName(lockPath());
        const QString target = path(QStringLiteral("target"));
        QFile::remove(target);
        if (what == QLatin1String("pipe")) {
            QVERIFY(mkfifo(name.constData(), 0666) == 0);
        } else if (what == QLatin1String("link")) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("kept");
            file.close();
            QVERIFY(QFile::link(target, lockPath()));
        } else if (what == QLatin1String("dangling link")) {
            QVERIFY(QFile::link(target, lockPath()));
        } else if (what == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(lockPath()));
        } else {
            if (geteuid() != 0)
                QSKIP("only root can give a file to another user");
            QFile file(lockPath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.close();
            QVERIFY(chown(name.constData(), Nobody, Nobody) == 0);
        }
        const bool held = SettingsLock::isHeld(path(QStringLiteral("Veskal.Dat")), locks.path());
        const SettingsLock lock(path(QStringLiteral("Veskal.Dat")), locks.path());
        const QString problem = lock.problem();
        const QFileInfo after(lockPath());
        QVERIFY(after.isDir() ? QDir().rmdir(lockPath()) : QFile::remove(lockPath()));
        QVERIFY(!held);
        QVERIFY(!lock.heldElsewhere());
        QVERIFY2(problem.contains(lockPath()), qPrintable(problem));
        if (what == QLatin1String("link")) {
            QFile file(target);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("kept"));
        } else {
            QVERIFY(!QFileInfo::exists(target));
        }
    }

    // The same, met by an ordinary user (nobody) whose lock folder holds a
    // file of root's at the lock's name, which it may not even open: the
    // start goes on without a lock, saying why.
    void anotherUsersFileToAnOrdinaryUser() {
        if (geteuid() != 0)
            QSKIP("only root can run a probe as another user");
        QTemporaryDir own;
        QVERIFY(own.isValid());
        const QByteArray ownName = QFile::encodeName(own.path());
        QVERIFY(chown(ownName.constData(), Nobody, Nobody) == 0);
        const QString settings = path(QStringLiteral("Veskal.Dat"));
        const QString lockFolder = own.path();
        QFile planted(SettingsLock::lockFilePath(settings, lockFolder));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.close();
        // Two lines from the probe: whether it was held, and the problem.
        int out[2];
        QVERIFY(pipe(out) == 0);
        const int status = inChild([&] {
            if (setgid(Nobody) != 0 || setuid(Nobody) != 0)
                return 2;
            const SettingsLock lock(settings, lockFolder);
            const QByteArray report = QByteArray(lock.heldElsewhere() ? "held" : "not held") +
                                      '\n' + lock.problem().toUtf8() + '\n';
            return write(out[1], report.constData(), size_t(report.size())) == report.size() ? 0
                                                                                             : 3;
        });
        close(out[1]);
        QFile reported;
        QVERIFY(reported.open(out[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
        const QList<QByteArray> lines = reported.readAll().split('\n');
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        QCOMPARE(lines.value(0), QByteArray("not held"));
        QVERIFY2(lines.value(1).contains(QFile::encodeName(planted.fileName())), lines.value(1));
    }

    // The query never takes the lock, and sees one held by another process.
    void heldByAnotherProcess() {
        int ready[2], done[2];
        QVERIFY(pipe(ready) == 0 && pipe(done) == 0);
        const QString settings = path(QStringLiteral("Veskal.Dat"));
        const pid_t child = fork();
        if (child == 0) {
            const SettingsLock lock(settings, locks.path());
            char c = lock.heldElsewhere() || !lock.problem().isEmpty() ? 'n' : 'y';
            [[maybe_unused]] auto w = write(ready[1], &c, 1);
            [[maybe_unused]] auto r = read(done[0], &c, 1);
            _exit(0);
        }
        QVERIFY(child > 0);
        char c = 0;
        QCOMPARE(read(ready[0], &c, 1), ssize_t(1));
        QCOMPARE(c, 'y');
        const bool heldWhileRunning = SettingsLock::isHeld(settings, locks.path());
        const bool secondHeld = SettingsLock(settings, locks.path()).heldElsewhere();
        QCOMPARE(write(done[1], &c, 1), ssize_t(1));
        waitpid(child, nullptr, 0);
        for (int fd : {ready[0], ready[1], done[0], done[1]})
            close(fd);
        QVERIFY(heldWhileRunning);
        QVERIFY(secondHeld);
        QVERIFY(!SettingsLock::isHeld(settings, locks.path()));
        QVERIFY(!SettingsLock(settings, locks.path()).heldElsewhere());
    }

    // Under a file-size limit too small for the lock file's few bytes, the
    // lock is still taken and the program is not ended by the limit's signal.
    void fileSizeLimitAtStart_data() {
        QTest::addColumn<int>("limit");
        QTest::newRow("none at all") << 0;
        QTest::newRow("a few bytes") << 2;
    }
    void fileSizeLimitAtStart() {
        QFETCH(int, limit);
        const QString settings = path(QStringLiteral("Veskal.Dat"));
        const QString lockFolder = locks.path();
        const int status = inChild([&] {
            signal(SIGXFSZ, SIG_DFL);
            const rlimit lowered{rlim_t(limit), rlim_t(limit)};
            if (setrlimit(RLIMIT_FSIZE, &lowered) != 0)
                return 2;
            const SettingsLock lock(settings, lockFolder);
            const bool taken = !lock.heldElsewhere() && lock.problem().isEmpty() &&
                               SettingsLock(settings, lockFolder).heldElsewhere();
            return taken ? 0 : 1;
        });
        QVERIFY2(WIFEXITED(status),
                 qPrintable(QStringLiteral("ended by signal %1")
                                .arg(WIFSIGNALED(status) ? WTERMSIG(status) : 0)));
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // The lock lives apart from the settings: a settings folder nobody may
    // write keeps it working. Where no lock file can be made at all, the
    // program goes on without one.
    void foldersThatCannotBeWritten() {
        if (geteuid() == 0)
            QSKIP("root writes into any folder; run as an ordinary user");
        QVERIFY(chmod(QFile::encodeName(folder.path()).constData(), 0555) == 0);
        bool held = false;
        {
            const SettingsLock first(path(QStringLiteral("Veskal.Dat")), locks.path());
            held = SettingsLock(path(QStringLiteral("Veskal.Dat")), locks.path()).heldElsewhere();
        }
        chmod(QFile::encodeName(folder.path()).constData(), 0755);
        QVERIFY(held);
        QVERIFY(chmod(QFile::encodeName(locks.path()).constData(), 0500) == 0);
        const SettingsLock withoutLocks(path(QStringLiteral("Veskal.Dat")), locks.path());
        chmod(QFile::encodeName(locks.path()).constData(), 0700);
        QVERIFY(!withoutLocks.heldElsewhere());
        QVERIFY(!withoutLocks.problem().isEmpty());
    }

    // The session's runtime folder holds the locks only where it is the
    // user's alone; otherwise they go to a folder of the user's own in the
    // temporary folder.
    void defaultFolder_data() {
        QTest::addColumn<QString>("runtime");
        QTest::addColumn<bool>("used");
        QTest::newRow("none") << "" << false;
        QTest::newRow("the user's own") << "own" << true;
        QTest::newRow("one others may use") << "open" << false;
        QTest::newRow("a link to the user's own") << "link" << false;
        QTest::newRow("another user's") << "foreign" << false;
    }
    void defaultFolder() {
        QFETCH(QString, runtime);
        QFETCH(bool, used);
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        const QString own = shared.filePath(QStringLiteral("own"));
        QVERIFY(QDir().mkdir(own));
        QVERIFY(chmod(QFile::encodeName(own).constData(), 0700) == 0);
        QVERIFY(QFile::link(own, shared.filePath(QStringLiteral("link"))));
        QVERIFY(QDir().mkdir(shared.filePath(QStringLiteral("open"))));
        QVERIFY(chmod(QFile::encodeName(shared.filePath(QStringLiteral("open"))).constData(),
                      0755) == 0);
        if (runtime == QLatin1String("foreign")) {
            if (geteuid() != 0)
                QSKIP("only root can give a folder to another user");
            QVERIFY(QDir().mkdir(shared.filePath(runtime),
                                 QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
            QVERIFY(chown(QFile::encodeName(shared.filePath(runtime)).constData(), Nobody,
                          Nobody) == 0);
        }
        const EnvironmentVariable xdg(
            "XDG_RUNTIME_DIR",
            runtime.isEmpty() ? QByteArray() : QFile::encodeName(shared.filePath(runtime)));
        const EnvironmentVariable tmp("TMPDIR", QFile::encodeName(shared.path()));
        const QString expected =
            used ? own : shared.filePath(QStringLiteral("Veskal-%1").arg(geteuid()));
        QCOMPARE(SettingsLock::defaultFolder(), expected);
    }

    // Without a runtime folder the locks go to the temporary folder, which
    // every user may write: the user's folder there is made private, and one
    // that another user put in its place is not used.
    void sharedTemporaryFolder_data() {
        QTest::addColumn<QString>("placed");
        QTest::newRow("nothing") << "";
        QTest::newRow("a folder others may use") << "open folder";
        QTest::newRow("a link to a folder") << "link";
        QTest::newRow("a file") << "file";
        QTest::newRow("another user's folder") << "foreign";
    }
    void sharedTemporaryFolder() {
        QFETCH(QString, placed);
        QTemporaryDir shared;
        QVERIFY(shared.isValid());
        QVERIFY(chmod(QFile::encodeName(shared.path()).constData(), 01777) == 0);
        const QString lockFolder = shared.filePath(QStringLiteral("Veskal-%1").arg(geteuid()));
        const QByteArray name = QFile::encodeName(lockFolder);
        if (placed == QLatin1String("open folder")) {
            QVERIFY(mkdir(name.constData(), 0700) == 0 && chmod(name.constData(), 0777) == 0);
        } else if (placed == QLatin1String("link")) {
            QVERIFY(QFile::link(locks.path(), lockFolder));
        } else if (placed == QLatin1String("file")) {
            QFile file(lockFolder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (placed == QLatin1String("foreign")) {
            if (geteuid() != 0)
                QSKIP("only root can give a folder to another user");
            QVERIFY(mkdir(name.constData(), 0700) == 0 &&
                    chown(name.constData(), Nobody, Nobody) == 0);
        }
        const EnvironmentVariable xdg("XDG_RUNTIME_DIR", QByteArray());
        const EnvironmentVariable tmp("TMPDIR", QFile::encodeName(shared.path()));
        const QString settings = path(QStringLiteral("Veskal.Dat"));
        const SettingsLock lock(settings);
        QVERIFY(!lock.heldElsewhere());
        QCOMPARE(lock.filePath(), SettingsLock::lockFilePath(settings, lockFolder));
        if (placed.isEmpty()) {
            QCOMPARE(lock.problem(), QString());
            struct stat info = {};
            QVERIFY(lstat(name.constData(), &info) == 0);
            QVERIFY(S_ISDIR(info.st_mode));
            QCOMPARE(info.st_mode & 0777, mode_t(0700));
            QCOMPARE(info.st_uid, geteuid());
            QVERIFY(SettingsLock(settings).heldElsewhere());
        } else {
            QVERIFY2(lock.problem().contains(lockFolder), qPrintable(lock.problem()));
            QVERIFY(!SettingsLock::isHeld(settings));
            QVERIFY(QDir(locks.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsLock)
#include "test_settings_lock.moc"
