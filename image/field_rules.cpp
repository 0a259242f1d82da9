// SPDX-License-Identifier: GPL-3.0-or-later
#include "field_rules.h"

// Holds the choice texts and refusal messages as constants, with two checks that take a field's
// text and return nothing when it is acceptable, or the message to show when it is not. A space
// stands for a blank position: all blank means unset and passes, blanks mixed with characters are
// refused. The identity check looks at blanks alone, so its caller must make sure that the rest
// are digits.
const QStringList BandNames{
    QStringLiteral("INT"),    QStringLiteral("HOLLAND"), QStringLiteral("USA"),
    QStringLiteral("UK"),     QStringLiteral("BELGIUM"), QStringLiteral("NORWAY"),
    QStringLiteral("SWEDEN"), QStringLiteral("DENMARK"), QStringLiteral("FINLAND")};
const QStringList ModeNames{QStringLiteral("DSC + ATIS"), QStringLiteral("DSC ONLY"),
                            QStringLiteral("ATIS ONLY"), QStringLiteral("NO DSC AND ATIS")};
const QStringList PrivateChannelNames{QStringLiteral("Disable"), QStringLiteral("Enable")};
const QStringList IntWxNames{QStringLiteral("INT Wx ON"), QStringLiteral("INT Wx OFF")};
const QStringList SwapNames{QStringLiteral("SWAP BAND BETWEEN USA AND INT ON"),
                            QStringLiteral("SWAP BAND BETWEEN USA AND INT OFF")};
const QStringList PowerNames{QStringLiteral("Low"), QStringLiteral("High")};

const QString IdentityMessage = QStringLiteral("Please input 9 Digit or \"---------\"!");
const QString FreqRangeMessage =
    QStringLiteral("Frequence must be in the range of 155075kHz to 163025kHz!");
const QString FreqStepMessage = QStringLiteral("Frequence data Error!");
const QString FreqMessage = QStringLiteral("Please input 6 Digit or \"------\"!");

std::optional<QString> identityProblem(const QString& fieldText) {
    if (fieldText.contains(QLatin1Char(' ')) && fieldText != QString(9, QLatin1Char(' ')))
        return IdentityMessage;
    return std::nullopt;
}

std::optional<QString> frequencyProblem(const QString& fieldText) {
    if (!fieldText.contains(QLatin1Char(' '))) {
        // A text that is no number reads as 0, which the range refuses.
        const int khz = fieldText.toInt();
        // The range goes before the step: 155070 gets the range message, while 155080 lies inside
        // the range and gets the step message, as 155080 % 25 is 5.
        if (khz < LowestFreq || khz > HighestFreq)
            return FreqRangeMessage;
        if (khz % FreqStep != 0)
            return FreqStepMessage;
        return std::nullopt;
    }
    // Exactly six spaces count as unset; five spaces, or "1550  ", are refused as incomplete.
    if (fieldText != QString(6, QLatin1Char(' ')))
        return FreqMessage;
    return std::nullopt;
}
