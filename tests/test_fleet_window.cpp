// SPDX-License-Identifier: GPL-3.0-or-later
// The fleet window as a technician uses it: a real window over a fleet
// folder in a temporary directory, driven by key presses and clicks. What
// Save writes is compared with what veskal-cli fleet writes for the same
// folder; the round sends to pseudo-terminals standing in for the radios.

#include "accessible_events.h"
#include "fleet_record.h"
#include "fleet_table_model.h"
#include "fleet_window.h"
#include "headless_process.h"
#include "port_choice.h"
#include "pty_peer.h"
#include "session.h"
#include "session_end.h"
#include "session_end_driver.h"
#include "sheet_pages.h"
#include "test_files.h"
#include "test_support.h"

#include <QAccessible>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QToolTip>

#include <memory>

#include <sys/stat.h>

namespace {
const QByteArray ThreeVessels = "name,mmsi,atis-mmsi,notes\n"
                                "aurora,211234560,921123456,Skipper Ann\n"
                                "borealis,244123456,,\n"
                                "calypso,211234570,,\n";

// A fleet folder with the default base and the given sheet, no profiles yet.
void makeFleet(const QString& folder, const QByteArray& sheet) {
    QVERIFY(QDir().mkpath(folder));
    SettingsDocument base;
    base.image = normalisedAtStart(DefaultImage);
    base.form = SettingsForm::Profile;
    writeSettingsDocument(QDir(folder).filePath("base.json"), base);
    writeFileBytes(QDir(folder).filePath("vessels.csv"), sheet);
}

// Runs veskal-cli in folder; its exit status.
int runCli(const QStringList& arguments, const QString& folder) {
    const ProcessRun run = runWithoutDisplay(QStringLiteral(VESKAL_CLI), arguments, folder);
    if (run.status != 0)
        qWarning("veskal-cli: %s", run.error.constData());
    return run.status;
}

// The text of a PDF as pdftotext lays it out, and its page size as pdfinfo
// gives it.
QString pdfText(const QString& pdf) {
    QProcess text, info;
    text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    info.start(QStringLiteral("pdfinfo"), {pdf});
    if (!text.waitForFinished() || !info.waitForFinished() || text.exitCode() != 0)
        return {};
    const QString size = QString::fromUtf8(info.readAllStandardOutput())
                             .section(QStringLiteral("Page size:"), 1)
                             .section(QLatin1Char('\n'), 0, 0)
                             .trimmed();
    return size + QLatin1Char('\n') + QString::fromUtf8(text.readAllStandardOutput());
}

QString accessibleName(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

// Answers the next input dialog with text and Enter.
void answerInput(const QString& text) {
    QTimer::singleShot(0, [text] {
        QTRY_VERIFY(qobject_cast<QInputDialog*>(QApplication::activeModalWidget()));
        auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        auto* edit = dialog->findChild<QLineEdit*>();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    });
}
} // namespace

class FleetWindowTest : public QObject {
    Q_OBJECT
    QTemporaryDir settingsFolder;
    std::unique_ptr<QTemporaryDir> work;

    QString fleetPath() const { return work->filePath(QStringLiteral("fleet")); }

    std::unique_ptr<FleetWindow> openWindow(const QString& folder, PortLister ports = {}) {
        if (!ports)
            ports = [] { return SerialPortList{}; };
        auto window = std::make_unique<FleetWindow>(folder, ports);
        window->show();
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("window did not become active");
        // The folder is opened once the window is up.
        QTest::qWait(20);
        return window;
    }

    // Types text into a cell of the table as a user does: the cell made
    // current, the text typed over it, Enter.
    static void typeIntoCell(FleetWindow& window, int row, int column, const QString& text) {
        QTableView* table = window.VesselTable;
        // A message box closed on the offscreen screen leaves no window active.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        table->setFocus();
        table->setCurrentIndex(window.Vessels->index(row, column));
        QTest::keyClick(table, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit*>(editor));
        static_cast<QLineEdit*>(editor)->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The view takes the editor's text and closes it once the event loop turns.
        QTRY_VERIFY(table->findChildren<QLineEdit*>().isEmpty());
    }

    // The window on three vessels, saved, in a round to radio that has just
    // started.
    std::unique_ptr<FleetWindow> windowInARound(PtyPeer& radio) {
        makeFleet(fleetPath(), ThreeVessels);
        auto window = openWindow(fleetPath());
        QTest::mouseClick(window->SaveFleet, Qt::LeftButton);
        window->Port->setEditText(radio.devicePath());
        QTest::mouseClick(window->StartRound, Qt::LeftButton);
        return window;
    }

    // The session's end as main sets it up for the fleet window.
    static std::unique_ptr<SessionEnd> sessionEndOf(FleetWindow& window) {
        return std::make_unique<SessionEnd>(
            window, [&window] { window.saveSheetEdits(); }, [&window] { window.endSession(); });
    }

private slots:
    void initTestCase() {
        QVERIFY(settingsFolder.isValid());
        // The user's configuration folder, and Qt's place in it that
        // earlier builds and the Windows build keep the settings in.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsFolder.path()));
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    }
    void init() {
        work = std::make_unique<QTemporaryDir>();
        QVERIFY(work->isValid());
        QFile::remove(settingsFolder.filePath(QStringLiteral("Veskal/Veskal Fleet.ini")));
        QFile::remove(settingsFolder.filePath(QStringLiteral("veskal/Veskal Fleet.ini")));
    }

    // Every control named as tests find it, and as a screen reader says it,
    // in the words on screen; each one reached with Tab.
    void everyControlIsNamedAndReachable() {
        makeFleet(fleetPath(), ThreeVessels);
        const auto window = openWindow(fleetPath());
        const QList<std::pair<const char*, const char*>> names{{"VesselTable", "Vessels"},
                                                               {"OpenFleet", "Open folder"},
                                                               {"SaveFleet", "Save"},
                                                               {"ImportSheet", "Import sheet"},
                                                               {"EditBase", "Edit base"},
                                                               {"AddVessel", "Add vessel"},
                                                               {"DeleteVessel", "Delete vessel"},
                                                               {"AddColumn", "Add column"},
                                                               {"PortChoice", "Port"},
                                                               {"StartRound", "Start round"},
                                                               {"SendRadio", "Send"},
                                                               {"SkipRadio", "Skip"},
                                                               {"StopRound", "Stop"},
                                                               {"RetryRadio", "Retry"},
                                                               {"RecordView", "Record"},
                                                               {"PrintSheets", "Print sheets"}};
        for (const auto& [objectName, spoken] : names) {
            auto* control = window->findChild<QWidget*>(QLatin1String(objectName));
            QVERIFY2(control, objectName);
            QCOMPARE(accessibleName(control), QLatin1String(spoken));
        }
        auto* prompt = window->findChild<QLabel*>(QStringLiteral("RoundPrompt"));
        QVERIFY(prompt);
        QCOMPARE(accessibleName(prompt), prompt->text());
        QCOMPARE(window->windowTitle(), QStringLiteral("fleet \u2014 Veskal Fleet"));
        // Each button has an Alt key of its own.
        QHash<QChar, QString> altKeys;
        for (QPushButton* button : window->findChildren<QPushButton*>()) {
            const QString text = button->text();
            const qsizetype amp = text.indexOf('&');
            QVERIFY2(amp >= 0, qPrintable(text));
            const QChar letter = text.at(amp + 1).toLower();
            QVERIFY2(!altKeys.contains(letter), qPrintable(text + " and " + altKeys.value(letter)));
            altKeys.insert(letter, text);
        }

        window->OpenFleet->setFocus();
        QSet<QString> reached;
        for (int i = 0; i < 40; ++i) {
            reached << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        for (const char* name : {"OpenFleet", "SaveFleet", "ImportSheet", "EditBase", "VesselTable",
                                 "PortChoice", "StartRound", "RecordView", "PrintSheets"})
            QVERIFY2(reached.contains(QString::fromLatin1(name)) ||
                         // an editable port choice gives its line edit the focus
                         (QLatin1String(name) == QLatin1String("PortChoice") &&
                          reached.contains(QString())),
                     name);
    }

    // The table shows what the library plans: each identity with its kind
    // and flag, the base's band where the row has none, the profile's state
    // before and after Save, and a profile changed by hand as a problem in
    // words at its row.
    void tableShowsTheFleet() {
        makeFleet(fleetPath(), ThreeVessels);
        const auto window = openWindow(fleetPath());
        FleetTableModel& model = *window->Vessels;
        QCOMPARE(model.rowCount(), 3);
        const auto shown = [&](int row, const QString& key) {
            return model.index(row, model.columnOfKey(key)).data().toString();
        };
        QCOMPARE(shown(0, "name"), QStringLiteral("aurora"));
        QCOMPARE(shown(1, "mmsi"), QStringLiteral("244123456 (ship station, Netherlands)"));
        QCOMPARE(shown(0, "band"), QStringLiteral("INT"));
        QCOMPARE(shown(0, "notes"), QStringLiteral("Skipper Ann"));
        const int profile = model.columnCount() - 3;
        QCOMPARE(model.headerData(profile, Qt::Horizontal).toString(), QStringLiteral("Profile"));
        QCOMPARE(model.index(0, profile).data().toString(), QStringLiteral("new"));

        QTest::mouseClick(window->SaveFleet, Qt::LeftButton);
        QCOMPARE(model.index(0, profile).data().toString(), QStringLiteral("as fleet wrote it"));
        QVERIFY2(window->FleetStatus->text().startsWith("Saved: 3 written, 0 unchanged"),
                 qPrintable(window->FleetStatus->text()));

        // A hand edit, then the window reads the folder again.
        QVERIFY(runCli({"set", "vessels/borealis.json", "channel.7=158000"}, fleetPath()) == 0);
        QVERIFY(window->openFolder(fleetPath()));
        QCOMPARE(model.index(1, profile).data().toString(), QStringLiteral("changed by hand"));
        const QString problems = model.index(1, model.columnCount() - 1).data().toString();
        QVERIFY2(problems.contains("channel.7"), qPrintable(problems));
        QCOMPARE(model.index(1, 0).data(Qt::AccessibleDescriptionRole).toString(), problems);
        QCOMPARE(model.index(0, model.columnCount() - 1).data().toString(), QString());

        // Save asks before it overwrites the hand edit; keeping it writes no profile.
        const QByteArray handEdited =
            fileBytes(QDir(fleetPath()).filePath("vessels/borealis.json"));
        BoxCatcher keep(Qt::Key_Escape);
        QTest::mouseClick(window->SaveFleet, Qt::LeftButton);
        QVERIFY(keep.waitFor());
        QVERIFY2(keep.seen.first().text.contains("channel.7"), qPrintable(keep.seen.first().text));
        QCOMPARE(fileBytes(QDir(fleetPath()).filePath("vessels/borealis.json")), handEdited);
    }

    // Save fails closed as fleet does on a record it cannot trust: the box
    // names the record, what is wrong and every profile that would change,
    // in fleet's words; only an answer writes (Keep the profiles as they
    // are records them, Overwrite writes them), and no answer leaves the
    // profiles' folder as it was.
    void saveFailsClosedOnARecordItCannotTrust_data() {
        // Its text; none for a missing record, a lone zero byte for an empty
        // one, "large" for one of 200 MiB.
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("answer");
        QTest::newRow("missing, no answer") << QByteArray() << "is missing" << int(Qt::Key_Escape);
        QTest::newRow("missing, kept as they are")
            << QByteArray() << "is missing" << int(Qt::Key_K);
        QTest::newRow("damaged, overwritten")
            << QByteArray("not a record\n")
            << "is damaged at line 1: it is not a SHA-256 and a profile's name" << int(Qt::Key_O);
        const QByteArray empty("\0", 1);
        QTest::newRow("empty, no answer") << empty << "is empty" << int(Qt::Key_Escape);
        QTest::newRow("200 MiB, no answer")
            << QByteArray("large") << "holds 200 MiB, more than the 16 MiB a record may hold"
            << int(Qt::Key_Escape);
    }
    void saveFailsClosedOnARecordItCannotTrust() {
        QFETCH(QByteArray, record);
        QFETCH(QString, reason);
        QFETCH(int, answer);
        makeFleet(fleetPath(), ThreeVessels);
        const auto window = openWindow(fleetPath());
        QTest::mouseClick(window->SaveFleet, Qt::LeftButton);
        const QDir vessels(QDir(fleetPath()).filePath("vessels"));
        QVERIFY(runCli({"set", "vessels/borealis.json", "channel.7=158000"}, fleetPath()) == 0);
        QVERIFY(runCli({"set", "base.json", "channel.5=157000"}, fleetPath()) == 0);
        const QString recordPath = vessels.filePath(".veskal-fleet.sha256");
        QVERIFY(QFile::remove(recordPath));
        if (record == QByteArray("\0", 1)) {
            writeFileBytes(recordPath, {});
        } else if (record == "large") {
            writeFileBytes(recordPath, "x");
            QVERIFY(QFile::resize(recordPath, 200 * 1024 * 1024));
        } else if (!record.isEmpty()) {
            writeFileBytes(recordPath, record);
        }
        const QByteArray handEdited = fileBytes(vessels.filePath("borealis.json"));
        QVERIFY(window->openFolder(fleetPath()));
        // Said as the folder opens, and at each row in doubt.
        QVERIFY2(window->FleetStatus->text().contains(
                     QStringLiteral("%1, the record of the profiles fleet wrote, %2: Save asks "
                                    "before it changes any profile")
                         .arg(QDir::toNativeSeparators(recordPath), reason)),
                 qPrintable(window->FleetStatus->text()));
        FleetTableModel& model = *window->Vessels;
        QCOMPARE(model.index(1, model.columnCount() - 3).data().toString(),
                 QStringLiteral("changed, not in the record"));
        const auto before = entriesIn(vessels.path());

        BoxCatcher box(static_cast<Qt::Key>(answer));
        QTest::mouseClick(window->SaveFleet, Qt::LeftButton);
        QVERIFY(box.waitFor());
        QCOMPARE(box.seen.first().text,
                 QStringLiteral("%1, the record of the profiles fleet wrote, %2: fleet cannot "
                                "tell a profile changed by hand from one it wrote, so each profile "
                                "that would change may hold a hand edit: aurora.json (line 2), "
                                "borealis.json (line 3), calypso.json (line 4). Nothing is "
                                "written. To keep the profiles as they are and make a new record "
                                "of them, press Keep the profiles as they are; to overwrite them "
                                "with what the sheet makes, press Overwrite")
                     .arg(QDir::toNativeSeparators(recordPath), reason));
        QCOMPARE(box.seen.first().buttons.size(), 3);
        if (answer == Qt::Key_Escape) {
            QVERIFY(entriesIn(vessels.path()) == before);
            QCOMPARE(window->FleetStatus->text().section('\n', 0, 0),
                     QStringLiteral("The sheet is saved; no profile was written."));
        } else if (answer == Qt::Key_K) {
            QCOMPARE(fileBytes(vessels.filePath("borealis.json")), handEdited);
            QVERIFY2(window->FleetStatus->text().startsWith(
                         "Saved: 3 profiles recorded as they are, none changed"),
                     qPrintable(window->FleetStatus->text()));
            // Recorded as fleet's: the next Save writes the sheet's values
            // without a question.
            BoxCatcher none;
            QTest::mouseClick(window->SaveFleet, Qt::LeftButton);
            QVERIFY(box.seen.size() == 1 && none.seen.isEmpty());
            QVERIFY(fileBytes(vessels.filePath("borealis.json")) != handEdited);
        } else {
            QVERIFY2(window->FleetStatus->text().startsWith("Saved: 3 written, 0 unchanged"),
                     qPrintable(window->FleetStatus->text()));
            QVERIFY(fileBytes(vessels.filePath("borealis.json")) != handEdited);
        }
        // Whatever was answered, the record is true of the profiles.
        const FleetRecordReading read = readFleetRecord(vessels.path());
        QCOMPARE(read.sound(), answer != Qt::Key_Escape);
        if (read.sound())
            for (const QString& name : QStringList{"aurora.json", "borealis.json", "calypso.json"})
                QVERIFY(read.holds(name, fleetRecordHash(fileBytes(vessels.filePath(name)))));
    }

    // Opening a fleet removes what a killed Save left of the sheet's and
    // the record's temporary files, and nothing a person made.
    void openingSweepsWhatAKilledSaveLeft() {
        makeFleet(fleetPath(), ThreeVessels);
        QVERIFY(QDir(fleetPath()).mkdir("vessels"));
        const QDir fleet(fleetPath());
        const QStringList left{".vessels.csv.k3Xw9q.veskal-saving",
                               "vessels/..veskal-fleet.sha256.Ab12Cd.veskal-saving"};
        const QStringList kept{".vessels.csv.backup", "vessels/.veskal-fleet.sha256.orig",
                               "vessels.csv.k3Xw9q"};
        for (const QString& name : left + kept)
            writeFileBytes(fleet.filePath(name), "half");
        const auto window = openWindow(fleetPath());
        QCOMPARE(window->folder(), fleetPath());
        for (const QString& name : left)
            QVERIFY2(!QFile::exists(fleet.filePath(name)), qPrintable(name));
        for (const QString& name : kept)
            QCOMPARE(fileBytes(fleet.filePath(name)), QByteArray("half"));
    }

    // Typing into cells as into a spreadsheet: a bad value is kept in its
    // cell with the sheet's message there, Save keeps the sheet but makes no
    // profile; mended, Save writes the sheet in the form it was read in
    // (semicolons, CRLF, a byte-order mark) and the very profiles and record
    // that veskal-cli fleet writes for that sheet.
    void editingAndSavingAsFleetDoes() {
        QByteArray sheet = "\xEF\xBB\xBFname;mmsi;channel.20;notes\r\n"
                           "aurora;211234560;;\"Skipper; Ann\"\r\n"
                           "borealis;244123456;156500;\r\n";
        makeFleet(fleetPath(), sheet);
        const auto window = openWindow(fleetPath());
        FleetTableModel& model = *window->Vessels;
        const int mmsi = model.columnOfKey("mmsi");
        typeIntoCell(*window, 1, mmsi, "24412345");
        QCOMPARE(model.index(1, mmsi).data(Qt::EditRole).toString(), QStringLiteral("24412345"));
        const std::optional<QString> problem = model.cellProblem(model.index(1, mmsi));
        QVERIFY(problem);
        QVERIFY2(problem->contains("line 3"), qPrintable(*problem));
        QCOMPARE(model.index(1, mmsi).data(Qt::ToolTipRole).toString(), *problem);
        QCOMPARE(window->FleetStatus->text(), *problem); // the cell is still the current one
        {
            BoxCatcher refused;
            QTest::mouseClick(window->SaveFleet, Qt::LeftButton);
            QVERIFY(refused.waitFor());
            QVERIFY(refused.seen.first().text.startsWith("The sheet is saved, but no profile"));
        }
        QVERIFY(!QDir(fleetPath()).exists("vessels"));

        typeIntoCell(*window, 1, mmsi, "244123457");
        typeIntoCell(*window, 0, model.columnOfKey("channel.20"), "157025");
        // Delete empties a cell: aurora's notes go, and come back typed.
        window->VesselTable->setCurrentIndex(model.index(0, model.columnOfKey("notes")));
        QTest::keyClick(window->VesselTable, Qt::Key_Delete);
        QCOMPARE(model.index(0, model.columnOfKey("notes")).data().toString(), QString());
        typeIntoCell(*window, 0, model.columnOfKey("notes"), "Skipper; Ann");
        QVERIFY(model.isModified());
        QTest::keyClick(window.get(), Qt::Key_S, Qt::AltModifier);
        QTRY_VERIFY(!model.isModified());
        sheet.replace("aurora;211234560;;", "aurora;211234560;157025;");
        sheet.replace("244123456;", "244123457;");
        QCOMPARE(fileBytes(QDir(fleetPath()).filePath("vessels.csv")), sheet);

        const QString byCli = work->filePath("cli");
        makeFleet(byCli, sheet);
        QCOMPARE(runCli({"fleet", "base.json", "vessels.csv", "-o", "vessels"}, byCli), 0);
        std::map<QString, QByteArray> mine, theirs;
        for (const auto& [path, bytes] : filesIn(QDir(fleetPath()).filePath("vessels")))
            mine[QFileInfo(path).fileName()] = bytes;
        for (const auto& [path, bytes] : filesIn(QDir(byCli).filePath("vessels")))
            theirs[QFileInfo(path).fileName()] = bytes;
        QCOMPARE(mine.size(), std::size_t(3)); // two profiles and fleet's record
        QVERIFY(mine == theirs);
    }

    // An edit in one row shows at once in the rows it touches: a vessel
    // given another's MMSI or name is refused, naming the other's line, and
    // freed again when the other one changes; what the table shows is what
    // the whole fleet's plan says.
    void anEditShowsInTheRowsItTouches() {
        makeFleet(fleetPath(), ThreeVessels);
        const auto window = openWindow(fleetPath());
        FleetTableModel& model = *window->Vessels;
        const int name = model.columnOfKey("name");
        const int mmsi = model.columnOfKey("mmsi");
        int problems = -1;
        for (std::size_t c = 0; c < model.columns().size(); ++c)
            if (model.columns()[c].kind == FleetTableModel::ColumnKind::Problems)
                problems = static_cast<int>(c);
        QVERIFY(problems >= 0);
        const auto shown = [&](int row) { return model.index(row, problems).data().toString(); };

        typeIntoCell(*window, 2, mmsi, "211234560");
        QVERIFY2(shown(2).contains("line 2 (aurora) has this MMSI too"), qPrintable(shown(2)));
        QCOMPARE(shown(0), QString());
        typeIntoCell(*window, 0, mmsi, "211234580");
        QCOMPARE(shown(2), QString());

        typeIntoCell(*window, 1, name, "AURORA");
        QVERIFY2(shown(1).contains("\"AURORA\" is the name of line 2 too"), qPrintable(shown(1)));
        QVERIFY(!model.vesselOf(1));
        typeIntoCell(*window, 0, name, "dawn");
        QCOMPARE(shown(1), QString());
        QVERIFY(model.vesselOf(1));

        // The whole plan of the sheet as edited says the same, row by row.
        typeIntoCell(*window, 2, mmsi, "244123456");
        QStringList messages;
        for (int row = 0; row < model.rowCount(); ++row)
            messages << model.rowProblems(row);
        const std::optional<SettingsDocument> base =
            readSettingsDocument(QDir(fleetPath()).filePath("base.json"), ContentRule::NamedFile);
        QVERIFY(base);
        const FleetPlan plan =
            planFleet(*base, model.sheet(), QDir(fleetPath()).filePath("vessels"));
        QStringList planned;
        for (const FleetProblem& problem : plan.problems)
            planned << problem.message;
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages, planned);
    }

    // Save writes back a cell nobody changed exactly as it was read: a
    // telephone number in a column of the technician's own keeps its "+"
    // and gets no quote. What is typed gets the formula quote only where a
    // spreadsheet would run it.
    void savingKeepsUntouchedCellsAsRead() {
        const QByteArray sheet = "name,mmsi,owner phone,notes\n"
                                 "aurora,211234560,+47 900 12 345,\n"
                                 "borealis,244123456,-5,\n";
        makeFleet(fleetPath(), sheet);
        const auto window = openWindow(fleetPath());
        FleetTableModel& model = *window->Vessels;
        typeIntoCell(*window, 0, model.columnOfKey("notes"), "=HYPERLINK(\"x\")");
        typeIntoCell(*window, 1, model.columnOfKey("notes"), "+47 1");
        QTest::mouseClick(window->SaveFleet, Qt::LeftButton);
        QTRY_VERIFY(!model.isModified());
        QCOMPARE(fileBytes(QDir(fleetPath()).filePath("vessels.csv")),
                 QByteArray("name,mmsi,owner phone,notes\n"
                            "aurora,211234560,+47 900 12 345,\"'=HYPERLINK(\"\"x\"\")\"\n"
                            "borealis,244123456,-5,+47 1\n"));
    }

    // What stands in a fleet folder in place of its record, its base or its
    // sheet (a link to a device, a named pipe, a folder, a record far larger
    // than any round writes) is refused at once, in a box that names it,
    // and never made over; a bad record leaves the fleet open.
    void hostileFilesInTheFolder_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("make");
        QTest::addColumn<QString>("message");
        QTest::newRow("the record a link to /dev/zero")
            << "commissioning.csv"
            << "zero"
            << "Cannot read the record \"%1\". It is a device, not a file.";
        QTest::newRow("the record a named pipe")
            << "commissioning.csv"
            << "fifo"
            << "Cannot read the record \"%1\". It is a named pipe (FIFO), not a file.";
        QTest::newRow("the record 256 MiB")
            << "commissioning.csv"
            << "big"
            << "Cannot read the record \"%1\". It holds 256 MiB, more than the 16 MiB a send log "
               "may hold.";
        QTest::newRow("the base a named pipe")
            << "base.json"
            << "fifo"
            << "Cannot open file \"%1\". It is a named pipe (FIFO), not a file.";
        QTest::newRow("the sheet a folder") << "vessels.csv"
                                            << "folder"
                                            << "Cannot open file \"%1\". It is a folder.";
    }
    void hostileFilesInTheFolder() {
        QFETCH(QString, file);
        QFETCH(QString, make);
        QFETCH(QString, message);
        makeFleet(fleetPath(), ThreeVessels);
        const QString path = QDir(fleetPath()).filePath(file);
        QFile::remove(path);
        if (make == QLatin1String("zero"))
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        else if (make == QLatin1String("fifo"))
            QVERIFY(mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        else if (make == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path));
        else {
            QFile big(path); // sparse: no disk is filled
            QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(qint64(256) << 20));
        }
        BoxCatcher box;
        // Shown without waiting for it to become active: the box comes first.
        const auto window =
            std::make_unique<FleetWindow>(fleetPath(), [] { return SerialPortList{}; });
        window->show();
        QVERIFY(box.waitFor());
        QCOMPARE(box.seen.first().text, message.arg(QDir::toNativeSeparators(path)));
        // The one box: nothing is offered to be made over it.
        QTest::qWait(50);
        QCOMPARE(box.seen.size(), 1);
        if (file == QLatin1String("commissioning.csv"))
            QCOMPARE(window->Vessels->rowCount(), 3);
        else
            QCOMPARE(QFileInfo(path).isFile(), false);
    }

    // Add a vessel and type its name; add a column for a key; delete a
    // vessel only once the question is answered yes.
    void addingAndDeleting() {
        makeFleet(fleetPath(), ThreeVessels);
        const auto window = openWindow(fleetPath());
        FleetTableModel& model = *window->Vessels;
        QTest::mouseClick(window->AddVessel, Qt::LeftButton);
        QCOMPARE(model.rowCount(), 4);
        QWidget* editor = QApplication::focusWidget();
        QVERIFY(qobject_cast<QLineEdit*>(editor));
        QTest::keyClicks(editor, "dolphin");
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(window->VesselTable->findChildren<QLineEdit*>().isEmpty());
        QCOMPARE(model.index(3, 0).data().toString(), QStringLiteral("dolphin"));
        // No MMSI yet: a warning in its row.
        QVERIFY(model.index(3, model.columnCount() - 1).data().toString().contains("MMSI"));

        answerInput("chanel.7");
        {
            BoxCatcher nearMiss;
            QTest::mouseClick(window->AddColumn, Qt::LeftButton);
            QVERIFY(nearMiss.waitFor());
            QVERIFY2(nearMiss.seen.first().text.contains("did you mean \"channel.7\""),
                     qPrintable(nearMiss.seen.first().text));
        }
        answerInput("channel.7");
        QTest::mouseClick(window->AddColumn, Qt::LeftButton);
        const int channel7 = model.columnOfKey("channel.7");
        QVERIFY(channel7 >= 0);
        typeIntoCell(*window, 3, channel7, "158000");

        window->VesselTable->setCurrentIndex(model.index(1, 0));
        {
            BoxCatcher no(Qt::Key_N);
            QTest::mouseClick(window->DeleteVessel, Qt::LeftButton);
            QVERIFY(no.waitFor());
            QVERIFY(no.seen.first().text.startsWith("Delete borealis from the sheet?"));
        }
        QCOMPARE(model.rowCount(), 4);
        window->VesselTable->setCurrentIndex(model.index(1, 0));
        {
            BoxCatcher yes(Qt::Key_Y);
            QTest::mouseClick(window->DeleteVessel, Qt::LeftButton);
            QVERIFY(yes.waitFor());
        }
        QCOMPARE(model.rowCount(), 3);
        typeIntoCell(*window, 2, model.columnOfKey("mmsi"), "244123458");
        QTest::mouseClick(window->SaveFleet, Qt::LeftButton);
        QCOMPARE(fileBytes(QDir(fleetPath()).filePath("vessels.csv")),
                 QByteArray("name,mmsi,atis-mmsi,notes,channel.7\n"
                            "aurora,211234560,921123456,Skipper Ann,\n"
                            "calypso,211234570,,,\n"
                            "dolphin,244123458,,,158000\n"));
    }

    // A folder that is not a fleet is offered to become one; declined,
    // nothing is made. The window remembers its size and the last folder.
    void makingAFleetAndRemembering() {
        const QString plain = work->filePath("new fleet");
        QVERIFY(QDir().mkpath(plain));
        {
            BoxCatcher no(Qt::Key_N);
            const auto window = openWindow(plain);
            QVERIFY(no.waitFor());
            QVERIFY(no.seen.first().text.contains("is not a fleet folder yet"));
            QCOMPARE(window->folder(), QString());
            QVERIFY(QDir(plain).isEmpty());
        }
        {
            BoxCatcher yes(Qt::Key_Y);
            const auto window = openWindow(plain);
            QVERIFY(yes.waitFor());
            QTRY_COMPARE(window->folder(), plain);
            // Within the offscreen screen's 800x600, where every Qt keeps
            // a remembered size as it was (Qt 6.8 fits a larger one to the
            // screen).
            window->resize(701, 502);
            window->close();
        }
        QCOMPARE(fileBytes(QDir(plain).filePath("vessels.csv")),
                 QByteArray("name,mmsi,atis-mmsi,notes\n"));
        QCOMPARE(runCli({"new", "defaults.json"}, work->path()), 0);
        QCOMPARE(fileBytes(QDir(plain).filePath("base.json")),
                 fileBytes(work->filePath("defaults.json")));

        const auto again = openWindow(QString());
        QTRY_COMPARE(again->folder(), plain);
        QCOMPARE(again->size(), QSize(701, 502));
#ifndef Q_OS_WIN
        // Beside the settings window's Veskal.Dat, in one folder.
        QVERIFY(QFileInfo::exists(settingsFolder.filePath("veskal/Veskal Fleet.ini")));
        QVERIFY(!QFileInfo::exists(settingsFolder.filePath("Veskal")));
#endif
    }

#ifndef Q_OS_WIN
    // The settings an earlier build left in a "Veskal" folder of their own
    // are moved once into the one configuration folder, and an earlier
    // build's settings written after that stay where it keeps them.
    void earlierSettingsAreMovedOnce() {
        makeFleet(fleetPath(), ThreeVessels);
        const QString earlier = settingsFolder.filePath("Veskal/Veskal Fleet.ini");
        const QString moved = settingsFolder.filePath("veskal/Veskal Fleet.ini");
        const auto writeEarlier = [&earlier](const QString& folder) {
            QVERIFY(QDir().mkpath(QFileInfo(earlier).absolutePath()));
            writeFileBytes(earlier, "[General]\nfolder=" + folder.toUtf8() + "\n");
        };
        writeEarlier(fleetPath());
        {
            const auto window = openWindow(QString());
            QTRY_COMPARE(window->folder(), fleetPath());
            QVERIFY(!QFileInfo::exists(settingsFolder.filePath("Veskal")));
            const QSettings settings(moved, QSettings::IniFormat);
            QCOMPARE(settings.value("folder").toString(), fleetPath());
        }
        const QString other = work->filePath("other");
        makeFleet(other, ThreeVessels);
        writeEarlier(other);
        const auto again = openWindow(QString());
        QTRY_COMPARE(again->folder(), fleetPath());
        QCOMPARE(fileBytes(earlier), "[General]\nfolder=" + other.toUtf8() + "\n");
    }
#endif

    // Import sheet reads a CSV as fleet does: Excel's 8-bit "CSV (Comma
    // delimited)" is offered to be read as Windows-1252, and Save writes it
    // back as it came, semicolons and code page, the edit included.
    void importingASpreadsheetsCsv() {
        makeFleet(fleetPath(), ThreeVessels);
        const QByteArray excel = "name;mmsi;notes\r\nB\xf8lgen;257123450;Skipper \xc5se\r\n";
        writeFileBytes(work->filePath("from excel.csv"), excel);
        const auto window = openWindow(fleetPath());
        // The file as the toolkit's file dialog hands it over.
        BoxCatcher yes(Qt::Key_Y);
        window->importSheet(work->filePath("from excel.csv"));
        QVERIFY(yes.waitFor());
        QVERIFY2(yes.seen.first().text.contains("Windows-1252"), qPrintable(yes.seen.first().text));
        FleetTableModel& model = *window->Vessels;
        QTRY_COMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("B\u00f8lgen"));
        QCOMPARE(model.index(0, model.columnOfKey("notes")).data().toString(),
                 QStringLiteral("Skipper \u00c5se"));
        QVERIFY(model.isModified());
        typeIntoCell(*window, 0, model.columnOfKey("mmsi"), "257123451");
        QTest::mouseClick(window->SaveFleet, Qt::LeftButton);
        QByteArray saved = excel;
        saved.replace("257123450", "257123451");
        QCOMPARE(fileBytes(QDir(fleetPath()).filePath("vessels.csv")), saved);
        QVERIFY(QFile::exists(QDir(fleetPath()).filePath("vessels/B\u00f8lgen.json")));
    }

    // The desktop session ends (SIGTERM, SIGHUP, the session manager's
    // order) with edits typed into the sheet and not saved: the program
    // ends without a box, vessels.csv holds them in the form it was read
    // in, and no profile was made or rewritten (that waits for Save).
    void sessionEndSavesTheSheet_data() {
        QTest::addColumn<int>("signal"); // 0: the session manager's order instead
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGHUP") << SIGHUP;
        QTest::newRow("the session manager's order to end") << 0;
    }
    void sessionEndSavesTheSheet() {
        QFETCH(int, signal);
        QByteArray sheet = "name;mmsi;notes\r\n"
                           "aurora;211234560;\r\n"
                           "borealis;244123456;\r\n";
        makeFleet(fleetPath(), sheet);
        const auto window = openWindow(fleetPath());
        QTest::mouseClick(window->SaveFleet, Qt::LeftButton);
        const QString profiles = QDir(fleetPath()).filePath("vessels");
        const auto madeBySave = filesIn(profiles);
        QCOMPARE(madeBySave.size(), std::size_t(3)); // two profiles and fleet's record
        FleetTableModel& model = *window->Vessels;
        typeIntoCell(*window, 1, model.columnOfKey("mmsi"), "244123457");
        typeIntoCell(*window, 0, model.columnOfKey("notes"), "Skipper; Ann");
        QVERIFY(model.isModified());

        const auto sessionEnd = sessionEndOf(*window);
        BoxCatcher boxes;
        QCOMPARE(runUntilEnd([signal] { endTheSession(signal); }), 0);
        QVERIFY(boxes.seen.isEmpty());
        sheet.replace("244123456", "244123457");
        sheet.replace("aurora;211234560;", "aurora;211234560;\"Skipper; Ann\"");
        QCOMPARE(fileBytes(QDir(fleetPath()).filePath("vessels.csv")), sheet);
        QVERIFY(filesIn(profiles) == madeBySave);
    }

    // The end comes while Save asks whether to overwrite a profile changed
    // by hand: the box goes with the program, nobody answered it, so the
    // hand edit stays and the sheet Save wrote before asking is kept.
    void sessionEndWhileSaveAsksAboutHandEdits() {
        makeFleet(fleetPath(), ThreeVessels);
        const auto window = openWindow(fleetPath());
        QTest::mouseClick(window->SaveFleet, Qt::LeftButton);
        QVERIFY(runCli({"set", "vessels/borealis.json", "channel.7=158000"}, fleetPath()) == 0);
        const QString borealis = QDir(fleetPath()).filePath("vessels/borealis.json");
        const QByteArray handEdited = fileBytes(borealis);
        QVERIFY(window->openFolder(fleetPath()));
        typeIntoCell(*window, 2, window->Vessels->columnOfKey("notes"), "Skipper Bo");

        const auto sessionEnd = sessionEndOf(*window);
        EndAtTheFirstBox end;
        QCOMPARE(runUntilEnd([&] { QTest::mouseClick(window->SaveFleet, Qt::LeftButton); }), 0);
        end.stop();
        QVERIFY2(end.shown.contains("Overwrite these hand edits?"), qPrintable(end.shown));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QCOMPARE(fileBytes(borealis), handEdited);
        QVERIFY(fileBytes(QDir(fleetPath()).filePath("vessels.csv"))
                    .contains("calypso,211234570,,Skipper Bo\n"));
    }

    // The end comes during a round: the radio sent keeps its line, the
    // others are recorded as not sent, as Stop records them.
    void sessionEndStopsTheRound() {
        PtyPeer radio;
        const auto window = windowInARound(radio);
        QTest::qWait(FleetWindow::SendDelayMs + 50);
        QTest::mouseClick(window->SendRadio, Qt::LeftButton);
        QCOMPARE(radio.readAll(300), window->round()->radios()[0].frame);

        const auto sessionEnd = sessionEndOf(*window);
        QCOMPARE(runUntilEnd([] { endTheSession(SIGTERM); }), 0);
        QVERIFY(!window->roundRunning());
        const QStringList lines =
            QString::fromUtf8(fileBytes(QDir(fleetPath()).filePath("commissioning.csv")))
                .split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[1].contains(",aurora,") && lines[1].endsWith(",sent"));
        QVERIFY(lines[2].contains(",borealis,") && lines[2].endsWith(",not sent"));
        QVERIFY(lines[3].contains(",calypso,") && lines[3].endsWith(",not sent"));
        QCOMPARE(radio.readAll(), QByteArray());
    }

    // After Stop, Start round asks: going on sends the radios the round did
    // not send, starting again sends from the first vessel, Cancel starts
    // nothing. The record holds both rounds.
    void startRoundAfterStop_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QStringList>("sent"); // by the new round, in order
        QTest::newRow("go on") << int(Qt::Key_G) << QStringList{"borealis", "calypso"};
        QTest::newRow("start again")
            << int(Qt::Key_A) << QStringList{"aurora", "borealis", "calypso"};
        QTest::newRow("cancel") << int(Qt::Key_Escape) << QStringList{};
    }
    void startRoundAfterStop() {
        QFETCH(int, key);
        QFETCH(QStringList, sent);
        PtyPeer radio;
        const auto window = windowInARound(radio);
        QTest::qWait(FleetWindow::SendDelayMs + 50);
        QTest::mouseClick(window->SendRadio, Qt::LeftButton);
        QCOMPARE(radio.readAll(300), window->round()->radios()[0].frame);
        QTest::mouseClick(window->StopRound, Qt::LeftButton);
        QVERIFY(!window->roundRunning());

        QTest::qWait(FleetWindow::SendDelayMs + 50);
        BoxCatcher answer(static_cast<Qt::Key>(key));
        QTest::mouseClick(window->StartRound, Qt::LeftButton);
        QCOMPARE(answer.seen.size(), 1);
        QCOMPARE(answer.seen[0].text,
                 QStringLiteral("The last round was stopped with 2 of its 3 radios not sent: "
                                "borealis, calypso.\n\nGo on with those, or start again from the "
                                "first vessel?"));
        // In the order of the platform's button layout.
        QStringList buttons = answer.seen[0].buttons;
        buttons.sort();
        QCOMPARE(buttons, (QStringList{"&Go on with 2", "Cancel", "Start &again from the first"}));
        QCOMPARE(window->roundRunning(), !sent.isEmpty());
        QByteArray frames;
        for (const QString& vessel : sent) {
            QVERIFY(window->RoundPrompt->text().startsWith("Connect the radio of " + vessel));
            QTest::qWait(FleetWindow::SendDelayMs + 50);
            const QByteArray frame =
                window->round()->radios()[window->round()->currentIndex()].frame;
            QTest::mouseClick(window->SendRadio, Qt::LeftButton);
            QCOMPARE(radio.readAll(300), frame);
        }
        QVERIFY(!window->roundRunning());
        QCOMPARE(radio.readAll(), QByteArray());
        const QStringList lines =
            QString::fromUtf8(fileBytes(QDir(fleetPath()).filePath("commissioning.csv")))
                .split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4 + sent.size());
        for (qsizetype i = 0; i < sent.size(); ++i)
            QVERIFY2(lines[4 + i].contains("," + sent[i] + ",") && lines[4 + i].endsWith(",sent"),
                     qPrintable(lines[4 + i]));
    }

    // Closing the window during a round asks: going on keeps the window and
    // the round; stopping records the radios not sent, as Stop does, and
    // closes.
    void closingDuringARound() {
        PtyPeer radio;
        const auto window = windowInARound(radio);
        QTest::qWait(FleetWindow::SendDelayMs + 50);
        QTest::mouseClick(window->SendRadio, Qt::LeftButton);
        QCOMPARE(radio.readAll(300).size(), 98);
        {
            BoxCatcher goOn(Qt::Key_G);
            QVERIFY(!window->close());
            QCOMPARE(goOn.seen.size(), 1);
            QCOMPARE(goOn.seen[0].text,
                     QStringLiteral("A round is under way: 2 of its 3 radios are not sent yet."
                                    "\n\nStop the round and close the window? The radios not "
                                    "sent are recorded as such."));
            QStringList buttons = goOn.seen[0].buttons;
            buttons.sort();
            QCOMPARE(buttons, (QStringList{"&Go on with the round", "&Stop the round and close"}));
        }
        QVERIFY(window->isVisible());
        QVERIFY(window->roundRunning());
        QCOMPARE(window->round()->currentIndex(), std::size_t(1));
        {
            BoxCatcher stop(Qt::Key_S);
            QVERIFY(window->close());
            QCOMPARE(stop.seen.size(), 1);
        }
        QVERIFY(!window->isVisible());
        QVERIFY(!window->roundRunning());
        const QStringList lines =
            QString::fromUtf8(fileBytes(QDir(fleetPath()).filePath("commissioning.csv")))
                .split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[2].contains(",borealis,") && lines[2].endsWith(",not sent"));
        QVERIFY(lines[3].contains(",calypso,") && lines[3].endsWith(",not sent"));
        QCOMPARE(radio.readAll(), QByteArray());
    }

    // The window's face is the program's own, whatever the machine has.
    void usesTheBundledFace() {
        makeFleet(fleetPath(), ThreeVessels);
        const auto window = openWindow(fleetPath());
        for (QWidget* control :
             {static_cast<QWidget*>(window->VesselTable),
              static_cast<QWidget*>(window->RoundPrompt), static_cast<QWidget*>(window->SendRadio)})
            QCOMPARE(QFontInfo(control->font()).family(), QStringLiteral("Liberation Sans"));
        QCOMPARE(QFontInfo(window->RecordView->font()).family(), QStringLiteral("Liberation Mono"));
    }

    // The layout grows with the window: the table and the record take the room.
    void layoutGrowsWithTheWindow() {
        makeFleet(fleetPath(), ThreeVessels);
        const auto window = openWindow(fleetPath());
        window->resize(800, 600);
        QTest::qWait(20);
        const QSize table = window->VesselTable->size(), record = window->RecordView->size();
        window->resize(1200, 900);
        QTest::qWait(20);
        QVERIFY(window->VesselTable->width() > table.width() + 300);
        QVERIFY(window->VesselTable->height() > table.height() + 100);
        QVERIFY(window->RecordView->width() > record.width());
        QVERIFY(window->RecordView->height() > record.height());
    }

    // A column is as wide as what it shows, up to a cap of 32 average
    // characters: it grows with a longer value typed, keeps its width for a
    // shorter one, and stops at the cap for a value longer than that.
    void columnsFitWhatIsTyped() {
        makeFleet(fleetPath(), ThreeVessels);
        const auto window = openWindow(fleetPath());
        const QHeaderView* header = window->VesselTable->horizontalHeader();
        const QFontMetrics metrics(window->VesselTable->font());
        const int notes = window->Vessels->columnOfKey("notes");
        QVERIFY(header->sectionSize(notes) > metrics.horizontalAdvance("Skipper Ann"));
        const int before = header->sectionSize(notes);

        const QString longer = QStringLiteral("Skipper Bo, radio by the chart");
        typeIntoCell(*window, 1, notes, longer);
        const int grown = header->sectionSize(notes);
        QVERIFY(grown > metrics.horizontalAdvance(longer));
        QVERIFY(grown > before);
        typeIntoCell(*window, 1, notes, "short");
        QCOMPARE(header->sectionSize(notes), grown);

        const QString longest = QStringLiteral("A long note. ").repeated(20);
        typeIntoCell(*window, 2, notes, longest);
        QCOMPARE(header->sectionSize(notes), QFontMetrics(window->font()).averageCharWidth() * 32);

        // The pointer over a cell cut short shows all of its text; over one
        // that shows all of it, the table's own tooltip as before.
        QTableView* table = window->VesselTable;
        const auto tooltipOver = [&](int row) {
            QToolTip::hideText();
            const QPoint at = table->visualRect(window->Vessels->index(row, notes)).center();
            QHelpEvent help(QEvent::ToolTip, at, table->viewport()->mapToGlobal(at));
            QApplication::sendEvent(table->viewport(), &help);
            return QToolTip::isVisible() ? QToolTip::text() : QString();
        };
        QCOMPARE(tooltipOver(2), longest.trimmed());
        QCOMPARE(tooltipOver(1), table->toolTip());
    }

    // The one USB serial adapter is chosen already; with two, none is.
    void portChoice() {
        const SerialPortDescription onboard{"/dev/ttyS4", "", "", "", ""};
        const SerialPortDescription cable{"/dev/ttyUSB0", "FT232R USB UART", "FTDI", "0403:6001",
                                          "A50285BI"};
        const SerialPortDescription other{"/dev/ttyACM0", "CDC", "", "2341:0043", ""};
        PortChoice one([&] { return SerialPortList{onboard, cable}; });
        QCOMPARE(one.count(), 2);
        QCOMPARE(one.itemText(1), QStringLiteral("/dev/ttyUSB0: FT232R USB UART, FTDI, USB "
                                                 "0403:6001, serial number A50285BI"));
        QCOMPARE(one.device(), QStringLiteral("/dev/ttyUSB0"));
        PortChoice two([&] { return SerialPortList{cable, other}; });
        QCOMPARE(two.device(), QString());
        PortChoice none([] { return SerialPortList{}; });
        QCOMPARE(none.device(), QString());
        QTest::keyClicks(none.lineEdit(), "/dev/serial/by-id/usb-cable");
        QCOMPARE(none.device(), QStringLiteral("/dev/serial/by-id/usb-cable"));
    }

    // A screen reader is told each step of the round once, in the words on
    // screen, while the focus stays on the button answered: the first
    // prompt, each radio's outcome with the next prompt, and the end. The
    // table that follows the round leaves the focus where it is.
    void theRoundIsSaid() {
        PtyPeer radio;
        SaidNotifications said;
        const auto window = windowInARound(radio);
        QCOMPARE(said.take(),
                 QStringList({"Saved: 3 written, 0 unchanged.",
                              "Connect the radio of aurora (MMSI 211234560), then press Send"}));
        QTest::qWait(FleetWindow::SendDelayMs + 50);
        QTest::keyClick(window->SendRadio, Qt::Key_Return);
        QCOMPARE(radio.readAll(300).size(), 98);
        QCOMPARE(said.take(), QStringList{"aurora: sent. Connect the radio of borealis (MMSI "
                                          "244123456), then press Send"});
        QCOMPARE(QApplication::focusWidget(), window->SendRadio);
        QVERIFY(!window->VesselTable->hasFocus());

        QTest::qWait(FleetWindow::SendDelayMs + 50);
        QTest::keyClick(window->SkipRadio, Qt::Key_Space);
        QCOMPARE(said.take(), QStringList{"borealis: skipped. Connect the radio of calypso (MMSI "
                                          "211234570), then press Send"});

        radio.hangUp();
        QTest::qWait(FleetWindow::SendDelayMs + 50);
        QTest::keyClick(window->SendRadio, Qt::Key_Return);
        const QString reason = window->round()->state(2).reason;
        QCOMPARE(said.take(), QStringList{"calypso: failed: " + reason + ". " +
                                          window->round()->failurePrompt(RoundFace::Window)});
        QCOMPARE(QApplication::focusWidget(), window->RetryRadio);

        QTest::keyClick(window->StopRound, Qt::Key_Space);
        QCOMPARE(said.take(),
                 QStringList{"The round is over. 1 of 3 radios sent, 1 skipped, 1 failed."});
    }

    // Save's outcome is said, and so is a cell's problem as Enter takes the
    // cell: by the table's row and column, not the sheet's file and line.
    void saveAndACellsProblemAreSaid() {
        makeFleet(fleetPath(), ThreeVessels);
        const auto window = openWindow(fleetPath());
        SaidNotifications said;
        QTest::mouseClick(window->SaveFleet, Qt::LeftButton);
        QCOMPARE(said.take(), QStringList{"Saved: 3 written, 0 unchanged."});

        const int mmsi = window->Vessels->columnOfKey("mmsi");
        typeIntoCell(*window, 1, mmsi, "24412345");
        const QStringList problem = said.take();
        QCOMPARE(problem.size(), 1);
        const QString heading = window->Vessels->headerData(mmsi, Qt::Horizontal).toString();
        QVERIFY2(problem[0].startsWith(QStringLiteral("Row 2, %1: \"24412345\": ").arg(heading)),
                 qPrintable(problem[0]));
        QVERIFY2(!problem[0].contains("vessels.csv") && !problem[0].contains("line"),
                 qPrintable(problem[0]));
    }

    // A round of three: a key before the prompt has shown half a second
    // sends nothing, a double Enter sends one radio; Skip, a failure and
    // its Retry, each outcome in its row and in the record as send --log
    // writes it.
    void roundSendsEachRadioOnce() {
        PtyPeer radio;
        const auto window = windowInARound(radio);
        QCOMPARE(window->RoundPrompt->text(),
                 QStringLiteral("Connect the radio of aurora (MMSI 211234560), then press Send"));
        // A screen reader reads the prompt as its name.
        QCOMPARE(accessibleName(window->RoundPrompt), window->RoundPrompt->text());
        QCOMPARE(QApplication::focusWidget(), window->SendRadio);
        // The sheet stays as the round read it.
        QVERIFY(!window->SaveFleet->isEnabled() && !window->AddVessel->isEnabled());
        QCOMPARE(window->VesselTable->editTriggers(), QAbstractItemView::NoEditTriggers);
        QTest::keyClick(window->SendRadio, Qt::Key_Return); // before half a second
        QCOMPARE(radio.readAll(), QByteArray());
        QTest::qWait(FleetWindow::SendDelayMs + 50);
        QTest::keyClick(window->SendRadio, Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        const QByteArray frame = radio.readAll(300);
        QCOMPARE(frame, window->round()->radios()[0].frame);
        QCOMPARE(window->round()->currentIndex(), std::size_t(1));
        QVERIFY(window->RoundPrompt->text().startsWith("Connect the radio of borealis"));
        // Enter held down since aurora's: its repeats answer no prompt.
        QTest::qWait(FleetWindow::SendDelayMs + 50);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                         true);
        QApplication::sendEvent(window->SendRadio, &repeat);
        QCOMPARE(radio.readAll(), QByteArray());
        QCOMPARE(window->round()->currentIndex(), std::size_t(1));

        QTest::qWait(FleetWindow::SendDelayMs + 50);
        // A double click: two clicks in quick succession (QTest's own
        // double click makes no click on a button).
        QTest::mouseClick(window->SkipRadio, Qt::LeftButton);
        QTest::mouseClick(window->SkipRadio, Qt::LeftButton, {}, {}, 80);
        QCOMPARE(window->round()->currentIndex(), std::size_t(2));
        QCOMPARE(window->round()->state(1).outcome, RadioOutcome::Skipped);

        radio.hangUp(); // the cable is pulled: calypso fails
        QTest::qWait(FleetWindow::SendDelayMs + 50);
        QTest::mouseClick(window->SendRadio, Qt::LeftButton);
        QCOMPARE(window->round()->state(2).outcome, RadioOutcome::Failed);
        QVERIFY(window->RetryRadio->isEnabled());
        QVERIFY(window->RoundPrompt->text().contains("Check the cable of calypso"));
        const QString lastSend =
            window->Vessels->index(2, window->Vessels->columnCount() - 2).data().toString();
        QVERIFY2(lastSend.contains("failed: "), qPrintable(lastSend));
        QTest::mouseClick(window->StopRound, Qt::LeftButton);
        QCOMPARE(window->RoundSummary->text(),
                 QStringLiteral("1 of 3 radios sent, 1 skipped, 1 failed."));
        QVERIFY(!window->SendRadio->isEnabled());
        QVERIFY(window->SaveFleet->isEnabled() && window->StartRound->isEnabled());

        // Retry after the round: a round of the radio that failed, on the
        // cable as it is now.
        QVERIFY(window->RetryRadio->isEnabled());
        PtyPeer cable;
        window->Port->setEditText(cable.devicePath());
        QTest::qWait(FleetWindow::SendDelayMs + 50);
        QTest::mouseClick(window->RetryRadio, Qt::LeftButton);
        QCOMPARE(window->RoundPrompt->text(),
                 QStringLiteral("Connect the radio of calypso (MMSI 211234570), then press Send"));
        QTest::qWait(FleetWindow::SendDelayMs + 50);
        QTest::mouseClick(window->SendRadio, Qt::LeftButton);
        QCOMPARE(cable.readAll(300), window->round()->radios()[0].frame);
        QCOMPARE(window->RoundSummary->text(), QStringLiteral("1 of 1 radios sent."));
        QVERIFY(!window->RetryRadio->isEnabled());

        const QString record =
            QString::fromUtf8(fileBytes(QDir(fleetPath()).filePath("commissioning.csv")));
        const QStringList lines = record.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[1].contains(",vessels/aurora.json,aurora,211234560,921123456,"));
        QVERIFY(lines[1].endsWith(",sent"));
        QVERIFY(lines[2].endsWith(",skipped"));
        QVERIFY(lines[3].contains(",vessels/calypso.json,calypso,211234570,,"));
        QVERIFY(lines[3].contains(",failed: "));
        QVERIFY(lines[4].contains(",vessels/calypso.json,calypso,"));
        QVERIFY(lines[4].endsWith(",sent"));
        QCOMPARE(window->RecordView->toPlainText().trimmed(),
                 record.trimmed().remove(QChar(0xFEFF)));
    }

    // "Print sheets…" on the selected vessels: one not sent is refused,
    // naming it; the sheet of one sent, through the print dialog's "Print
    // to File (PDF)", is the PDF veskal-cli report writes for it.
    void printSheetsWritesWhatReportWrites() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext is not installed (poppler-utils: scripts/deps installs it)");
        PtyPeer radio;
        const auto window = windowInARound(radio);
        QTest::qWait(FleetWindow::SendDelayMs + 50);
        QTest::mouseClick(window->SendRadio, Qt::LeftButton);
        QCOMPARE(radio.readAll(300), window->round()->radios()[0].frame);
        QTest::mouseClick(window->StopRound, Qt::LeftButton);
        QVERIFY(window->PrintSheets->isEnabled());
        QCOMPARE(accessibleName(window->PrintSheets), QStringLiteral("Print sheets"));

        // aurora and borealis, by a click and a shift-click in their rows.
        QTableView* table = window->VesselTable;
        const auto cellCentre = [table](int row) {
            return table->visualRect(table->model()->index(row, 0)).center();
        };
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCentre(0));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, cellCentre(1));
        {
            BoxCatcher boxes;
            QTest::mouseClick(window->PrintSheets, Qt::LeftButton);
            QVERIFY(boxes.waitFor());
            QVERIFY2(boxes.seen[0].text.contains(
                         QStringLiteral("borealis.json is not recorded as sent in")),
                     qPrintable(boxes.seen[0].text));
            QVERIFY(!boxes.seen[0].text.contains(QStringLiteral("aurora.json")));
        }

        const QString printed = work->filePath(QStringLiteral("printed.pdf"));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellCentre(0));
        bool dialogSeen = false;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(qobject_cast<QPrintDialog*>(QApplication::activeModalWidget()));
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            dialogSeen = true;
            auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
            QVERIFY(printers);
            const int toFile = printers->findText(QStringLiteral("Print to File (PDF)"));
            QVERIFY(toFile >= 0);
            printers->setCurrentIndex(toFile);
            auto* fileName = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            QVERIFY(fileName && fileName->isEnabled());
            fileName->setText(printed);
            QPushButton* print =
                dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            QTest::mouseClick(print, Qt::LeftButton);
        });
        QTest::mouseClick(window->PrintSheets, Qt::LeftButton);
        QVERIFY(dialogSeen);
        QTRY_VERIFY(QFile::exists(printed));

        QCOMPARE(runCli({"report", "vessels/aurora.json", "--log", "commissioning.csv", "-o",
                         "report.pdf"},
                        fleetPath()),
                 0);
        const QString reported = pdfText(QDir(fleetPath()).filePath(QStringLiteral("report.pdf")));
        QVERIFY(reported.contains(QStringLiteral("aurora")));
        QVERIFY(reported.contains(QStringLiteral("211234560, ship station, Germany")));
        QCOMPARE(pdfText(printed), reported);

        // What a printer is given: the same pages painted on a QPrinter at
        // its own resolution, here caught as the printer's PDF.
        const QList<CommissioningSheet> sheets =
            commissioningSheets({QDir(fleetPath()).filePath(QStringLiteral("vessels/aurora.json"))},
                                QDir(fleetPath()).filePath(QStringLiteral("commissioning.csv")));
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageLayout(sheetPageLayout(pageSizeOf(Paper::A4)));
        const QString onPrinter = work->filePath(QStringLiteral("printer.pdf"));
        printer.setOutputFileName(onPrinter);
        QCOMPARE(paintSheets(sheets, printer), QStringList());
        // Its resolution may place a column a blank further: the words
        // and their lines are the same.
        const auto words = [](const QString& text) {
            QStringList lines;
            for (const QString& line : text.split(QLatin1Char('\n')))
                lines << line.simplified();
            return lines;
        };
        QCOMPARE(words(pdfText(onPrinter)), words(reported));
    }
};

VESKAL_TEST_MAIN(FleetWindowTest)
#include "test_fleet_window.moc"
