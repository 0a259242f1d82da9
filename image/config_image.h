// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The 97-byte settings memory of the radio, byte for byte. Every field is
// addressed by its fixed offset; multi-digit numbers are packed BCD.
using TConfigImage = std::array<std::uint8_t, 97>;

namespace offs {
inline constexpr std::size_t MMSI = 0;
inline constexpr std::size_t ATIS_MMSI = 5;
inline constexpr std::size_t IdentitySize = 5;
inline constexpr std::size_t BandSelect = 10;
inline constexpr std::size_t PrivateChannel = 11;
inline constexpr std::size_t PrivateFreq = 12;
inline constexpr std::size_t EntrySize = 4;
inline constexpr std::size_t EntryPower = 3; // within an entry, after 3 frequency bytes
inline constexpr int EntryCount = 20;
inline constexpr std::size_t OptionFlags = 92;
inline constexpr std::size_t DscAtisMode = 93;
inline constexpr std::size_t Spare = 94;
} // namespace offs

inline constexpr std::size_t entryOffset(int entry) {
    return offs::PrivateFreq + offs::EntrySize * static_cast<std::size_t>(entry);
}

// What an unset identity and an unset channel frequency read as, and what
// their fields show.
inline constexpr const char* UnsetIdentityText = "---------";
inline constexpr const char* UnsetFrequencyText = "------";

// The last item of the band plan group (FINLAND) and of the mode group (NO
// DSC AND ATIS): each group selects it for any byte beyond it.
inline constexpr int LastBand = 8;
inline constexpr int LastMode = 3;

inline constexpr std::uint8_t IntWxBit = 0x01; // international weather channels on
inline constexpr std::uint8_t SwapBit = 0x02;  // swap band between USA and INT on

// The program's one image; 97 zero bytes until loaded or defaulted. Only
// the window edits it (core and the command line work on images they are
// given), but it stays here beside its type, DefaultImage and
// SetDefaultValue: the image's own part of the program names all four.
extern TConfigImage ConfigImage;
extern const TConfigImage DefaultImage;

// Copies DefaultImage over ConfigImage (first run, no settings file).
void SetDefaultValue();

// --- Field codecs: bytes to the text or choice a control shows, and back. ---

// Identity (MMSI at offs::MMSI, ATIS MMSI at offs::ATIS_MMSI).
// Reads "---------" when unset, else the hex digits of bytes 0-3 and the
// decimal value of the high nibble of byte 4.
std::string readIdentity(const TConfigImage& image, std::size_t base);
// Takes a 9-character field text: nine spaces mean unset, otherwise nine
// digits. Throws std::runtime_error (nothing written) on a non-digit.
void saveIdentity(TConfigImage& image, std::size_t base, const std::string& text);

// Private channel frequency of entry 0..19: "------" when unset, else six
// nibbles in decimal (a damaged nibble 10..15 gives two characters).
std::string readPrivateFreq(const TConfigImage& image, int entry);
// Takes a 6-character text: six spaces mean unset, otherwise six digits.
// The entry's power byte is left alone.
void savePrivateFreq(TConfigImage& image, int entry, const std::string& text);

std::uint8_t readPower(const TConfigImage& image, int entry);
void savePower(TConfigImage& image, int entry, std::uint8_t value);

// Choice readers give the index the group selects; writers store an index.
int readBandSelect(const TConfigImage& image);
void saveBandSelect(TConfigImage& image, int choice);
int readPrivateChannel(const TConfigImage& image);
void savePrivateChannel(TConfigImage& image, int choice);
// On/off groups: choice 0 = ON, 1 = OFF.
int readOptionChoice(const TConfigImage& image, std::uint8_t bit);
void saveOptionChoice(TConfigImage& image, std::uint8_t bit, int choice);
// The raw mode byte; the group itself clamps values above its last item.
int readDscAtisMode(const TConfigImage& image);
void saveDscAtisMode(TConfigImage& image, int choice);

// The item the band plan and mode groups select for the image's bytes:
// the byte, or the group's last item for a byte beyond it. The band's
// reader gives the first already; the mode group is handed its raw byte.
int clampedBand(const TConfigImage& image);
int clampedMode(const TConfigImage& image);
