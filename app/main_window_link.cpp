// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window.h"

#include "announcement.h"
#include "config_image.h"
#include "send_note.h"
#include "serial_link.h"
#include "session.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

std::vector<std::uint8_t> TxBuffer;

namespace {
// Enables the port group again however Send ends, and gives the focus back
// to the control inside it that had it (disabling the group moved it away).
class PortGroupReenabler {
public:
    explicit PortGroupReenabler(QGroupBox* box) : box_(box) {
        QWidget* focus = QApplication::focusWidget();
        if (focus != nullptr && box->isAncestorOf(focus))
            focus_ = focus;
    }
    ~PortGroupReenabler() {
        box_->setEnabled(true);
        if (focus_ && focus_->window()->isActiveWindow())
            focus_->setFocus(Qt::OtherFocusReason);
    }
    PortGroupReenabler(const PortGroupReenabler&) = delete;
    PortGroupReenabler& operator=(const PortGroupReenabler&) = delete;

private:
    QGroupBox* box_;
    QPointer<QWidget> focus_;
};

// Fills a port button's tooltip and accessible description with its device
// when they are about to be read: the tooltip about to show, or the button
// taking the focus, which is when a screen reader reads its description. So
// both also name a cable plugged in after start-up.
class PortTip : public QObject {
public:
    PortTip(QRadioButton* button, int port, const SerialPortControl* control)
        : QObject(button), button_(button), port_(port), control_(control) {
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != button_)
            return false;
        switch (event->type()) {
        case QEvent::ToolTip:
        case QEvent::FocusIn: {
            const QString summary = control_->deviceSummaryForPort(port_);
            button_->setToolTip(summary);
            button_->setAccessibleDescription(summary);
            break;
        }
        default:
            break;
        }
        return false; // the button shows the tooltip itself
    }

private:
    QRadioButton* button_;
    int port_;
    const SerialPortControl* control_;
};

// How long the note after a Send stays up.
constexpr int SendNoteMs = 4000;
} // namespace

void TForm1::connectPortTips() {
    new PortTip(RadioButton1, 1, Com232Port);
    new PortTip(RadioButton2, 2, Com232Port);
}

void TForm1::RadioButton1Click() {
    if (Com232Port->PortOpen())
        Com232Port->setPortOpen(false);
    Com232Port->setCommPort(1);
}

void TForm1::RadioButton2Click() {
    if (Com232Port->PortOpen())
        Com232Port->setPortOpen(false);
    Com232Port->setCommPort(2);
}

void TForm1::BitBtn2Click() {
    {
        const PortGroupReenabler reenable(Box232);
        Box232->setEnabled(false);
        sendImage(*Com232Port, ConfigImage, TxBuffer);
    }
    // Only a Send that went through gets here: a failed one shows its error box alone.
    showSendNote();
}

// A note below Send that goes by itself. It says no more than is known: the
// bytes were handed to the port; the radio never answers.
void TForm1::showSendNote() {
    const QString note = QStringLiteral("%1 bytes handed to %2")
                             .arg(QString::number(TxBuffer.size()), Com232Port->describePort());
    if (sendNote_ == nullptr) {
        sendNote_ = new SendNote(BitBtn2);
        announcement_ = new Announcement(this);
    }
    sendNote_->showFor(note, SendNoteMs);
    announcement_->say(note);
}
