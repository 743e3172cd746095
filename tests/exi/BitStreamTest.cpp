/*
 * Checks the bit reader and the bit writer against byte patterns worked out by hand. Both treat a
 * stream as bits with the most significant one first and without byte alignment, so most cases
 * start or end in the middle of a byte. The refusal cases also check that the reader's position
 * has not moved, which lets a caller go on after an error. One writer test feeds its buffer back
 * into a reader to show that the two agree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "exi/BitReader.h"
#include "exi/BitReaderException.h"
#include "exi/BitWriter.h"

namespace pnc::pnc_common {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Returns the message of the exception, or a fixed text that equals none of the expected messages,
// so a missing throw fails the comparison and shows why. Exceptions of other types pass through to
// the test.
std::string invalid_argument_text(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "no std::invalid_argument";
}

TEST(BitReader, ReadsBitsMostSignificantFirstAcrossBytes) {
    // The bits are 10100101 00111100 11110000. Three give 101 = 5, the next seven 0010100 = 0x14,
    // the next eight 11110011 = 0xF3, and 3 + 7 + 8 = 18.
    BitReader reader(Bytes{0xA5, 0x3C, 0xF0});
    EXPECT_EQ(reader.read_bits(3), 5u);
    EXPECT_EQ(reader.read_bits(7), 0x14u);
    EXPECT_EQ(reader.read_bits(8), 0xF3u);
    EXPECT_EQ(reader.get_pos(), 18u);
}

TEST(BitReader, ReadsThirtyTwoBitsAtAnOffsetAndRefusesMore) {
    BitReader reader(Bytes{0b10101'111, 0x12, 0x34, 0x56, 0x78, 0b101'00000});
    EXPECT_EQ(reader.read_bits(5), 0b10101u);
    // The value is made of 3 bits of the first byte, 24 bits of the next three and 5 bits of the
    // fifth, so a full-width read at an offset touches five bytes.
    EXPECT_EQ(reader.read_bits(32), 0xE2468ACFu);
    EXPECT_EQ(reader.get_pos(), 37u);
    // Sixteen bytes hold 128 bits, so the data would suffice; it is the limit of 32 bits per read
    // that refuses 33, and the message names that limit.
    BitReader wide(Bytes(16, 0xFF));
    EXPECT_EQ(invalid_argument_text([&] { wide.read_bits(33); }),
              "BitReader:Unexpected number of bits to read: 33. Remaining bits count: 32");
    EXPECT_EQ(wide.get_pos(), 0u);
}

TEST(BitReader, RefusesZeroCountsAndReadsPastTheEndWithoutMoving) {
    BitReader reader(Bytes{0xFF, 0x00});
    EXPECT_EQ(invalid_argument_text([&] { reader.read_bits(0); }),
              "BitReader:Unexpected number of bits to read: 0. Remaining bits count: 16");
    EXPECT_EQ(invalid_argument_text([&] { reader.read_bytes(0, false); }),
              "BitReader:Unexpected number of bits to read: 0. Remaining bits count: 16");
    // Leaves 13 of 16 bits. Asking for 14 bits, or for 2 bytes = 16 bits, must then fail and keep
    // the position at 3.
    reader.read_bits(3);
    EXPECT_EQ(invalid_argument_text([&] { reader.read_bits(14); }),
              "BitReader:Unexpected number of bits to read: 14. Remaining bits count: 13");
    EXPECT_EQ(invalid_argument_text([&] { reader.read_bytes(2, false); }),
              "BitReader:Unexpected number of bits to read: 16. Remaining bits count: 13");
    EXPECT_EQ(reader.get_pos(), 3u);
    EXPECT_EQ(invalid_argument_text([] { BitReader(Bytes{}).read_bits(8); }),
              "BitReader:Unexpected number of bits to read: 8. Remaining bits count: 0");
}

TEST(BitReader, ByteCountNearTwoToTheThirtyTwoIsCountedInSixtyFourBits) {
    // 0x20000001 bytes are 2^32 + 8 bits: a 32-bit count would wrap to 8,
    // pass the check and reserve half a gigabyte.
    BitReader reader(Bytes(4, 0x41));
    EXPECT_EQ(invalid_argument_text([&] { reader.read_bytes(0x20000001u, false); }),
              "BitReader:Unexpected number of bits to read: 4294967304. Remaining bits count: 32");
    // Cut to 32 bits this count would be 4294967280, still too large, so here it is the number in
    // the message that proves the wider arithmetic.
    EXPECT_EQ(invalid_argument_text([&] { reader.read_bytes(0xFFFFFFFEu, true); }),
              "BitReader:Unexpected number of bits to read: 34359738352. Remaining bits count: 32");
    EXPECT_EQ(reader.read_bytes(4, true), "AAAA");
}

TEST(BitReader, ReadsBytesAtAnyBitOffset) {
    BitReader reader(Bytes{0x1F, 0xFF, 0xE0});
    EXPECT_EQ(reader.read_bits(3), 0u);
    // With false the bytes are returned unchecked; 0xFF would not pass as a printable character.
    EXPECT_EQ(reader.read_bytes(2, false), std::string("\xFF\xFF"));
    EXPECT_EQ(reader.get_pos(), 19u);
    BitReader text(Bytes{0x04, 0x14, 0x20});  // "AB" four bits in
    text.read_bits(4);
    EXPECT_EQ(text.read_bytes(2, true), "AB");
}

TEST(BitReader, UnprintableByteNamesItsPositionAndValue) {
    BitReader reader(Bytes{0x09});
    try {
        reader.read_bytes(1, true);
        FAIL() << "expected BitReaderException";
    } catch (const BitReaderException& error) {
        // The position is that of the first bit of the rejected byte, and the byte itself stands
        // in the message as a raw character, here a tab.
        EXPECT_EQ(std::string(error.what()),
                  std::string("BitReaderException:BitPos=0;ByteValue=\t:Expected printable character but read "
                              "unprintable"));
    }
    // The two reads take 7 + 1 = 8 bits, so the byte tested is the second one, 0x7F << 1 = 0xFE.
    BitReader shifted(Bytes{0x41, 0x7F << 1, 0x00});
    shifted.read_bits(7);
    shifted.read_bits(1);
    EXPECT_THROW(shifted.read_bytes(1, true), BitReaderException);
}

TEST(BitReader, ReadByteRefusesBitsBeyondTheByte) {
    BitReader reader(Bytes{0xFF});
    // The second argument is the number of bits and the third the offset from the most significant
    // bit. Their sum may not exceed 8: here 9 + 0, below 4 + 5.
    EXPECT_THROW(reader.read_byte(0x41, 9, 0), BitReaderException);
    EXPECT_THROW(reader.read_byte(0x41, 4, 5), BitReaderException);
    try {
        reader.read_byte('A', 9, 3);
        FAIL() << "expected BitReaderException";
    } catch (const BitReaderException& error) {
        EXPECT_EQ(std::string(error.what()), "BitReaderException:BitPos=3;ByteValue=A:BitReader::read_byte FAILED");
    }
    // Skipping two bits of 01101100 and taking three gives 101.
    EXPECT_EQ(reader.read_byte(0b0110'1100, 3, 2), 0b101u);
    EXPECT_EQ(reader.get_pos(), 3u);
}

TEST(BitWriter, PacksValuesWithoutAlignment) {
    BitWriter writer;
    EXPECT_TRUE(writer.write(std::uint8_t{1}, 1));
    // 76 is 1001100 in seven bits; behind the single 1 it makes 11001100 = 0xCC.
    EXPECT_TRUE(writer.write(std::uint8_t{76}, 7));
    EXPECT_TRUE(writer.write(std::uint8_t{0x80}, 8));
    EXPECT_EQ(writer.get_buffer(), (Bytes{0xCC, 0x80}));
}

TEST(BitWriter, WritesNumbersMostSignificantBitFirstInExactlyTheirWidth) {
    BitWriter writer;
    writer.write(std::uint32_t{0b101}, 3);
    writer.write(std::uint32_t{0x12345}, 17);
    writer.write(std::uint32_t{0xFFFFFFFF}, 32);
    BitReader reader(writer.get_buffer());
    EXPECT_EQ(reader.read_bits(3), 0b101u);
    EXPECT_EQ(reader.read_bits(17), 0x12345u);
    EXPECT_EQ(reader.read_bits(32), 0xFFFFFFFFu);
    // 3 + 17 + 32 = 52 bits need seven bytes, the last one half filled.
    EXPECT_EQ(writer.get_buffer().size(), 7u);
}

TEST(BitWriter, ZeroWidthWritesNothing) {
    BitWriter writer;
    EXPECT_FALSE(writer.write(std::uint8_t{1}, 0));
    EXPECT_FALSE(writer.write(std::uint32_t{1}, 0));
    EXPECT_FALSE(writer.write(EventCode{5, 0}));
    EXPECT_TRUE(writer.get_buffer().empty());
    // The code 5 in three bits is 101, which starts at the very first bit: 10100000 = 0xA0. The
    // refused writes above have left nothing behind.
    EXPECT_TRUE(writer.write(EventCode{5, 3}));
    EXPECT_EQ(writer.get_buffer(), Bytes{0xA0});
}

TEST(BitWriter, PartialLastByteKeepsZeroBits) {
    BitWriter writer;
    writer.write(std::uint8_t{0xFF}, 8);
    writer.write(std::uint8_t{0x1F}, 5);
    EXPECT_EQ(writer.get_buffer(), (Bytes{0xFF, 0xF8}));
}

TEST(BitWriter, GrowsPastSixtyFourKilobytes) {
    BitWriter writer;
    for (int i = 0; i < 70000; ++i) {
        writer.write(std::uint8_t{0xA5}, 8);
    }
    // One more bit opens byte 70001, whose remaining seven bits stay zero: 0x80.
    writer.write(std::uint8_t{1}, 1);
    const Bytes bytes = writer.get_buffer();
    // Stops the test on a wrong size, since the indexes below would otherwise run past the end.
    ASSERT_EQ(bytes.size(), 70001u);
    EXPECT_EQ(bytes[69999], 0xA5);
    EXPECT_EQ(bytes[70000], 0x80);
}

}  // namespace
}  // namespace pnc::pnc_common
