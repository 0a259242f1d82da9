// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "channel_grid.h"
#include "digit_field.h"
#include "profile.h"
#include "radio_group.h"
#include "session.h"
#include "settings_file.h"
#include "settings_source.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

class Announcement;
class QFrame;
class QGroupBox;
class QLabel;
class QMouseEvent;
class QPushButton;
class QRadioButton;
class SendNote;
class SerialPortControl;

// The frame the window hands to its port on every Send (TxBufferSize
// bytes): made by FormCreate and kept for the whole run, under the name the
// radio's documents give it. Only the window sends from it.
extern std::vector<std::uint8_t> TxBuffer;

// The one window of the program: every setting of the radio, filled from
// ConfigImage at start-up and written back into it on every accepted edit.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    static constexpr int Rows = ChannelGrid::VisibleRows;

    // The window over the settings of source, loaded by FormCreate.
    explicit TForm1(const SettingsSource& source, QWidget* parent = nullptr);
    // The same for the source of a run of the executable at exePath with
    // settingsFile named (absolute) or not (settingsSource).
    explicit TForm1(const QString& exePath, const QString& settingsFile = {},
                    QWidget* parent = nullptr);
    ~TForm1() override;

    QFrame* Panel1;             // the raised panel that fills the window and holds every control
    QLabel* Label1;             // "MMSI", the caption of the MMSI field
    QLabel* Label2;             // "ATIS MMSI", the caption of the ATIS MMSI field
    DigitField* MMSI;           // the vessel's MMSI, nine digits or blank
    DigitField* ATIS_MMSI;      // the ATIS identity, nine digits or blank
    RadioGroup* PrivateChannel; // private channels disabled or enabled
    RadioGroup* IntWxOnOff;     // international weather channels on or off
    RadioGroup* SwapOnOff;      // band swap between USA and INT on or off
    RadioGroup* RadioGroup1;    // the DSC/ATIS mode
    RadioGroup* BandSelect;     // the regional channel plan
    ChannelGrid* PrivateFreq;   // the grid of the twenty private channels, five rows shown
    std::array<DigitField*, Rows> Freq;   // each editor row's frequency field (kHz)
    std::array<QFrame*, Rows> Power;      // each editor row's frame around Low and High
    std::array<QRadioButton*, Rows> Low;  // each editor row's Low power button
    std::array<QRadioButton*, Rows> High; // each editor row's High power button
    QGroupBox* Box232;                    // the port group: COM1, COM2 and Send
    QRadioButton* RadioButton1;           // COM1
    QRadioButton* RadioButton2;           // COM2
    QPushButton* BitBtn2;                 // Send
    QPushButton* BitBtn3;                 // Close
    SerialPortControl* Com232Port;        // the serial port control that Send hands the frame to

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

    // Where the settings are saved at close, and in which form.
    const SettingsSource& settingsSource() const { return settings_; }
    // What the end of the run saves: this window's port, file and image.
    Session session() const;
    // False when start-up met a profile it could not read: the reason was
    // shown, and the window must neither open nor save.
    bool started() const { return started_; }

    // True when an identity text may be stored: nine digits or all blank.
    bool Check_MMSI_Validate(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The controls in their design-time state, by the window's areas.
    void createControls();
    void createWindowFrame();
    void createIdentity();
    void createOptions();
    void createChannels();
    void createPort();
    void createButtons();
    void chainTabOrder();
    void connectHandlers();
    void FormCreate();
    // Loads the settings file; false for a named profile that cannot be read.
    bool loadSettingsFile();
    void FormClose();
    void layOutChannelPage();
    void fillRows();
    // Screen-reader names: fixed ones once, the editor rows' on every fill.
    void nameControls();
    void nameRows();
    // What a screen reader reads in the grid's cells: every channel, or one.
    void describeChannels();
    void describeChannel(int entry);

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
    SettingsSource settings_;
    bool started_ = true;
    // Made at the first Send that went through.
    SendNote* sendNote_ = nullptr;
    Announcement* announcement_ = nullptr; // says the Send note to a screen reader
};
