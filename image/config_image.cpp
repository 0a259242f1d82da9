// SPDX-License-Identifier: GPL-3.0-or-later
#include "config_image.h"

#include <algorithm>
#include <stdexcept>

// Translates between the raw bytes of the settings image and the text or choice numbers that
// controls show, and builds the image used when there are no settings. The codecs work on the
// image they are handed; only SetDefaultValue writes the shared ConfigImage. Readers accept any
// byte value, while the identity and frequency writers check every digit before they store one.
// Choice writers store the low eight bits of what they get, and entry numbers are not checked, so
// callers keep both in range.
TConfigImage ConfigImage{};

namespace {
// Bytes not set here stay zero: every power byte, the band, the private channel and the option
// flags, which therefore read as OFF.
constexpr TConfigImage makeDefaultImage() {
    TConfigImage image{};
    for (std::size_t i = 0; i < 4; ++i) {
        image[offs::MMSI + i] = 0xAA;
        image[offs::ATIS_MMSI + i] = 0xAA;
    }
    image[offs::MMSI + 4] = 0xA0;
    image[offs::ATIS_MMSI + 4] = 0xA0;
    for (int i = 0; i < offs::EntryCount; ++i) {
        const int khz = 155075 + 25 * i;
        const std::size_t at = entryOffset(i);
        int digits[6]{};
        for (int k = 5, v = khz; k >= 0; --k, v /= 10)
            digits[k] = v % 10;
        // Two digits go into each byte: entry 1 is 155100, stored as 0x15 0x51 0x00.
        for (int b = 0; b < 3; ++b)
            image[at + b] = static_cast<std::uint8_t>(digits[2 * b] << 4 | digits[2 * b + 1]);
    }
    // 0x55 is beyond LastMode, so clampedMode gives 3 for a default image.
    image[offs::DscAtisMode] = 0x55;
    image[offs::Spare] = image[offs::Spare + 1] = image[offs::Spare + 2] = 0x55;
    return image;
}

std::string decimal(int value) {
    return std::to_string(value);
}

// A space is refused too, so a partly blank field fails; the savers test for an all-blank one
// first.
int digitValue(char c) {
    if (c < '0' || c > '9')
        throw std::runtime_error("'" + std::string(1, c) + "' is not a valid integer value");
    return c - '0';
}
} // namespace

const TConfigImage DefaultImage = makeDefaultImage();

void SetDefaultValue() {
    ConfigImage = DefaultImage;
}

std::string readIdentity(const TConfigImage& image, std::size_t base) {
    // Only the first byte is tested: a damaged image must still show something.
    if (image[base] == 0xAA)
        return UnsetIdentityText;
    static const char hex[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < 4; ++i) {
        text += hex[image[base + i] >> 4];
        text += hex[image[base + i] & 0x0F];
    }
    // The low nibble of byte 4 is ignored: 12 34 56 78 90 in hex reads as "123456789".
    return text + decimal(image[base + 4] >> 4);
}

void saveIdentity(TConfigImage& image, std::size_t base, const std::string& text) {
    if (text == std::string(9, ' ')) {
        for (std::size_t i = 0; i < 4; ++i)
            image[base + i] = 0xAA;
        image[base + 4] = 0xA0;
        return;
    }
    // Convert all nine positions before writing, so a failure leaves the image as it was.
    int d[9];
    // Text shorter than nine characters is padded with spaces, which digitValue refuses.
    for (std::size_t k = 0; k < 9; ++k)
        d[k] = digitValue(k < text.size() ? text[k] : ' ');
    for (std::size_t i = 0; i < 4; ++i)
        image[base + i] = static_cast<std::uint8_t>(16 * d[2 * i] + d[2 * i + 1]);
    image[base + 4] = static_cast<std::uint8_t>(16 * d[8]);
}

std::string readPrivateFreq(const TConfigImage& image, int entry) {
    const std::size_t at = entryOffset(entry);
    if ((image[at] >> 4) == 0xA)
        return UnsetFrequencyText;
    std::string text;
    for (std::size_t b = 0; b < 3; ++b)
        text += decimal(image[at + b] >> 4) + decimal(image[at + b] & 0x0F);
    return text;
}

void savePrivateFreq(TConfigImage& image, int entry, const std::string& text) {
    const std::size_t at = entryOffset(entry);
    if (text == std::string(6, ' ')) {
        image[at] = image[at + 1] = image[at + 2] = 0xAA;
        return;
    }
    // All six digits are converted before the first write, so a bad character leaves the old
    // frequency in place.
    int d[6];
    for (std::size_t k = 0; k < 6; ++k)
        d[k] = digitValue(k < text.size() ? text[k] : ' ');
    for (std::size_t b = 0; b < 3; ++b)
        image[at + b] = static_cast<std::uint8_t>(16 * d[2 * b] + d[2 * b + 1]);
}

std::uint8_t readPower(const TConfigImage& image, int entry) {
    // Entry 19, the last, has its power at 12 + 4 * 19 + 3 = 91, just before the option flags.
    return image[entryOffset(entry) + offs::EntryPower];
}

void savePower(TConfigImage& image, int entry, std::uint8_t value) {
    image[entryOffset(entry) + offs::EntryPower] = value;
}

int readBandSelect(const TConfigImage& image) {
    return clampedBand(image);
}

void saveBandSelect(TConfigImage& image, int choice) {
    image[offs::BandSelect] = static_cast<std::uint8_t>(choice);
}

int readPrivateChannel(const TConfigImage& image) {
    const int value = image[offs::PrivateChannel];
    // A byte above 1 falls back to the first choice, unlike band and mode, which go to their last.
    return value <= 1 ? value : 0;
}

void savePrivateChannel(TConfigImage& image, int choice) {
    image[offs::PrivateChannel] = static_cast<std::uint8_t>(choice);
}

int readOptionChoice(const TConfigImage& image, std::uint8_t bit) {
    return (image[offs::OptionFlags] & bit) ? 0 : 1;
}

// Changes only the given bit: flags 0x03 with SwapBit and choice 1 become 0x01.
void saveOptionChoice(TConfigImage& image, std::uint8_t bit, int choice) {
    if (choice == 0)
        image[offs::OptionFlags] |= bit;
    else
        image[offs::OptionFlags] &= static_cast<std::uint8_t>(~bit);
}

int readDscAtisMode(const TConfigImage& image) {
    return image[offs::DscAtisMode];
}

void saveDscAtisMode(TConfigImage& image, int choice) {
    image[offs::DscAtisMode] = static_cast<std::uint8_t>(choice);
}

int clampedBand(const TConfigImage& image) {
    return std::min(static_cast<int>(image[offs::BandSelect]), LastBand);
}

int clampedMode(const TConfigImage& image) {
    return std::min(static_cast<int>(image[offs::DscAtisMode]), LastMode);
}
