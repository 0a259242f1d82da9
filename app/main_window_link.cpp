#include "main_window.h"

#include "config_image.h"
#include "serial_link.h"

#include <QApplication>
#include <QGroupBox>
#include <QPointer>

#include <algorithm>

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
} // namespace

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
    const PortGroupReenabler reenable(Box232);
    Box232->setEnabled(false);
    if (Com232Port->PortOpen())
        Com232Port->setPortOpen(false);
    Com232Port->setPortOpen(true);
    Com232Port->setSThreshold(97);
    Com232Port->setOutBufferCount(0);
    std::copy_n(ConfigImage.begin(), TxImageBytes, TxBuffer.begin());
    Com232Port->setOutput(TxBuffer);
}
