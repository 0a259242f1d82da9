// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For the tests of POSIX systems only: saves run as an ordinary user. Root
// passes every permission check, so a test run by root saves as "nobody"
// in a child process.

#include "config_image.h"
#include "test_files.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTest>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <exception>
#include <functional>

inline constexpr uid_t NobodyId = 65534;

struct User {
    uid_t uid;
    gid_t gid;
};

inline User savingUser() {
    if (geteuid() == 0)
        return {NobodyId, NobodyId};
    return {geteuid(), getegid()};
}

struct SaveResult {
    bool unreachable = false; // the saving user cannot reach the test folder
    bool saved = false;
    QString failure; // the save's message, or how the child ended
};

// Forks a child that becomes the saving user and runs save, with the file
// size limited to sizeLimit bytes when given (a stand-in for a full disk;
// SIGXFSZ keeps the handling the program gives it). The message of a failed
// save goes to messageFd. A traced child stops before saving, for its
// tracer. Exit status: 0 saved, 1 failed, 2 folder out of reach.
inline pid_t forkSaver(const QString& path, const std::function<void()>& save, rlim_t sizeLimit,
                       int messageFd, const std::function<void()>& beforeSave = {}) {
    const pid_t child = fork();
    if (child != 0)
        return child;
    if (beforeSave)
        beforeSave();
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
    try {
        save();
        _exit(0);
    } catch (const std::exception& failure) {
        const auto written = write(messageFd, failure.what(), strlen(failure.what()));
        _exit(written >= 0 ? 1 : 4);
    }
}

struct ChildEnd {
    int status = 0;     // as waitpid gives it
    QByteArray message; // what the child wrote to its message descriptor
};

// Runs a child that start forks, giving it the write end of a pipe for its
// message; reads that message until the child has ended, and waits for it.
inline ChildEnd childMessageAndEnd(const std::function<pid_t(int messageFd)>& start) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        qFatal("pipe: %s", strerror(errno));
    const pid_t child = start(pipeFds[1]);
    close(pipeFds[1]);
    ChildEnd end;
    char chunk[256];
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        end.message.append(chunk, n);
    close(pipeFds[0]);
    waitpid(child, &end.status, 0);
    return end;
}

inline SaveResult saveAsUser(const QString& path, const std::function<void()>& save,
                             rlim_t sizeLimit = RLIM_INFINITY) {
    const auto [status, message] = childMessageAndEnd(
        [&](int messageFd) { return forkSaver(path, save, sizeLimit, messageFd); });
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

struct FileState {
    ino_t inode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
};

inline FileState stateOf(const QString& path) {
    struct stat st = {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    return {st.st_ino, st.st_uid, st.st_gid, st.st_mode & 07777};
}

inline void setOwnerAndMode(const QString& path, const User& user, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    QVERIFY2(chown(name.constData(), user.uid, user.gid) == 0, strerror(errno));
    QVERIFY2(chmod(name.constData(), mode) == 0, strerror(errno));
}
