// SPDX-License-Identifier: GPL-3.0-or-later
// What a screen reader hears: every control of the real window has a name
// that says what it is, read through Qt's accessibility interfaces, and
// the editor rows' names follow the grid as it scrolls.

#include "form_driver.h"

#include <QAccessible>
#include <QGroupBox>
#include <QRadioButton>

namespace {
QString nameOf(QWidget* widget) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(QAccessible::Name) : QString();
}

QWidget* control(TForm1& form, const QString& objectName) {
    return form.findChild<QWidget*>(objectName);
}

// Each editor row names the channel beside it: TopRow + row.
void checkRowNames(TForm1& form) {
    const int top = form.PrivateFreq->TopRow();
    for (int k = 0; k < TForm1::Rows; ++k) {
        const auto row = static_cast<std::size_t>(k);
        const QString channel = QStringLiteral("Channel %1 ").arg(top + k);
        QCOMPARE(nameOf(form.Freq[row]), channel + "frequency");
        QCOMPARE(nameOf(form.Power[row]), channel + "power");
        QCOMPARE(nameOf(form.Low[row]), channel + "Low");
        QCOMPARE(nameOf(form.High[row]), channel + "High");
    }
}
} // namespace

class AccessibleNamesTest : public QObject {
    Q_OBJECT

private slots:
    void fixedControls_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::newRow("identity field, after its label") << "MMSI"
                                                         << "MMSI";
        QTest::newRow("ATIS identity field, after its label") << "ATIS_MMSI"
                                                              << "ATIS MMSI";
        QTest::newRow("private channel choice") << "PrivateChannel"
                                                << "Private Channel";
        QTest::newRow("weather choice") << "IntWxOnOff"
                                        << "International weather channels";
        QTest::newRow("swap choice") << "SwapOnOff"
                                     << "Swap band between USA and INT";
        QTest::newRow("mode choice") << "RadioGroup1"
                                     << "DSC and ATIS mode";
        QTest::newRow("band choice") << "BandSelect"
                                     << "Band Select";
        QTest::newRow("grid") << "PrivateFreq"
                              << "Private channels";
        QTest::newRow("port group") << "Box232"
                                    << "Serial port";
        QTest::newRow("COM1") << "RadioButton1"
                              << "COM1 port";
        QTest::newRow("COM2") << "RadioButton2"
                              << "COM2 port";
        QTest::newRow("Send") << "BitBtn2"
                              << "Send";
        QTest::newRow("Close, without its accelerator mark") << "BitBtn3"
                                                             << "Close";
    }
    void fixedControls() {
        QFETCH(QString, control);
        QFETCH(QString, name);
        ExeFolder folder;
        auto form = openForm(folder);
        QCOMPARE(nameOf(::control(*form, control)), name);
    }

    // Whatever a user can reach, or is a group of choices, has a name; a
    // control added without one shows here.
    void everyControlHasAName() {
        ExeFolder folder;
        auto form = openForm(folder);
        const auto widgets = form->findChildren<QWidget*>();
        int checked = 0;
        for (QWidget* widget : widgets) {
            if (form->PrivateFreq->isAncestorOf(widget) || !widget->isVisibleTo(form.get()))
                continue; // the grid's own parts (viewport, header, scroll bar)
            if (widget->focusPolicy() == Qt::NoFocus && !qobject_cast<QGroupBox*>(widget))
                continue;
            QVERIFY2(!nameOf(widget).trimmed().isEmpty(),
                     qPrintable(widget->objectName() + " " + widget->metaObject()->className()));
            ++checked;
        }
        QVERIFY(checked > 40); // the sweep reached the window's controls
    }

    void rowsNameTheChannelsTheyShow() {
        ExeFolder folder;
        auto form = openForm(folder);
        checkRowNames(*form);
        QCOMPARE(nameOf(form->Freq[2]), QStringLiteral("Channel 3 frequency"));

        // The scroll bar's down arrow: one row.
        clickScrollBar(form->PrivateFreq->verticalScrollBar(), QStyle::SC_ScrollBarAddLine);
        QCOMPARE(form->PrivateFreq->TopRow(), 2);
        checkRowNames(*form);

        // The keys, with the grid focused: a page down, then to the end.
        form->PrivateFreq->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form->PrivateFreq, Qt::Key_PageDown);
        QCOMPARE(form->PrivateFreq->TopRow(), 6);
        checkRowNames(*form);
        QTest::keyClick(form->PrivateFreq, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(form->PrivateFreq->TopRow(), 16);
        checkRowNames(*form);
        QCOMPARE(nameOf(form->High[4]), QStringLiteral("Channel 20 High"));
    }
};

VESKAL_TEST_MAIN(AccessibleNamesTest)
#include "test_accessible_names.moc"
