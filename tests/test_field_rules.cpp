// SPDX-License-Identifier: GPL-3.0-or-later
// The checks on typed identities and frequencies, with the window's messages.

#include "field_rules.h"

#include <QTest>

// Runs the two checks on plain strings, without a window. Each check returns an optional message,
// and value_or turns "no problem" into an empty string, so an empty second column means accepted.
// The texts have the full field width, nine or six characters, with blanks for places not typed.
class TestFieldRules : public QObject {
    Q_OBJECT
private slots:
    void identity_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem"); // empty: accepted
        const QString message = QStringLiteral("Please input 9 Digit or \"---------\"!");
        QTest::newRow("nine digits") << "211234560" << QString();
        // Identities have no range to meet, so nine zeros are accepted.
        QTest::newRow("leading zeros") << "000000000" << QString();
        QTest::newRow("all blank") << "         " << QString();
        QTest::newRow("five typed") << "21123    " << message;
        QTest::newRow("one blank inside") << "2112 4560" << message;
        QTest::newRow("one blank first") << " 11234560" << message;
        // A damaged image's hex letters pass: the writer refuses them later.
        QTest::newRow("hex letters") << "12AAAAAA1" << QString();
    }
    void identity() {
        QFETCH(QString, text);
        QFETCH(QString, problem);
        QCOMPARE(identityProblem(text).value_or(QString()), problem);
    }

    void frequency_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("problem");
        const QString range =
            QStringLiteral("Frequence must be in the range of 155075kHz to 163025kHz!");
        const QString step = QStringLiteral("Frequence data Error!");
        const QString incomplete = QStringLiteral("Please input 6 Digit or \"------\"!");
        QTest::newRow("lowest") << "155075" << QString();
        QTest::newRow("highest") << "163025" << QString();
        QTest::newRow("on the step") << "156025" << QString();
        QTest::newRow("unset") << "      " << QString();
        QTest::newRow("below") << "155050" << range;
        QTest::newRow("above") << "163050" << range;
        QTest::newRow("zeros") << "000000" << range;
        QTest::newRow("off the step") << "155090" << step;
        // 163030 breaks both rules: it is above 163025 and 7955 kHz from the lower bound, not a
        // multiple of 25. The range message has to win.
        QTest::newRow("off the step, range first") << "163030" << range;
        QTest::newRow("incomplete") << "155   " << incomplete;
        // Blanks are tested before the range.
        QTest::newRow("blank left, small") << "  5075" << incomplete;
    }
    void frequency() {
        QFETCH(QString, text);
        QFETCH(QString, problem);
        QCOMPARE(frequencyProblem(text).value_or(QString()), problem);
    }
};

// The checks need no widgets, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestFieldRules)
#include "test_field_rules.moc"
