// SPDX-License-Identifier: GPL-3.0-or-later
// Both windows as a screen reader walks them, through Qt's accessibility
// interfaces: every control has a role and a name, and nothing below the
// window has a window's role (over AT-SPI a "frame", which a screen reader
// takes for an inactive window and falls silent in). The channel grid's
// cells say their channels, and a digit field is read whole.

#include "fleet_window.h"
#include "form_driver.h"

#include <QAccessible>
#include <QRadioButton>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>
#include <QTableWidget>

namespace {
QAccessibleInterface* faceOf(QObject* object) {
    return QAccessible::queryAccessibleInterface(object);
}

QString describe(QAccessibleInterface* face) {
    const QObject* object = face->object();
    return QStringLiteral("%1 \"%2\" (role %3)")
        .arg(object ? object->objectName() + QLatin1Char(' ') + object->metaObject()->className()
                    : QStringLiteral("(no object)"),
             face->text(QAccessible::Name))
        .arg(face->role());
}

// Walks every visible interface below the window's; the faults found.
void walk(QAccessibleInterface* face, QStringList& faults, int& controls) {
    for (int i = 0; i < face->childCount(); ++i) {
        QAccessibleInterface* child = face->child(i);
        if (child == nullptr || child->state().invisible)
            continue;
        const QAccessible::Role role = child->role();
        if (role == QAccessible::Window || role == QAccessible::Border)
            faults << QStringLiteral("a window's role below the window: ") + describe(child);
        // A table's cells and headers are read by their text; the widgets
        // Tab reaches need names of their own.
        const auto* widget = qobject_cast<const QWidget*>(child->object());
        if (widget != nullptr && (widget->focusPolicy() & Qt::TabFocus) != 0) {
            ++controls;
            if (child->text(QAccessible::Name).trimmed().isEmpty())
                faults << QStringLiteral("a control without a name: ") + describe(child);
        }
        if (child->object() != nullptr)
            walk(child, faults, controls);
    }
}

void checkTree(QWidget* window, int atLeast) {
    QStringList faults;
    int controls = 0;
    walk(faceOf(window), faults, controls);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    QVERIFY2(controls >= atLeast, qPrintable(QString::number(controls)));
}

void checkControl(QWidget* window, const QString& objectName, QAccessible::Role role,
                  const QString& name) {
    auto* widget = window->findChild<QWidget*>(objectName);
    QVERIFY2(widget, qPrintable(objectName));
    QAccessibleInterface* face = faceOf(widget);
    QVERIFY(face);
    QCOMPARE(face->role(), role);
    QCOMPARE(face->text(QAccessible::Name), name);
}

QString cellText(TForm1& form, int row, int column) {
    QAccessibleInterface* grid = faceOf(form.PrivateFreq);
    QAccessibleInterface* cell = grid->tableInterface()->cellAt(row, column);
    return cell ? cell->text(QAccessible::Name) : QString();
}
} // namespace

class AccessibleTreeTest : public QObject {
    Q_OBJECT
    QTemporaryDir settingsFolder;

private slots:
    void initTestCase() {
        QVERIFY(settingsFolder.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
    }

    void settingsWindowTree() {
        ExeFolder folder;
        auto form = openForm(folder);
        checkTree(form.get(), 20);
        // The frames are groups: the panel, and each row's pair of powers
        // under its channel's name.
        checkControl(form.get(), "Panel1", QAccessible::Grouping, QString());
        checkControl(form.get(), "Power0", QAccessible::Grouping, "Channel 1 power");
        checkControl(form.get(), "Power4", QAccessible::Grouping, "Channel 5 power");
        checkControl(form.get(), "BandSelect", QAccessible::Grouping, "Band Select");
        checkControl(form.get(), "MMSI", QAccessible::EditableText, "MMSI");
        checkControl(form.get(), "Freq0", QAccessible::EditableText, "Channel 1 frequency");
        checkControl(form.get(), "Low0", QAccessible::RadioButton, "Channel 1 Low");
        checkControl(form.get(), "PrivateFreq", QAccessible::Table, "Private channels");
        checkControl(form.get(), "RadioButton1", QAccessible::RadioButton, "COM1 port");
        checkControl(form.get(), "BitBtn2", QAccessible::Button, "Send");
        checkControl(form.get(), "BitBtn3", QAccessible::Button, "Close");
    }

    // Every style the toolkit has here: the roles are not the style's.
    void settingsWindowTreeInEveryStyle() {
        const QString kept = QApplication::style()->name();
        for (const QString& style : QStyleFactory::keys()) {
            QApplication::setStyle(style);
            ExeFolder folder;
            auto form = openForm(folder);
            checkTree(form.get(), 20);
            if (QTest::currentTestFailed())
                qWarning("in the style %s", qPrintable(style));
        }
        QApplication::setStyle(kept);
    }

    // The cells a screen reader walks say the channel, its frequency and
    // its power, for the channels out of view too, and follow an edit.
    void gridCellsSayTheirChannels() {
        SetDefaultValue();
        TConfigImage image = ConfigImage;
        savePrivateFreq(image, 0, "156025");
        savePower(image, 0, 1);
        savePrivateFreq(image, 19, "157425");
        savePower(image, 19, 0);
        ExeFolder folder;
        auto form = openForm(folder, image);
        QCOMPARE(cellText(*form, 0, 0), QStringLiteral("Channel 1"));
        QCOMPARE(cellText(*form, 0, 1), QStringLiteral("Channel 1 frequency 156025"));
        QCOMPARE(cellText(*form, 0, 2), QStringLiteral("Channel 1 power Low"));
        QCOMPARE(cellText(*form, 19, 1), QStringLiteral("Channel 20 frequency 157425"));
        QCOMPARE(cellText(*form, 19, 2), QStringLiteral("Channel 20 power High"));

        // Typed and left with Tab; High chosen with a click.
        typeInto(form->Freq[0], "156050");
        QTest::keyClick(form->Freq[0], Qt::Key_Tab);
        QCOMPARE(cellText(*form, 0, 1), QStringLiteral("Channel 1 frequency 156050"));
        clickButton(form->High[0]);
        QCOMPARE(cellText(*form, 0, 2), QStringLiteral("Channel 1 power High"));
        // A blank frequency is said to be blank.
        typeInto(form->Freq[1], "");
        QTest::keyClick(form->Freq[1], Qt::Key_Tab);
        QCOMPARE(cellText(*form, 1, 1), QStringLiteral("Channel 2 frequency blank"));
    }

    // A digit field as a screen reader reads it: its text in one run, so
    // the whole value is read ("155075 selected", not "15507"), and edits
    // made through the reader follow the field's rules.
    void digitFieldIsReadWhole() {
        ExeFolder folder;
        auto form = openForm(folder);
        DigitField* field = form->Freq[0];
        form->Freq[1]->setFocus();
        QTest::keyClick(form->Freq[1], Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), field);
        QAccessibleTextInterface* text = faceOf(field)->textInterface();
        QVERIFY(text);
        QCOMPARE(text->characterCount(), 6);
        for (int offset : {0, 3, 5}) {
            int start = -1, end = -1;
            text->attributes(offset, &start, &end);
            QCOMPARE(std::pair(start, end), std::pair(0, 6));
        }
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(text->text(start, end), QStringLiteral("155075"));
        QVERIFY(!text->characterRect(2).isEmpty());

        QAccessibleEditableTextInterface* edit = faceOf(field)->editableTextInterface();
        QVERIFY(edit);
        edit->replaceText(0, 3, QStringLiteral("15a"));
        QCOMPARE(field->fieldText(), QStringLiteral("15 075"));
        edit->deleteText(4, 6);
        QCOMPARE(field->fieldText(), QStringLiteral("15 0  "));
        edit->insertText(2, QStringLiteral("6"));
        QCOMPARE(field->fieldText(), QStringLiteral("1560  "));
    }

    void fleetWindowTree() {
        FleetWindow window(QString(), [] { return SerialPortList{}; });
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        checkTree(&window, 15);
        checkControl(&window, "VesselTable", QAccessible::Table, "Vessels");
        checkControl(&window, "OpenFleet", QAccessible::Button, "Open folder");
        checkControl(&window, "StartRound", QAccessible::Button, "Start round");
        checkControl(&window, "PortChoice", QAccessible::ComboBox, "Port");
        checkControl(&window, "RecordView", QAccessible::EditableText, "Record");
    }
};

VESKAL_TEST_MAIN(AccessibleTreeTest)
#include "test_accessible_tree.moc"
