// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "channel_grid.h"
#include "digit_field.h"
#include "profile.h"
#include "radio_group.h"
#include "settings_file.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>

class QFrame;
class QGroupBox;
class QLabel;
class QMouseEvent;
class QPushButton;
class QRadioButton;
class SendNote;
class SerialPortControl;

// The one window of the program: every setting of the radio, filled from
// ConfigImage at start-up and written back into it on every accepted edit.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int Rows = ChannelGrid::VisibleRows;

    // exePath is the running executable; the settings file lives beside it
    // unless settingsFile names another one (absolute), read and saved as
    // an image or a profile, whichever it holds.
    explicit TForm1(const QString& exePath, const QString& settingsFile = {},
                    QWidget* parent = nullptr);
    ~TForm1() override;

    QFrame* Panel1;
    QLabel* Label1;
    QLabel* Label2;
    DigitField* MMSI;
    DigitField* ATIS_MMSI;
    RadioGroup* PrivateChannel;
    RadioGroup* IntWxOnOff;
    RadioGroup* SwapOnOff;
    RadioGroup* RadioGroup1;
    RadioGroup* BandSelect;
    ChannelGrid* PrivateFreq;
    std::array<DigitField*, Rows> Freq;
    std::array<QFrame*, Rows> Power;
    std::array<QRadioButton*, Rows> Low;
    std::array<QRadioButton*, Rows> High;
    QGroupBox* Box232;
    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;
    SerialPortControl* Com232Port;

    // Image readers and writers in the window's terms.
    QString Read_MMSI() const;
    QString Read_ATIS_MMSI() const;
    void Save_MMSI();
    void Save_ATIS_MMSI();
    QString ReadPrivateFreq(int entry) const;
    void SavePrivateFreq(int entry, const QString& text);
    std::uint8_t ReadPower(int entry) const;
    void SavePower(int entry, std::uint8_t value);
    void ReadBandSelect();
    void SaveBandSelect();
    void ReadPrivateChannel();
    void SavePrivateChannel();
    void ReadIntWx_Swap_OnOff();

    // Row fillers: put a text or a power byte into editor row k.
    void SetFreq(int row, const QString& text);
    void SetPower(int row, std::uint8_t power);

    // The file the settings are saved to at close, and in which form.
    const QString& settingsFile() const { return settingsFile_; }
    SettingsForm settingsForm() const { return settingsForm_; }
    // False when start-up met a profile it could not read: the reason was
    // shown, and the window must neither open nor save.
    bool started() const { return started_; }

    // True when an identity text may be stored: nine digits or all blank.
    bool Check_MMSI_Validate(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createControls();
    void FormCreate(const QString& exePath, const QString& settingsFile);
    // Loads the file given on the command line; false for a profile that
    // cannot be read.
    bool loadGivenSettings();
    void FormClose();
    void layOutChannelPage();
    void fillRows();
    // Screen-reader names: fixed ones once, the editor rows' on every fill.
    void nameControls();
    void nameRows();

    void BandSelectClick();
    void PrivateChannelClick();
    void IntWxOnOffClick();
    void SwapOnOffClick();
    void RadioGroup1Click();
    void Low0Click(QObject* Sender);
    void High0Click(QObject* Sender);
    void PrivateFreqTopLeftChanged();

    void RadioButton1Click();
    void RadioButton2Click();
    void BitBtn2Click();
    // Around the port group: tooltips that name each button's device, and a
    // passing note after a Send that went through.
    void connectPortTips();
    void showSendNote();

    // Leave checks of the entry fields: true when the text was stored and
    // the focus may move on.
    void connectEditing();
    bool MMSIExit();
    bool ATIS_MMSIExit();
    // Checks an identity field being left and stores it with save when complete.
    bool identityExit(DigitField* field, void (TForm1::*save)());
    bool Freq0Exit(QObject* Sender);
    void refocus(DigitField* field);
    bool allowPress(QWidget* target, QMouseEvent* press);

    QPointer<QWidget> droppedPressTarget_;

    bool shownOnce_ = false;
    QString settingsFile_;
    SettingsForm settingsForm_ = SettingsForm::Image;
    bool started_ = true;
    // Made at the first Send that went through.
    SendNote* sendNote_ = nullptr;
};
