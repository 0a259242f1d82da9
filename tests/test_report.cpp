// SPDX-License-Identifier: GPL-3.0-or-later
// veskal-cli report as a technician runs it after a round: the profiles sent
// by a real send --log to a pseudo-terminal, the sheets written as a PDF by
// a process with no display, and the PDF read back as its reader sees it,
// with poppler's pdftotext and pdfinfo.

#include "headless_process.h"
#include "profile.h"
#include "profile_fields.h"
#include "pty_peer.h"
#include "test_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace {
struct Run {
    int status = -1;
    QString output;
    QString error;
};

// A program of poppler-utils on what it is given; its output.
QString poppler(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The text of each page, as pdftotext lays it out, each run of blanks one
// space; only what lies on the page counts.
QStringList pageTexts(const QString& pdf) {
    QStringList pages =
        poppler(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
            .split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    for (QString& page : pages) {
        QStringList lines;
        for (const QString& line : page.split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                lines << line.simplified();
        page = lines.join(QLatin1Char('\n'));
    }
    return pages;
}

// "595 x 842 pts (A4)", as pdfinfo gives the first page's size.
QString pageSize(const QString& pdf) {
    const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Page size:\\s+(.*)"))
                                             .match(poppler(QStringLiteral("pdfinfo"), {pdf}));
    return size.hasMatch() ? size.captured(1).trimmed() : QString();
}

QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}
} // namespace

class ReportTest : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> folder;

    QString path(const QString& name) const { return folder->filePath(name); }

    // veskal-cli in the folder, without a display; environment adds to or
    // overrides the test's own.
    Run cli(const QStringList& arguments, const QStringList& environment = {}) const {
        QList<std::pair<QByteArray, std::optional<QByteArray>>> before;
        for (const QString& setting : environment) {
            const QByteArray name = setting.section('=', 0, 0).toUtf8();
            before.append({name, qEnvironmentVariableIsSet(name.constData())
                                     ? std::optional(qgetenv(name.constData()))
                                     : std::nullopt});
            qputenv(name.constData(), setting.section('=', 1).toUtf8());
        }
        const ProcessRun run =
            runWithoutDisplay(QStringLiteral(VESKAL_CLI), arguments, folder->path());
        for (const auto& [name, value] : before)
            value ? qputenv(name.constData(), *value) : qunsetenv(name.constData());
        return {run.status, QString::fromUtf8(run.output), QString::fromUtf8(run.error)};
    }

    // A profile of the default settings with the given values over them.
    void writeVessel(const QString& file, const QString& name,
                     const QList<std::pair<QString, QString>>& values) const {
        TConfigImage image = DefaultImage;
        for (const auto& [key, value] : values)
            QVERIFY2(!applyFieldValue(image, key, value), qPrintable(key));
        ProfileLabel label;
        label.name = name;
        writeFileBytes(path(file), writeProfile(image, label));
    }

    // Sends files to the radio as a technician's round does, with the log;
    // the frames the radio got.
    QByteArray send(const QStringList& files) const {
        PtyPeer radio;
        const Run run =
            cli(QStringList{QStringLiteral("send")} + files +
                QStringList{QStringLiteral("--yes"), QStringLiteral("--port"), radio.devicePath(),
                            QStringLiteral("--log"), QStringLiteral("commissioning.csv")});
        if (run.status != 0)
            qWarning("%s", qPrintable(run.error));
        return radio.readAll(300);
    }

    Run report(const QStringList& files, const QStringList& more = {},
               const QStringList& environment = {}) const {
        return cli(QStringList{QStringLiteral("report")} + files +
                       QStringList{QStringLiteral("--log"), QStringLiteral("commissioning.csv"),
                                   QStringLiteral("-o"), QStringLiteral("sheets.pdf")} +
                       more,
                   environment);
    }

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed (poppler-utils: scripts/deps installs it)");
    }
    void init() {
        folder = std::make_unique<QTemporaryDir>();
        QVERIFY(folder->isValid());
    }

    // Each field on its vessel's page, one page a profile, the hash that of
    // the frame the radio got.
    void sheetHoldsEveryField() {
        writeVessel(QStringLiteral("aurora.json"), QStringLiteral("Aurora Łódź"),
                    {{"mmsi", "211234560"},
                     {"atis-mmsi", "921123456"},
                     {"band", "UK"},
                     {"mode", "DSC + ATIS"},
                     {"private-channel", "Enable"},
                     {"int-wx", "on"},
                     {"channel.1", "155075"},
                     {"power.1", "Low"},
                     {"channel.2", ""},
                     {"channel.20", "163025"}});
        writeVessel(QStringLiteral("borei.json"), QStringLiteral("Борей Ωμέγα"),
                    {{"mmsi", "273123450"}, {"private-channel", "Disable"}});
        const QByteArray frames = send({"aurora.json", "borei.json"});
        QCOMPARE(frames.size(), 2 * 98);

        const Run run = report({"aurora.json", "borei.json"}, {"--paper", "a4"});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.error, QString());
        const QStringList pages = pageTexts(path("sheets.pdf"));
        QCOMPARE(pages.size(), 2);
        const QString aurora = pages[0];
        const QString hash = sha256(frames.left(98));
        for (const QString& line :
             {QStringLiteral("Aurora Łódź"),
              QStringLiteral("MMSI 211234560, ship station, Germany"),
              QStringLiteral("ATIS identity 921123456"), QStringLiteral("Band UK"),
              QStringLiteral("Mode DSC + ATIS"), QStringLiteral("International weather on"),
              QStringLiteral("Private channels enabled"), QStringLiteral("Channel Frequency Power"),
              QStringLiteral("1 155.075 MHz Low"), QStringLiteral("3 155.125 MHz High"),
              QStringLiteral("20 163.025 MHz High"),
              QStringLiteral("Frame SHA-256 ") + hash.left(32), hash.mid(32),
              QStringLiteral("Settings file aurora.json"), QStringLiteral("Technician _"),
              QStringLiteral("Date _"), QStringLiteral("Signature _"),
              QStringLiteral("Written by Veskal Radio " VESKAL_VERSION)})
            QVERIFY2(aurora.split('\n').contains(line) || aurora.contains(QLatin1Char('\n') + line),
                     qPrintable(line + QStringLiteral("\n---\n") + aurora));
        // Channel 2 has no frequency: not in use.
        QVERIFY(!aurora.contains(QRegularExpression(QStringLiteral("\n2 \\d"))));
        const QRegularExpression handed(
            QStringLiteral("Handed to the port /dev/pts/\\d+ at \\d{4}-\\d\\d-\\d\\d "
                           "\\d\\d:\\d\\d:\\d\\d UTC"));
        QVERIFY2(aurora.contains(handed), qPrintable(aurora));

        const QString borei = pages[1];
        QVERIFY(borei.contains(QStringLiteral("\nБорей Ωμέγα\n")));
        QVERIFY(borei.contains(QStringLiteral("MMSI 273123450, ship station, Russian Federation")));
        QVERIFY(borei.contains(QStringLiteral("ATIS identity none")));
        QVERIFY(borei.contains(QStringLiteral("Private channels disabled")));
        QVERIFY(borei.contains(QStringLiteral("Private channels in use\nNone.")));
        QVERIFY(borei.contains(sha256(frames.mid(98)).left(32)));
        QVERIFY(!borei.contains(QStringLiteral("MHz")));
    }

    // A4 and Letter, by name or from the locale's country, the whole sheet
    // on the page on each.
    void paper_data() {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("environment");
        QTest::addColumn<QString>("size");
        const QString a4 = QStringLiteral("595 x 842 pts (A4)");
        const QString letter = QStringLiteral("612 x 792 pts (letter)");
        QTest::newRow("a4") << QStringList{"--paper", "a4"} << QStringList{} << a4;
        QTest::newRow("Letter") << QStringList{"--paper", "Letter"} << QStringList{} << letter;
        QTest::newRow("United States")
            << QStringList{} << QStringList{"LC_ALL=en_US.UTF-8"} << letter;
        QTest::newRow("Canada") << QStringList{} << QStringList{"LC_ALL=fr_CA.UTF-8"} << letter;
        QTest::newRow("Germany") << QStringList{} << QStringList{"LC_ALL=de_DE.UTF-8"} << a4;
        QTest::newRow("Britain") << QStringList{} << QStringList{"LC_ALL=en_GB.UTF-8"} << a4;
        QTest::newRow("C") << QStringList{} << QStringList{"LC_ALL=C"} << a4;
        QTest::newRow("letter over the locale")
            << QStringList{"--paper", "letter"} << QStringList{"LC_ALL=de_DE.UTF-8"} << letter;
    }
    void paper() {
        QFETCH(QStringList, options);
        QFETCH(QStringList, environment);
        QFETCH(QString, size);
        writeVessel(QStringLiteral("aurora.json"), QStringLiteral("Aurora"),
                    {{"mmsi", "211234560"}, {"private-channel", "Enable"}});
        send({"aurora.json"});
        const Run run = report({"aurora.json"}, options, environment);
        QCOMPARE(run.status, 0);
        QCOMPARE(pageSize(path("sheets.pdf")), size);
        // Twenty channels and the signature lines, and the foot below them,
        // all within the page.
        const QStringList pages = pageTexts(path("sheets.pdf"));
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages[0].contains(QStringLiteral("\n20 155.550 MHz High\n")));
        QVERIFY2(pages[0].endsWith(QStringLiteral("\nWritten by Veskal Radio " VESKAL_VERSION)),
                 qPrintable(pages[0]));
    }

    // A profile the log does not show as sent, and one changed since it was
    // sent, are refused together, each named, and no PDF is written; sent
    // again, the sheet is of the last sending. Bad paper, no log, an OUT
    // that is a file report reads: usage.
    void refusals() {
        writeVessel(QStringLiteral("aurora.json"), QStringLiteral("Aurora"),
                    {{"mmsi", "211234560"}});
        writeVessel(QStringLiteral("borealis.json"), QStringLiteral("Borealis"),
                    {{"mmsi", "244123456"}});
        writeVessel(QStringLiteral("calypso.json"), QStringLiteral("Calypso"),
                    {{"mmsi", "211234570"}});
        send({"aurora.json", "calypso.json"});
        writeVessel(QStringLiteral("calypso.json"), QStringLiteral("Calypso"),
                    {{"mmsi", "211234570"}, {"band", "UK"}});

        Run run = report({"aurora.json", "borealis.json", "calypso.json"});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.error.contains(QStringLiteral(
                     "borealis.json is not recorded as sent in \"commissioning.csv\"")),
                 qPrintable(run.error));
        QVERIFY2(run.error.contains(QStringLiteral("calypso.json has changed since it was sent")),
                 qPrintable(run.error));
        QVERIFY(!run.error.contains(QStringLiteral("aurora.json")));
        QVERIFY(!QFile::exists(path("sheets.pdf")));

        // Sent again as it is now: its last sent line is the one that counts.
        const QByteArray frame = send({"calypso.json"});
        run = report({"calypso.json"});
        QCOMPARE(run.status, 0);
        const QStringList pages = pageTexts(path("sheets.pdf"));
        QCOMPARE(pages.size(), 1);
        QVERIFY(pages[0].contains(QStringLiteral("Band UK")));
        QVERIFY(pages[0].contains(sha256(frame).left(32)));

        // A file that is no log of send.
        writeFileBytes(path("notes.csv"), "vessel,skipper\naurora,Ann\n");
        run = cli({"report", "aurora.json", "--log", "notes.csv", "-o", "other.pdf"});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.error.contains(QStringLiteral("\"notes.csv\" is no log of send")),
                 qPrintable(run.error));
        QCOMPARE(cli({"report", "aurora.json", "--log", "commissioning.csv", "-o", "x.pdf",
                      "--paper", "legal"})
                     .status,
                 2);
        QCOMPARE(cli({"report", "aurora.json", "-o", "x.pdf"}).status, 2);
        // OUT is no file report reads: neither a profile nor the record.
        const QByteArray profile = fileBytes(path("aurora.json"));
        const QByteArray record = fileBytes(path("commissioning.csv"));
        for (const char* out : {"aurora.json", "./commissioning.csv"}) {
            run = cli({"report", "aurora.json", "--log", "commissioning.csv", "-o", out});
            QCOMPARE(run.status, 2);
            QVERIFY2(run.error.contains(QStringLiteral("which report reads")),
                     qPrintable(run.error));
        }
        QCOMPARE(fileBytes(path("aurora.json")), profile);
        QCOMPARE(fileBytes(path("commissioning.csv")), record);
        QVERIFY(!QFile::exists(path("other.pdf")) && !QFile::exists(path("x.pdf")));
    }

    // On a machine with DejaVu alone: Polish, Greek and Cyrillic come from
    // the built-in face, Armenian from the machine's, and a name no font
    // has letters for is written all the same, with a warning naming it.
    void namesInEveryScript_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("hasFont");
        QTest::newRow("Polish") << QStringLiteral("Żeglarz Łódź") << true;
        QTest::newRow("Greek") << QStringLiteral("Ωκεανίς") << true;
        QTest::newRow("Cyrillic") << QStringLiteral("Морская звезда") << true;
        QTest::newRow("Armenian") << QStringLiteral("Արև") << true;
        QTest::newRow("Japanese") << QStringLiteral("海の星") << false;
    }
    void namesInEveryScript() {
        QFETCH(QString, name);
        QFETCH(bool, hasFont);
        writeVessel(QStringLiteral("vessel.json"), name, {{"mmsi", "211234560"}});
        send({"vessel.json"});
        const Run run =
            report({"vessel.json"}, {},
                   {QStringLiteral("FONTCONFIG_FILE=" VESKAL_TESTS "/dejavu_only_fonts.conf")});
        QCOMPARE(run.status, 0);
        const QStringList pages = pageTexts(path("sheets.pdf"));
        QCOMPARE(pages.size(), 1);
        if (hasFont) {
            QCOMPARE(run.error, QString());
            QVERIFY2(pages[0].contains(QLatin1Char('\n') + name + QLatin1Char('\n')),
                     qPrintable(pages[0]));
        } else {
            QVERIFY2(run.error.startsWith(
                         QStringLiteral("veskal-cli: warning: no font on this machine has "
                                        "some letters of \"") +
                         name + QLatin1Char('"')),
                     qPrintable(run.error));
        }
    }
};

QTEST_GUILESS_MAIN(ReportTest)
#include "test_report.moc"
