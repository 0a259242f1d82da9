// SPDX-License-Identifier: GPL-3.0-or-later
// What both programs set up before Qt starts: the C locale taken as UTF-8
// for the characters' encoding alone, and Qt's note of a missing
// XDG_RUNTIME_DIR left out while its other messages pass.

#include "environment_variable.h"
#include "process_start.h"

#include <QDir>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>

#include <clocale>
#include <langinfo.h>
#include <memory>
#include <vector>

namespace {
QStringList seenMessages;
void seeMessage(QtMsgType, const QMessageLogContext&, const QString& message) {
    seenMessages << message;
}

// The variables the locale is read from, each set (or unset, when empty)
// for the test and put back after it.
struct LocaleVariables {
    std::vector<std::unique_ptr<EnvironmentVariable>> set;
    LocaleVariables(const QByteArray& all, const QByteArray& ctype, const QByteArray& lang) {
        set.push_back(std::make_unique<EnvironmentVariable>("LC_ALL", all));
        set.push_back(std::make_unique<EnvironmentVariable>("LC_CTYPE", ctype));
        set.push_back(std::make_unique<EnvironmentVariable>("LANG", lang));
        set.push_back(std::make_unique<EnvironmentVariable>("LC_COLLATE", QByteArray()));
        set.push_back(std::make_unique<EnvironmentVariable>("LC_MESSAGES", QByteArray()));
    }
};
} // namespace

class TestProcessStart : public QObject {
    Q_OBJECT
private slots:
    // Only a C or POSIX encoding changes, and only the encoding: the other
    // categories keep what they had. A UTF-8 locale, or any other encoding
    // the user chose, stays as it is.
    void theCLocaleTakesUtf8ForItsCharacters_data() {
        QTest::addColumn<QByteArray>("all");
        QTest::addColumn<QByteArray>("ctype");
        QTest::addColumn<QByteArray>("lang");
        // After: LC_ALL, LC_CTYPE, LANG, LC_COLLATE; then what the system
        // makes of them, the encoding and the locale of the messages
        // (unchecked when empty: a locale the machine may lack).
        QTest::addColumn<QByteArrayList>("after");
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<QByteArray>("messages");
        QTest::newRow("no locale at all")
            << QByteArray() << QByteArray() << QByteArray() << QByteArrayList{"", "C.UTF-8", "", ""}
            << QByteArray("UTF-8") << QByteArray("C");
        QTest::newRow("LANG=C") << QByteArray() << QByteArray() << QByteArray("C")
                                << QByteArrayList{"", "C.UTF-8", "C", ""} << QByteArray("UTF-8")
                                << QByteArray("C");
        QTest::newRow("LANG=POSIX")
            << QByteArray() << QByteArray() << QByteArray("POSIX")
            << QByteArrayList{"", "C.UTF-8", "POSIX", ""} << QByteArray("UTF-8") << QByteArray("C");
        QTest::newRow("LC_CTYPE=C")
            << QByteArray() << QByteArray("C") << QByteArray()
            << QByteArrayList{"", "C.UTF-8", "", ""} << QByteArray("UTF-8") << QByteArray("C");
        // LC_ALL=C stands for every category: each keeps C but the encoding.
        QTest::newRow("LC_ALL=C over another LANG")
            << QByteArray("C") << QByteArray() << QByteArray("de_DE.UTF-8")
            << QByteArrayList{"", "C.UTF-8", "de_DE.UTF-8", "C"} << QByteArray("UTF-8")
            << QByteArray("C");
        QTest::newRow("a UTF-8 locale") << QByteArray() << QByteArray() << QByteArray("C.UTF-8")
                                        << QByteArrayList{"", "", "C.UTF-8", ""}
                                        << QByteArray("UTF-8") << QByteArray("C.UTF-8");
        QTest::newRow("another encoding, chosen")
            << QByteArray() << QByteArray() << QByteArray("en_US.ISO-8859-1")
            << QByteArrayList{"", "", "en_US.ISO-8859-1", ""} << QByteArray() << QByteArray();
    }
    void theCLocaleTakesUtf8ForItsCharacters() {
        QFETCH(QByteArray, all);
        QFETCH(QByteArray, ctype);
        QFETCH(QByteArray, lang);
        QFETCH(QByteArrayList, after);
        QFETCH(QByteArray, encoding);
        QFETCH(QByteArray, messages);
        const LocaleVariables variables(all, ctype, lang);
        // A runtime folder: Qt's messages are not the matter here.
        const EnvironmentVariable runtime("XDG_RUNTIME_DIR", QDir::tempPath().toLocal8Bit());
        prepareProcessForQt();
        QCOMPARE((QByteArrayList{qgetenv("LC_ALL"), qgetenv("LC_CTYPE"), qgetenv("LANG"),
                                 qgetenv("LC_COLLATE")}),
                 after);
        if (encoding.isEmpty())
            return;
        // What the system makes of it, as Qt will take it at its start.
        const QByteArray before = std::setlocale(LC_ALL, nullptr);
        QVERIFY(std::setlocale(LC_ALL, "") != nullptr);
        const QByteArray gotEncoding = nl_langinfo(CODESET);
        const QByteArray gotMessages = std::setlocale(LC_MESSAGES, nullptr);
        std::setlocale(LC_ALL, before.constData());
        QCOMPARE(gotEncoding, encoding);
        QCOMPARE(gotMessages, messages);
    }

    // Without XDG_RUNTIME_DIR, Qt's note that it is not set is left out;
    // every other message reaches the handler that was there before.
    void theRuntimeFolderNoteIsLeftOut() {
        const LocaleVariables variables({}, {}, "C.UTF-8");
        const EnvironmentVariable runtime("XDG_RUNTIME_DIR", {});
        seenMessages.clear();
        const QtMessageHandler before = qInstallMessageHandler(seeMessage);
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        const QStringList unfiltered = seenMessages;
        seenMessages.clear();
        prepareProcessForQt();
        QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        qWarning("QStandardPaths: another matter");
        qInstallMessageHandler(before);
        QCOMPARE(seenMessages, QStringList{QStringLiteral("QStandardPaths: another matter")});
        if (unfiltered.filter(QStringLiteral("XDG_RUNTIME_DIR")).isEmpty())
            QSKIP("this Qt says nothing of a missing XDG_RUNTIME_DIR");
    }
};

QTEST_GUILESS_MAIN(TestProcessStart)
#include "test_process_start.moc"
