// SPDX-License-Identifier: GPL-3.0-or-later
// Guards the setup of test_window_fonts, which runs with FONTCONFIG_FILE set
// to tests/dejavu_only_fonts.conf, a fontconfig file (read on Unix only):
// there, the only faces of the window's families are the two the program
// carries.

#include "test_support.h"

#include "bundled_fonts.h"

#include <QFontDatabase>

class TestWindowFontsSetup : public QObject {
    Q_OBJECT

private slots:
    void machineKnowsNoLiberationFace() {
        for (const QString& family : QFontDatabase::families()) {
            if (!family.startsWith(QLatin1String("Liberation")))
                continue;
            QVERIFY2(family == WindowSansFamily || family == WindowMonoFamily, qPrintable(family));
            QCOMPARE(QFontDatabase::styles(family), QStringList{QStringLiteral("Bold")});
        }
    }
};

VESKAL_TEST_MAIN(TestWindowFontsSetup)
#include "test_window_fonts_unix.moc"
