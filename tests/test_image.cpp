// SPDX-License-Identifier: GPL-3.0-or-later
// The image's default and its field codecs, bytes in and text out and back.

#include "config_image.h"

#include <QTest>

#include <initializer_list>

namespace {
// Starts from an all-zero image and writes the bytes one after another from position at; they have
// to fit before the image's end.
TConfigImage withBytes(std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    TConfigImage image{};
    for (std::uint8_t b : bytes)
        image[at++] = b;
    return image;
}

// Copies the bytes out, so a slice keeps its value if the image changes afterwards.
QByteArray slice(const TConfigImage& image, std::size_t at, std::size_t n) {
    return QByteArray(reinterpret_cast<const char*>(image.data() + at), static_cast<qsizetype>(n));
}
} // namespace

// Most tests plant bytes in an image, or start from DefaultImage, and call one reader or writer
// directly. The readers are tried with damaged bytes as well as good ones, because they return
// text for both. The writers are also checked for the bytes they must leave alone, by comparing
// the neighbours of the field.
class TestImage : public QObject {
    Q_OBJECT
private slots:
    void defaultImageByteForByte() {
        // The value 0x11 occurs nowhere in the default, so a byte that SetDefaultValue missed
        // would show up.
        ConfigImage.fill(0x11);
        SetDefaultValue();
        QCOMPARE(ConfigImage, DefaultImage);
        QByteArray expected = QByteArray::fromHex("AAAAAAAAA0"
                                                  "AAAAAAAAA0"
                                                  "0000");
        for (int i = 0; i < 20; ++i) {
            const int khz = 155075 + 25 * i;
            // The decimal digits are read as hex digits, which gives the stored form without using
            // the writer under test: i = 1 gives 155100, bytes 15 51 00, then power 00.
            expected += QByteArray::fromHex(QByteArray::number(khz) + "00");
        }
        expected += QByteArray::fromHex("00"
                                        "55"
                                        "555555");
        // 12 leading bytes, 20 entries of 4 and 5 trailing bytes make up the 97.
        QCOMPARE(slice(DefaultImage, 0, 97), expected);
    }

    void identityReader_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("digits") << QByteArray::fromHex("9999999990") << "999999999";
        QTest::newRow("leading zeros") << QByteArray::fromHex("0012345670") << "001234567";
        QTest::newRow("unset") << QByteArray::fromHex("AAAAAAAAA0") << "---------";
        // A first byte of AA is enough to read as unset, whatever the last byte holds.
        QTest::newRow("only first byte tested") << QByteArray::fromHex("AAAAAAAA00") << "---------";
        // Four bytes are printed as hex, but the upper half of the last one as a decimal number,
        // so A becomes 10 and the text grows to ten characters.
        QTest::newRow("hex letters, two-digit last group")
            << QByteArray::fromHex("12AAAAAAA0") << "12AAAAAA10";
        QTest::newRow("low nibble of last byte ignored")
            << QByteArray::fromHex("123456789F") << "123456789";
    }
    void identityReader() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        for (std::size_t base : {offs::MMSI, offs::ATIS_MMSI}) {
            TConfigImage image{};
            std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<long>(base));
            QCOMPARE(QString::fromStdString(readIdentity(image, base)), text);
        }
    }

    void identityWriter_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("nines") << "999999999" << QByteArray::fromHex("9999999990");
        QTest::newRow("leading zeros") << "001234567" << QByteArray::fromHex("0012345670");
        QTest::newRow("blank") << "         " << QByteArray::fromHex("AAAAAAAAA0");
    }
    void identityWriter() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        TConfigImage image;
        // With 0x77 everywhere, a last byte of 90 or A0 shows that its lower half is written too,
        // and the bytes on both sides of the field show any stray write.
        image.fill(0x77);
        saveIdentity(image, offs::ATIS_MMSI, text.toStdString());
        QCOMPARE(slice(image, offs::ATIS_MMSI, 5), bytes);
        QCOMPARE(slice(image, 0, 5), QByteArray(5, 0x77));
        QCOMPARE(image[10], std::uint8_t{0x77});
    }

    void identityWriterRefusesLettersAndWritesNothing() {
        TConfigImage image = withBytes(0, {0x12, 0x34, 0x56, 0x78, 0x90});
        const TConfigImage before = image;
        // The groups 12 and 1 are digits but AA is not, so the conversion throws. The image must
        // then be just as before; the window test with a damaged identity depends on that.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, saveIdentity(image, offs::MMSI, "12AAAAAA1"));
        QCOMPARE(image, before);
    }

    void frequencyReader_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QByteArray::fromHex("155075") << "155075";
        QTest::newRow("unset") << QByteArray::fromHex("AAAAAA") << "------";
        // An A in the upper half of the first byte alone means unset; the 5 and the zeros after it
        // are not looked at.
        QTest::newRow("only high nibble of first byte tested")
            << QByteArray::fromHex("A50000") << "------";
        // Each half-byte is printed in decimal, so 1, 5, 5, F, 0, 0 becomes 1551500, one digit too
        // long.
        QTest::newRow("damaged nibble gives two digits")
            << QByteArray::fromHex("155F00") << "1551500";
        QTest::newRow("damaged first nibble") << QByteArray::fromHex("1F5075") << "1155075";
        QTest::newRow("zeros") << QByteArray::fromHex("000000") << "000000";
    }
    void frequencyReader() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        TConfigImage image{};
        std::copy(bytes.begin(), bytes.end(), image.begin() + static_cast<long>(entryOffset(7)));
        QCOMPARE(QString::fromStdString(readPrivateFreq(image, 7)), text);
    }

    void frequencyWriterKeepsPowerByte_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("digits") << "163025" << QByteArray::fromHex("16302501");
        QTest::newRow("blank") << "      " << QByteArray::fromHex("AAAAAA01");
    }
    void frequencyWriterKeepsPowerByte() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        TConfigImage image = DefaultImage;
        // Entry 19 is the last one, at bytes 88 to 91. Its power is set first so that the
        // frequency writer has a value other than the default to preserve.
        savePower(image, 19, 1);
        savePrivateFreq(image, 19, text.toStdString());
        QCOMPARE(slice(image, entryOffset(19), 4), bytes);
        QCOMPARE(slice(image, 0, entryOffset(19)), slice(DefaultImage, 0, entryOffset(19)));
        // Bytes 92 to 96 follow the last entry, so a write that ran past its end would change
        // them.
        QCOMPARE(slice(image, 92, 5), slice(DefaultImage, 92, 5));
    }

    void powerWriterKeepsFrequency() {
        TConfigImage image = DefaultImage;
        savePower(image, 0, 1);
        QCOMPARE(slice(image, 12, 4), QByteArray::fromHex("15507501"));
        QCOMPARE(readPower(image, 0), std::uint8_t{1});
        // The 81 bytes from 16 on are the whole image after entry 0.
        QCOMPARE(slice(image, 16, 81), slice(DefaultImage, 16, 81));
    }

    void choiceReaders_data() {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("band");
        QTest::addColumn<int>("privateChannel");
        QTest::newRow("0") << 0 << 0 << 0;
        QTest::newRow("1") << 1 << 1 << 1;
        QTest::newRow("2") << 2 << 2 << 0;
        QTest::newRow("8") << 8 << 8 << 0;
        // Band plans above 8 are read as 8, while for the private channel only a byte of exactly 1
        // gives 1 and the rest give 0.
        QTest::newRow("9") << 9 << 8 << 0;
        QTest::newRow("255") << 255 << 8 << 0;
    }
    void choiceReaders() {
        QFETCH(int, byte);
        QFETCH(int, band);
        QFETCH(int, privateChannel);
        TConfigImage image{};
        image[offs::BandSelect] = static_cast<std::uint8_t>(byte);
        image[offs::PrivateChannel] = static_cast<std::uint8_t>(byte);
        QCOMPARE(readBandSelect(image), band);
        QCOMPARE(readPrivateChannel(image), privateChannel);
    }

    void optionBitsChangeOnlyTheirOwnBit() {
        TConfigImage image{};
        image[offs::OptionFlags] = 0xFF;
        // The choice is the reverse of the bit: a set bit reads as item 0 and a clear one as item
        // 1.
        QCOMPARE(readOptionChoice(image, IntWxBit), 0);
        QCOMPARE(readOptionChoice(image, SwapBit), 0);
        saveOptionChoice(image, IntWxBit, 1);
        QCOMPARE(image[offs::OptionFlags], std::uint8_t{0xFE});
        // Clearing the second bit has to keep the first one clear, FE to FC; setting it again
        // below gives FE, not FF.
        saveOptionChoice(image, SwapBit, 1);
        QCOMPARE(image[offs::OptionFlags], std::uint8_t{0xFC});
        QCOMPARE(readOptionChoice(image, IntWxBit), 1);
        saveOptionChoice(image, SwapBit, 0);
        QCOMPARE(image[offs::OptionFlags], std::uint8_t{0xFE});
    }
};

QTEST_GUILESS_MAIN(TestImage)
#include "test_image.moc"
