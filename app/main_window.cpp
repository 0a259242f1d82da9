// SPDX-License-Identifier: GPL-3.0-or-later
#include "main_window.h"

#include "bundled_fonts.h"
#include "com_ports.h"
#include "config_image.h"
#include "dialogs.h"
#include "field_rules.h"
#include "serial_link.h"
#include "session.h"
#include "settings_file.h"
#include "settings_source.h"
#include "veskal_application.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidgetItem>

namespace {
// The window's own faces come first: the layout was measured with them. The
// faces of the same metrics follow for a program whose own could not be
// registered.
QFont boldFont(QLatin1String family, int pixelSize) {
    QFont font(family);
    // The choice hangs on the family's name: the window's mono face falls back to Courier New, and
    // any other family passed here to Arial.
    if (family == WindowMonoFamily)
        font.setFamilies({family, QStringLiteral("Courier New")});
    else
        font.setFamilies({family, QStringLiteral("Arial")});
    // Pixels, not points: the layout uses fixed pixel places, and a point size would grow with the
    // screen's DPI and overrun them.
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

// Builds an editor row's object name, "Freq" and 2 giving "Freq2". SetFreq and SetPower find the
// controls by these names, so both sides must build them here.
QString rowName(const char* kind, int row) {
    return QLatin1String(kind) + QString::number(row);
}

// The Close button's glyph, drawn here: the style's own would make the
// toolkit search the icon theme at every start.
QIcon closeGlyph() {
    QPixmap pixmap(16, 16);
    // A new pixmap's contents are undefined until it is filled.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x80, 0x10, 0x10), 2.5, Qt::SolidLine, Qt::RoundCap));
    // The pen reaches 1.25 pixels beyond each end point, so strokes ending at 3.5 and 12.5 stay
    // within 2.25 to 13.75 of the 16 pixels and their round ends are not cut.
    painter.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
    painter.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    return QIcon(pixmap);
}

// The editor row (0 to 4) that createChannels stored on the control. A control without the
// property gives 0, which reads as the first row.
int tagOf(const QObject* control) {
    return control->property("tag").toInt();
}
} // namespace

// The controls and their connections come first, because FormCreate fills them and the filling
// already runs handlers. A refused settings file does not throw from here; it leaves started()
// false, which the caller has to ask for before showing the window.
TForm1::TForm1(const SettingsSource& source, QWidget* parent) : QWidget(parent), settings_(source) {
    createControls();
    FormCreate();
}

// The leading :: is needed: inside the class the plain name means the member settingsSource(),
// which takes no arguments.
TForm1::TForm1(const QString& exePath, const QString& settingsFile, QWidget* parent)
    : TForm1(::settingsSource(exePath, settingsFile), parent) {}

TForm1::~TForm1() = default;

// The controls are made area by area, in the order the window has always
// made them: that order is the panel's child order.
void TForm1::createControls() {
    // Panel1 is made here and is the parent of nearly all that follows, so this step stays first.
    // The tab chain and the connections use controls from several areas and have to wait until all
    // of them exist.
    createWindowFrame();
    createIdentity();
    createOptions();
    createChannels();
    createPort();
    createButtons();
    chainTabOrder();
    connectHandlers();
    connectPortTips();
    connectEditing();
    nameControls();
}

void TForm1::createWindowFrame() {
    setWindowTitle(QStringLiteral("Veskal Radio"));
    // CustomizeWindowHint drops the default title-bar buttons, so just those listed appear.
    // Maximize is left out, as the size is fixed.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Set before any child exists; controls that get no font of their own inherit this one.
    setFont(boldFont(WindowSansFamily, 13));
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // The same 649 by 417 as Panel1 below; the two have to change together.
    setFixedSize(649, 417);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(1);
    Panel1->setGeometry(0, 0, 649, 417);
}

// The vessel's two identities and their captions.
void TForm1::createIdentity() {
    const auto label = [this](const char* name, const QString& text, QRect place) {
        auto* l = new QLabel(text, Panel1);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(place);
        return l;
    };
    Label1 = label("Label1", QStringLiteral("MMSI"), {32, 28, 37, 16});
    Label2 = label("Label2", QStringLiteral("ATIS MMSI"), {32, 68, 70, 16});

    // One font for both fields, handed over as each is made: it lays its
    // text out once.
    const QFont identityFont = boldFont(WindowMonoFamily, 15);
    const auto identity = [this, &identityFont](const char* name, QRect place) {
        auto* field = new DigitField(9, identityFont, Panel1);
        field->setObjectName(QLatin1String(name));
        field->setGeometry(place);
        return field;
    };
    MMSI = identity("MMSI", {120, 24, 120, 25});
    ATIS_MMSI = identity("ATIS_MMSI", {120, 64, 118, 25});
}

// The choices: private channels, weather, band swap, mode and band plan.
void TForm1::createOptions() {
    const auto group = [this](const char* name, const QString& caption, const QStringList& items,
                              int columns, int selected, QRect place) {
        auto* g = new RadioGroup(caption, items, columns, place, Panel1);
        g->setObjectName(QLatin1String(name));
        // A design-time choice only. No handler is connected yet, so it does not reach
        // ConfigImage, and FormCreate replaces it with the stored one. The order of the items
        // matters: the index is what the image readers return and the writers take.
        g->setItemIndex(selected);
        return g;
    };
    PrivateChannel = group("PrivateChannel", QStringLiteral(" Private Channel "),
                           PrivateChannelNames, 2, 0, {256, 16, 281, 73});
    IntWxOnOff = group("IntWxOnOff", QString(), IntWxNames, 1, 1, {32, 96, 161, 65});
    SwapOnOff = group("SwapOnOff", QString(), SwapNames, 1, 1, {216, 96, 321, 65});
    RadioGroup1 = group("RadioGroup1", QString(), ModeNames, 2, 0, {32, 164, 505, 57});
    BandSelect =
        group("BandSelect", QStringLiteral(" Band Select "), BandNames, 2, 0, {32, 224, 201, 161});
}

// The private channel grid and its five editor rows: a frequency field and
// a Low/High pair each.
void TForm1::createChannels() {
    // Made before the editor rows on purpose. They are its siblings on Panel1, not its children,
    // and Qt stacks later siblings on top; made after them, the grid would cover them.
    PrivateFreq = new ChannelGrid(Panel1);
    PrivateFreq->setObjectName(QStringLiteral("PrivateFreq"));
    PrivateFreq->setGeometry(256, 232, 281, 169);
    PrivateFreq->setFont(boldFont(WindowMonoFamily, 16));

    // Design-time places; FormCreate moves the editor rows over the grid's cells.
    constexpr int freqTops[Rows] = {226, 258, 290, 330, 358};
    constexpr int powerTops[Rows] = {232, 264, 292, 320, 347};
    // One font for the five frequency fields, as for the identities.
    const QFont frequencyFont = boldFont(WindowMonoFamily, 14);
    for (int k = 0; k < Rows; ++k) {
        auto* freq = new DigitField(6, frequencyFont, Panel1);
        freq->setObjectName(rowName("Freq", k));
        // The tag is the editor row, not the channel. The handlers add the grid's top row to it to
        // find the entry meant.
        freq->setProperty("tag", k);
        freq->setGeometry(323, freqTops[k], 62, 24);
        Freq[static_cast<std::size_t>(k)] = freq;

        // Each row needs a frame of its own: radio buttons exclude each other among the children
        // of one parent, so in a shared parent only one of the ten could be checked.
        auto* power = new QFrame(Panel1);
        power->setObjectName(rowName("Power", k));
        power->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        power->setLineWidth(2);
        power->setGeometry(392, powerTops[k], 117, 28);
        Power[static_cast<std::size_t>(k)] = power;

        // The position in PowerNames is not the stored byte: Low takes element 0 here, but
        // Low0Click stores 1 for it, and High stores 0.
        auto* low = new QRadioButton(PowerNames[0], power);
        low->setObjectName(rowName("Low", k));
        low->setProperty("tag", k);
        low->setGeometry(5, 4, 52, 17);
        tabStopWhenChecked(low);
        Low[static_cast<std::size_t>(k)] = low;

        auto* high = new QRadioButton(PowerNames[1], power);
        high->setObjectName(rowName("High", k));
        high->setProperty("tag", k);
        high->setGeometry(59, 4, 54, 17);
        tabStopWhenChecked(high);
        High[static_cast<std::size_t>(k)] = high;
    }
}

// The port group (COM1, COM2, Send) and the serial port control behind it.
void TForm1::createPort() {
    // As the common parent of COM1 and COM2, the box also makes them exclude each other.
    Box232 = new QGroupBox(Panel1);
    Box232->setObjectName(QStringLiteral("Box232"));
    Box232->setGeometry(544, 64, 89, 145);
    RadioButton1 = new QRadioButton(QStringLiteral("COM1"), Box232);
    RadioButton1->setObjectName(QStringLiteral("RadioButton1"));
    RadioButton1->setGeometry(8, 24, 65, 17);
    RadioButton1->setChecked(true);
    tabStopWhenChecked(RadioButton1);
    RadioButton2 = new QRadioButton(QStringLiteral("COM2"), Box232);
    RadioButton2->setObjectName(QStringLiteral("RadioButton2"));
    RadioButton2->setGeometry(8, 48, 65, 17);
    tabStopWhenChecked(RadioButton2);
    BitBtn2 = new QPushButton(QStringLiteral("Send"), Box232);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(6, 96, 75, 41);
    BitBtn2->setAutoDefault(true); // Enter presses it while it has the focus

    Com232Port = new SerialPortControl(this);
    Com232Port->setObjectName(QStringLiteral("Com232Port"));
    Com232Port->setPortWords(comButtonWords());
}

// The Close button.
void TForm1::createButtons() {
    // The ampersand makes Alt+C the shortcut. connectEditing filters that shortcut event, so that
    // it clicks the button without taking the focus from an entry field.
    BitBtn3 = new QPushButton(closeGlyph(), QStringLiteral("&Close"), Panel1);
    BitBtn3->setObjectName(QStringLiteral("BitBtn3"));
    BitBtn3->setGeometry(552, 264, 75, 73);
    BitBtn3->setAutoDefault(true);
}

// Tab order of the panel: band plan first, the identity fields late.
void TForm1::chainTabOrder() {
    QList<QWidget*> chain;
    const auto addGroup = [&chain](RadioGroup* g) {
        for (int i = 0; i < g->count(); ++i)
            chain << g->button(i);
    };
    addGroup(BandSelect);
    addGroup(PrivateChannel);
    chain << PrivateFreq;
    for (int k = 0; k < Rows; ++k)
        chain << Low[static_cast<std::size_t>(k)] << High[static_cast<std::size_t>(k)];
    chain << BitBtn3;
    for (DigitField* f : Freq)
        chain << f;
    chain << MMSI << ATIS_MMSI << RadioButton1 << RadioButton2 << BitBtn2;
    addGroup(IntWxOnOff);
    addGroup(SwapOnOff);
    addGroup(RadioGroup1);
    // setTabOrder links one pair at a time, so the pairs must run from front to back: a chain of
    // A, B, C is linked as A to B, then B to C.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}

void TForm1::connectHandlers() {
    // The outer lambda copies the handler pointer, since it outlives this call. Each handler goes
    // through runHandler because an exception must not escape from a slot into Qt's event loop.
    const auto onClick = [this](RadioGroup* group, void (TForm1::*handler)()) {
        connect(group, &RadioGroup::clicked, this,
                [this, handler] { runHandler([&] { (this->*handler)(); }); });
    };
    onClick(BandSelect, &TForm1::BandSelectClick);
    onClick(PrivateChannel, &TForm1::PrivateChannelClick);
    onClick(IntWxOnOff, &TForm1::IntWxOnOffClick);
    onClick(SwapOnOff, &TForm1::SwapOnOffClick);
    onClick(RadioGroup1, &TForm1::RadioGroup1Click);
    for (int k = 0; k < Rows; ++k) {
        // A power button's handler runs when it becomes checked, by a click or from SetPower.
        QRadioButton* low = Low[static_cast<std::size_t>(k)];
        QRadioButton* high = High[static_cast<std::size_t>(k)];
        // A change within a pair emits toggled from both buttons. When High replaces Low, Low
        // reports false and is passed over, and High reports true and stores 0, so the entry is
        // written once.
        connect(low, &QRadioButton::toggled, this, [this, low](bool on) {
            if (on)
                runHandler([&] { Low0Click(low); });
        });
        connect(high, &QRadioButton::toggled, this, [this, high](bool on) {
            if (on)
                runHandler([&] { High0Click(high); });
        });
    }
    connect(PrivateFreq, &ChannelGrid::topRowChanged, this,
            [this] { runHandler([&] { PrivateFreqTopLeftChanged(); }); });
    // Goes through closeEvent, so the button saves just as the title bar's close does.
    connect(BitBtn3, &QPushButton::clicked, this, &QWidget::close);
    // The port choice acts only when it changes; COM1 was checked before these exist.
    connect(RadioButton1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            runHandler([&] { RadioButton1Click(); });
    });
    connect(RadioButton2, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            runHandler([&] { RadioButton2Click(); });
    });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { runHandler([&] { BitBtn2Click(); }); });
}

void TForm1::FormCreate() {
    TxBuffer.assign(TxBufferSize, 0);
    // A named file "boat.cfg" gives the title "boat.cfg — Veskal Radio".
    if (settings_.rule == ContentRule::NamedFile)
        // The file's name first, as desktop programs name the document they edit.
        setWindowTitle(QFileInfo(settings_.path).fileName() + QStringLiteral(" \u2014 ") +
                       windowTitle());
    // On a refusal the controls keep their design-time state. Since main then ends without showing
    // the window, closeEvent never gets to save over the refused file.
    if (!loadSettingsFile()) {
        started_ = false;
        return;
    }
    // What filling the controls below writes back, all at once; their click
    // handlers then store the same values again.
    ConfigImage = normalisedAtStart(ConfigImage);
    layOutChannelPage();
    // Needs the image to be loaded and normalised: each power button that becomes checked here
    // writes its byte straight back into it.
    fillRows();
    MMSI->putText(Read_MMSI());
    ATIS_MMSI->putText(Read_ATIS_MMSI());
    ReadBandSelect();
    ReadPrivateChannel();
    ReadIntWx_Swap_OnOff();
    RadioGroup1->setItemIndex(readDscAtisMode(ConfigImage));
}

bool TForm1::loadSettingsFile() {
    bool profileRefused = false;
    // There are three outcomes. A good load returns true. A refused content sets the flag and is
    // thrown on, so that runHandler still reports it, and the result is false. Any other failure
    // leaves the flag unset, takes the defaults and returns true.
    const bool loaded = runHandler([&] {
        try {
            loadSettingsOrDefault(settings_, ConfigImage);
        } catch (const ProfileError&) {
            // Never the defaults over a profile someone wrote: a typo would
            // cost the whole profile at close.
            profileRefused = true;
            throw;
        } catch (const SettingsContentError&) {
            // Nor over a file that is no settings file at all.
            profileRefused = true;
            throw;
        }
    });
    // A file that exists but cannot be read: its reason is shown, the
    // defaults follow, saved at close in the form the source has.
    if (!loaded && !profileRefused)
        SetDefaultValue();
    return !profileRefused;
}

void TForm1::layOutChannelPage() {
    PrivateFreq->setColumnWidth(0, 32 + 1);
    PrivateFreq->setColumnWidth(1, 92 + 1);
    // Power[1] stands for all five frames, which still have their design width of 117, so the
    // column becomes 120 wide. This has to be read before the loop below resizes the frames.
    PrivateFreq->setColumnWidth(2, Power[1]->width() + 2 + 1);
    PrivateFreq->setHorizontalHeaderLabels(
        {QStringLiteral("NO."), QStringLiteral("Freq(KHz)"), QStringLiteral("Power")});
    for (int r = 1; r <= ChannelGrid::Channels; ++r) {
        auto* number = new QTableWidgetItem(QString::number(r));
        // Enabled but neither selectable nor editable: the number is a label. Channel r sits in
        // table row r - 1.
        number->setFlags(Qt::ItemIsEnabled);
        number->setBackground(palette().button());
        PrivateFreq->setItem(r - 1, 0, number);
    }
    // The cell rectangles are relative to the grid, while the editor rows are placed on Panel1,
    // hence the offset. The editors stay at these places for good; scrolling changes what they
    // show, not where they are.
    const QPoint grid = PrivateFreq->pos();
    for (int k = 0; k < Rows; ++k) {
        const QRect freqCell = PrivateFreq->cellClientRect(1, k + 1);
        DigitField* freq = Freq[static_cast<std::size_t>(k)];
        freq->setGeometry(grid.x() + freqCell.left(), grid.y() + freqCell.top(),
                          freqCell.width() + 2, freq->sizeHint().height());
        const QRect powerCell = PrivateFreq->cellClientRect(2, k + 1);
        Power[static_cast<std::size_t>(k)]->setGeometry(
            grid.x() + powerCell.left(), grid.y() + powerCell.top(), powerCell.width() + 2,
            powerCell.height() + 2);
    }
    // Room for the header and the five visible rows plus 4 pixels, in place of the design height
    // of 169. The width stays.
    PrivateFreq->resize(PrivateFreq->width(),
                        2 * 2 + (1 + ChannelGrid::VisibleRows) * ChannelGrid::LineHeight);
}

void TForm1::fillRows() {
    const int first = PrivateFreq->TopRow() - 1;
    for (int k = 0; k < Rows; ++k) {
        SetFreq(k, ReadPrivateFreq(first + k));
        SetPower(k, ReadPower(first + k));
    }
    nameRows();
    describeChannels();
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A show event also comes when the window is restored, and it must then keep the place and
    // focus the user gave it.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The frame includes the title bar, and move() places the frame's corner, so the whole
        // window is centred in the area that panels and taskbars leave free.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    // The selected band is where the Tab chain begins. No entry field has the focus at first, so
    // no leave check is pending.
    BandSelect->button(BandSelect->itemIndex())->setFocus(Qt::OtherFocusReason);
}

void TForm1::closeEvent(QCloseEvent* event) {
    // Stays ignored when FormClose fails, so the window stays open.
    event->ignore();
    if (runHandler([this] { FormClose(); }))
        event->accept();
}

void TForm1::FormClose() {
    // What is saved is ConfigImage, not the controls. A text still being typed counts only once
    // its field's leave check has stored it.
    closePortAndSave(*Com232Port, settings_, ConfigImage, PortCloseFailure::StopsTheSave);
}

// The same port, source and image that FormClose saves from, so both ways of ending the run work
// on the same settings.
Session TForm1::session() const {
    return {*Com232Port, settings_, ConfigImage};
}

QString TForm1::Read_MMSI() const {
    return QString::fromStdString(readIdentity(ConfigImage, offs::MMSI));
}
QString TForm1::Read_ATIS_MMSI() const {
    return QString::fromStdString(readIdentity(ConfigImage, offs::ATIS_MMSI));
}
void TForm1::Save_MMSI() {
    // Stores the text without checking it; identityExit validates first, and any other caller has
    // to do the same.
    saveIdentity(ConfigImage, offs::MMSI, MMSI->fieldText().toStdString());
}
void TForm1::Save_ATIS_MMSI() {
    saveIdentity(ConfigImage, offs::ATIS_MMSI, ATIS_MMSI->fieldText().toStdString());
}

QString TForm1::ReadPrivateFreq(int entry) const {
    return QString::fromStdString(readPrivateFreq(ConfigImage, entry));
}
void TForm1::SavePrivateFreq(int entry, const QString& text) {
    savePrivateFreq(ConfigImage, entry, text.toStdString());
    describeChannel(entry);
}
std::uint8_t TForm1::ReadPower(int entry) const {
    return readPower(ConfigImage, entry);
}
void TForm1::SavePower(int entry, std::uint8_t value) {
    savePower(ConfigImage, entry, value);
    describeChannel(entry);
}

void TForm1::ReadBandSelect() {
    BandSelect->setItemIndex(readBandSelect(ConfigImage));
}
void TForm1::SaveBandSelect() {
    saveBandSelect(ConfigImage, BandSelect->itemIndex());
}
void TForm1::ReadPrivateChannel() {
    PrivateChannel->setItemIndex(readPrivateChannel(ConfigImage));
}
void TForm1::SavePrivateChannel() {
    savePrivateChannel(ConfigImage, PrivateChannel->itemIndex());
}
void TForm1::ReadIntWx_Swap_OnOff() {
    IntWxOnOff->setItemIndex(readOptionChoice(ConfigImage, IntWxBit));
    SwapOnOff->setItemIndex(readOptionChoice(ConfigImage, SwapBit));
}

void TForm1::SetFreq(int row, const QString& text) {
    // Found by the name given in createChannels. The result is used unchecked, so row has to be 0
    // to 4 and the names have to match.
    findChild<DigitField*>(rowName("Freq", row))->putText(text);
}

void TForm1::SetPower(int row, std::uint8_t power) {
    // Zero means High and any other byte Low.
    auto* button = findChild<QRadioButton*>(rowName(power != 0 ? "Low" : "High", row));
    // Emits toggled only if the button was not yet checked, so a row whose power stays the same
    // writes nothing back.
    button->setChecked(true);
}

void TForm1::BandSelectClick() {
    SaveBandSelect();
}
void TForm1::PrivateChannelClick() {
    SavePrivateChannel();
}
void TForm1::IntWxOnOffClick() {
    // Each of the two option handlers must use the same bit as its read in ReadIntWx_Swap_OnOff,
    // or a choice would come back in the other group.
    saveOptionChoice(ConfigImage, IntWxBit, IntWxOnOff->itemIndex());
}
void TForm1::SwapOnOffClick() {
    saveOptionChoice(ConfigImage, SwapBit, SwapOnOff->itemIndex());
}
void TForm1::RadioGroup1Click() {
    saveDscAtisMode(ConfigImage, RadioGroup1->itemIndex());
}

void TForm1::Low0Click(QObject* Sender) {
    // The entry depends on the scroll position at the moment of the click: editor row 3 with
    // TopRow 11 gives 3 + 11 - 1 = 13, which is channel 14.
    SavePower(tagOf(Sender) + PrivateFreq->TopRow() - 1, 1);
}
void TForm1::High0Click(QObject* Sender) {
    SavePower(tagOf(Sender) + PrivateFreq->TopRow() - 1, 0);
}

void TForm1::PrivateFreqTopLeftChanged() {
    // The refill overwrites the frequency texts from the image, so a typed text has to be stored
    // before the grid scrolls. For a press on the scroll bar, allowPress runs the leave check
    // first.
    fillRows();
}
