// SPDX-License-Identifier: GPL-3.0-or-later
// Every file the programs read besides the settings file is read whole and
// bounded: a plain file within its bound, or the program's own standard
// input. A named pipe, a device, a folder, or a link to one, is refused at
// once without a byte read; a file beyond its bound is refused before it is
// read, with its size and the bound.

#include "bounded_read.h"
#include "file_error.h"
#include "test_files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const FileBound LogBound{QStringLiteral("a send log"), 16 * 1024 * 1024};

// The message readOrdinaryFile refuses path with; empty when it reads it.
QString refusal(const QString& path, const FileBound& bound = LogBound) {
    try {
        readOrdinaryFile(path, bound);
    } catch (const FileError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}
} // namespace

class TestBoundedRead : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void refusedUnread_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a named pipe") << "fifo.csv"
                                      << "It is a named pipe (FIFO), not a file";
        QTest::newRow("a link to /dev/zero") << "zero.csv"
                                             << "It is a device, not a file";
        QTest::newRow("a folder") << "folder.csv"
                                  << "It is a folder";
        QTest::newRow("nothing there") << "none.csv"
                                       << "There is no such file";
        QTest::newRow("a sparse 256 MiB file")
            << "big.csv"
            << "It holds 256 MiB, more than the 16 MiB a send log may hold";
        QTest::newRow("one byte beyond the bound")
            << "over.csv"
            << "It holds 16,777,217 bytes (16.0 MiB), more than the 16 MiB a send log may hold";
    }
    void refusedUnread() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString path = dir.filePath(name);
        QVERIFY(mkfifo(QFile::encodeName(dir.filePath("fifo.csv")).constData(), 0600) == 0 ||
                errno == EEXIST);
        QFile::link(QStringLiteral("/dev/zero"), dir.filePath("zero.csv"));
        QDir(dir.path()).mkdir(QStringLiteral("folder.csv"));
        for (const auto& [file, size] : {std::pair{"big.csv", qint64(256) << 20},
                                         std::pair{"over.csv", (qint64(16) << 20) + 1}}) {
            QFile big(dir.filePath(file));
            QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(size));
        }
        // A pipe without a writer would hold an opening that reads it.
        QElapsedTimer took;
        took.start();
        const QString got = refusal(path);
        QVERIFY2(got.endsWith(reason), qPrintable(got));
        QVERIFY2(got.contains(QStringLiteral("\"%1\"").arg(path)), qPrintable(got));
        QVERIFY2(took.elapsed() < 5000, "the refusal waited");
    }

    // A file within its bound is read whole, to the byte; the bound itself
    // fits.
    void readWithinTheBound() {
        const QString path = dir.filePath(QStringLiteral("small.csv"));
        QByteArray bytes(4096, 'a');
        bytes[4095] = '\n';
        writeFileBytes(path, bytes);
        QCOMPARE(readOrdinaryFile(path, {QStringLiteral("a sheet"), 4096}), bytes);
        QCOMPARE(refusal(path, {QStringLiteral("a sheet"), 4095}),
                 QStringLiteral("Cannot read file \"%1\". It holds 4,096 bytes, more than the "
                                "4,095 bytes a sheet may hold")
                     .arg(path));
    }

    // The program's standard input, named as /dev/stdin, is read when it is
    // a pipe; past the bound it is refused, however much the writer has.
    void standardInputIsRead() {
        for (const QByteArray& sent : {QByteArray("time,file\n"), QByteArray(70000, 'x')}) {
            int ends[2];
            QVERIFY(pipe(ends) == 0);
            const pid_t writer = fork();
            if (writer == 0) {
                ::close(ends[0]);
                const bool ok = ::write(ends[1], sent.constData(), sent.size()) == sent.size();
                _exit(ok ? 0 : 1);
            }
            ::close(ends[1]);
            const int savedInput = ::dup(STDIN_FILENO);
            ::dup2(ends[0], STDIN_FILENO);
            ::close(ends[0]);
            QString got;
            QByteArray read;
            try {
                read = readOrdinaryFile(QStringLiteral("/dev/stdin"),
                                        {QStringLiteral("a send log"), 65536});
            } catch (const FileError& e) {
                got = QString::fromUtf8(e.what());
            }
            ::dup2(savedInput, STDIN_FILENO);
            ::close(savedInput);
            ::kill(writer, SIGKILL);
            ::waitpid(writer, nullptr, 0);
            if (sent.size() <= 65536) {
                QCOMPARE(got, QString());
                QCOMPARE(read, sent);
            } else {
                QCOMPARE(got, QStringLiteral("Cannot read file \"/dev/stdin\". It gives more than "
                                             "the 65,536 bytes a send log may hold"));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestBoundedRead)
#include "test_bounded_read.moc"
