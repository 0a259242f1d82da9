// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The window's words for each field and its checks on typed values, as data
// that the window and the profile share: one text, one rule, one message.

// Items of the choice groups, in the order of their choice index.
extern const QStringList BandNames;           // 9: INT .. FINLAND, the band plan byte
extern const QStringList ModeNames;           // 4: DSC + ATIS .. NO DSC AND ATIS
extern const QStringList PrivateChannelNames; // Disable, Enable
extern const QStringList IntWxNames;          // ON first: choice 0 sets the bit
extern const QStringList SwapNames;           // ON first: choice 0 sets the bit
// The two power buttons of a channel row in their order on screen: Low
// (stores 1) and High (stores 0).
extern const QStringList PowerNames;

// The messages the window shows for a refused value, word for word.
extern const QString IdentityMessage;
extern const QString FreqRangeMessage;
extern const QString FreqStepMessage;
extern const QString FreqMessage;

// The frequencies a private channel accepts, in kHz, both bounds included.
inline constexpr int LowestFreq = 155075;
inline constexpr int HighestFreq = 163025;
inline constexpr int FreqStep = 25;

// fieldText is the 9 characters an identity field holds, a space for each
// blank position. A problem when some but not all positions are blank.
std::optional<QString> identityProblem(const QString& fieldText);

// fieldText is the 6 characters a frequency field holds. Without a blank:
// the range first, then the 25 kHz step; with some blanks but not all: the
// completeness message. All blank (unset) passes.
std::optional<QString> frequencyProblem(const QString& fieldText);
