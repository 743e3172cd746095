/*
 * Checks the TLV encoding in both directions against bytes written out by hand: Encode must
 * produce them, and Decode must recover the values or refuse the input. A record describes itself
 * through a tag table and a visit method that passes each optional member along with its tag. Good
 * values are compared first, then a table of single damaged or unusual records runs through one
 * parameterized test, and the last tests cover member order and truncation.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/com/binding/Optional.h"
#include "platform/com/serialization/Deserializer.h"
#include "platform/com/serialization/Serializer.h"
#include "tests/platform/com/Bytes.h"
#include "tests/platform/com/Codec.h"
#include "tests/platform/com/TestService.h"

namespace {

using pnc::test_service::Counters;
using pnc::test_service::Decode;
using pnc::test_service::DT_inner;
using pnc::test_service::DT_record;
using pnc::test_service::Encode;
using pnc::test_service::Hex;
using pnc::test_service::Kind;
using pnc::test_service::ToHex;
using rin::com::someip::serialization::Serialization_error;
using rin::com::someip::serialization::Tlv_tag;
using Bytes = std::vector<std::uint8_t>;

// The shapes of two PlugAndChargeAuth records, declared as generated code declares them.
enum class Availability : std::uint32_t { avail_none = 0, avail_private = 1, avail_publicAndPrivate = 2 };
// The value active is 0, yet a present member with this value is still written in full; only an
// absent optional is left out.
enum class Activation : std::uint32_t { active = 0, inactive = 1, inactivePrivacy = 2 };

// In a tag such as {0x20, 0x01} the high half of the first byte is the wire type, here 2 for four
// bytes, and the second byte is the data id. The enums have a 32-bit base, which is why they need
// wire type 2.
struct DT_availabilities_struct {
    nuva::com::optional<Availability> pncAvailability;
    nuva::com::optional<Activation> pncActivationType;

    // Returns begin and end of the table. It is static, so the pointers stay valid after the call.
    static std::pair<const Tlv_tag*, const Tlv_tag*> get_tlv_tags() {
        static const std::array<Tlv_tag, 2> tags{Tlv_tag{0x20, 0x00}, Tlv_tag{0x20, 0x01}};
        return {tags.data(), tags.data() + tags.size()};
    }
    // The const overload serves encoding; the other one lets decoding assign the members. Both
    // must pair each member with the same tag and keep the ids rising, because the decoder looks
    // for members in this order.
    template <typename Visitor>
    void visit(Visitor&& visitor) const {
        visitor(pncAvailability, get_tlv_tags().first[0]);
        visitor(pncActivationType, get_tlv_tags().first[1]);
    }
    template <typename Visitor>
    void visit(Visitor&& visitor) {
        visitor(pncAvailability, get_tlv_tags().first[0]);
        visitor(pncActivationType, get_tlv_tags().first[1]);
    }
};

// Has only the const visit, so it can be encoded but not decoded. Wire type 7 (0x70) puts a
// four-byte length before the value, while wire type 0 (0x00) marks a bare single byte.
struct DT_tlsRootCaCertificateInformations_head {
    nuva::com::optional<std::array<std::uint8_t, 16>> id;
    nuva::com::optional<std::uint8_t> bitIndexOfValidV2gRootCaCertificates;
    nuva::com::optional<std::uint8_t> bitIndexOfValidPeRootCaCertificates;
    nuva::com::optional<std::vector<std::uint8_t>> tlsv2gRootCaCertificateHash01;

    static std::pair<const Tlv_tag*, const Tlv_tag*> get_tlv_tags() {
        static const std::array<Tlv_tag, 4> tags{Tlv_tag{0x70, 0x00}, Tlv_tag{0x00, 0x01}, Tlv_tag{0x00, 0x02},
                                                 Tlv_tag{0x70, 0x03}};
        return {tags.data(), tags.data() + tags.size()};
    }
    template <typename Visitor>
    void visit(Visitor&& visitor) const {
        const Tlv_tag* tags = get_tlv_tags().first;
        visitor(id, tags[0]);
        visitor(bitIndexOfValidV2gRootCaCertificates, tags[1]);
        visitor(bitIndexOfValidPeRootCaCertificates, tags[2]);
        visitor(tlsv2gRootCaCertificateHash01, tags[3]);
    }
};

// A record whose tag gives a one-byte member the wire type of four bytes.
struct DT_mistagged {
    nuva::com::optional<std::uint8_t> value;
    static std::pair<const Tlv_tag*, const Tlv_tag*> get_tlv_tags() {
        static const std::array<Tlv_tag, 1> tags{Tlv_tag{0x20, 0x00}};
        return {tags.data(), tags.data() + tags.size()};
    }
    template <typename Visitor>
    void visit(Visitor&& visitor) const {
        visitor(value, get_tlv_tags().first[0]);
    }
};

// Each byte starts with a space, so the result can be appended directly to other hex text.
std::string Zeros(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += " 00";
    }
    return text;
}

// The braces zero the other 15 bytes, which the expected hex strings count on.
std::array<std::uint8_t, 16> Id(std::uint8_t first) {
    std::array<std::uint8_t, 16> id{};
    id[0] = first;
    return id;
}

// Sets scalars of one to eight bytes, an enum, an array, vectors, a string and a nested record.
// The bytes of big all differ, so one that is lost or moved shows up in the comparison.
DT_record FullRecord() {
    DT_record record;
    record.flag = true;
    record.small = 0x1234;
    record.count = 0xA0B0C0D0;
    record.big = 0x0102030405060708ULL;
    record.id = Id(0x0C);
    record.data = Bytes{0xDE, 0xAD};
    record.name = "WVWZZZ1JZ3W386752";
    record.kind = Kind::special;
    record.values = std::vector<std::uint32_t>{7, 9};
    record.inner = DT_inner{std::uint8_t{5}, Bytes{0x01, 0x02, 0x03}};
    return record;
}

TEST(TlvSerialisation, AvailabilitiesExampleIsByteForByte) {
    const std::vector<DT_availabilities_struct> value{
        {Availability::avail_publicAndPrivate, Activation::active}};
    // Each member takes 2 tag bytes and 4 value bytes, so the record is 12 (0x0C) long; with its
    // own 4-byte length field the vector holds 16 (0x10). Length fields do not count themselves.
    const Bytes expected = Hex("00 00 00 10 | 00 00 00 0C | 20 00 00 00 00 02 | 20 01 00 00 00 00");
    EXPECT_EQ(ToHex(Encode(value)), ToHex(expected));

    const auto decoded = Decode<std::vector<DT_availabilities_struct>>(expected);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].pncAvailability, Availability::avail_publicAndPrivate);
    EXPECT_EQ(decoded[0].pncActivationType, Activation::active);
}

TEST(TlvSerialisation, PresentMembersOnlyWithTheirSizes) {
    DT_tlsRootCaCertificateInformations_head head;
    head.id = Id(6);
    head.bitIndexOfValidV2gRootCaCertificates = 0x1F;
    head.bitIndexOfValidPeRootCaCertificates = 0x01;
    // Structure length 28 = id 22 + two uint8 of 3; absent members leave no trace.
    const std::string id = "70 00 00 00 00 10 06" + Zeros(15);
    EXPECT_EQ(ToHex(Encode(head)), ToHex(Hex("00 00 00 1C | " + id + " | 00 01 1F | 00 02 01")));

    // Starts again from an empty record, so that only the hash is present. An empty vector is not
    // the same as an absent one: it costs 6 bytes, an absent one none.
    head = DT_tlsRootCaCertificateInformations_head{};
    head.tlsv2gRootCaCertificateHash01 = Bytes{};
    // An empty byte vector is its tag and the length 0.
    EXPECT_EQ(ToHex(Encode(head)), ToHex(Hex("00 00 00 06 | 70 03 00 00 00 00")));
}

TEST(TlvSerialisation, AllAbsentElementAndEmptyVector) {
    // A record without members is still an element, since its zero length takes 4 bytes of the
    // vector. An empty vector and a lone empty record give the same four zero bytes, so the type
    // asked for decides what they mean.
    EXPECT_EQ(ToHex(Encode(std::vector<DT_availabilities_struct>{DT_availabilities_struct{}})),
              ToHex(Hex("00 00 00 04 00 00 00 00")));
    EXPECT_EQ(ToHex(Encode(DT_availabilities_struct{})), ToHex(Hex("00 00 00 00")));
    EXPECT_EQ(ToHex(Encode(std::vector<DT_availabilities_struct>{})), ToHex(Hex("00 00 00 00")));

    const auto absent = Decode<std::vector<DT_record>>(Hex("00 00 00 04 00 00 00 00"));
    ASSERT_EQ(absent.size(), 1u);
    EXPECT_EQ(absent[0], DT_record{});
    EXPECT_TRUE(Decode<std::vector<DT_record>>(Hex("00 00 00 00")).empty());
}

TEST(TlvSerialisation, TwoElementArrays) {
    const std::vector<DT_availabilities_struct> two{{Availability::avail_private, std::nullopt},
                                                    {std::nullopt, Activation::inactivePrivacy}};
    // There is no element count: 20 bytes (0x14) are two elements of 4 + 6, and the decoder goes
    // from length to length until they are used up. The elements lack different members, which
    // shows that one does not fill in for the other.
    const Bytes bytes = Hex("00 00 00 14 | 00 00 00 06 20 00 00 00 00 01 | 00 00 00 06 20 01 00 00 00 02");
    EXPECT_EQ(ToHex(Encode(two)), ToHex(bytes));
    const auto decoded = Decode<std::vector<DT_availabilities_struct>>(bytes);
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0].pncAvailability, Availability::avail_private);
    EXPECT_FALSE(decoded[0].pncActivationType.has_value());
    EXPECT_FALSE(decoded[1].pncAvailability.has_value());
    EXPECT_EQ(decoded[1].pncActivationType, Activation::inactivePrivacy);

    // The inner length 8 counts bytes, not elements: two values of 4. With the tag and the length
    // field this makes 14 (0x0E).
    DT_record record;
    record.values = std::vector<std::uint32_t>{1, 2};
    // Wire type 4 carries the configured four-byte length field.
    EXPECT_EQ(ToHex(Encode(record)), ToHex(Hex("00 00 00 0E | 40 08 00 00 00 08 00 00 00 01 00 00 00 02")));
}

TEST(TlvSerialisation, EveryWireTypeRoundTrips) {
    const DT_record record = FullRecord();
    // The empty record behind the full one shows that decoding stops at the first record's end and
    // carries no values over.
    const Bytes bytes = Encode(std::vector<DT_record>{record, DT_record{}});
    const auto decoded = Decode<std::vector<DT_record>>(bytes);
    ASSERT_EQ(decoded.size(), 2u);
    EXPECT_EQ(decoded[0], record);
    EXPECT_EQ(decoded[1], DT_record{});

    // The inner record is 3 bytes for its number and 4 for its vector (tag, length, AA), together
    // 7. Its tag and two-byte length add 4, which gives the outer 11 (0x0B).
    DT_record nested;
    nested.inner = DT_inner{std::uint8_t{5}, Bytes{0xAA}};
    // The nested record uses a two-byte length field (wire type 6), its byte vector a one-byte one (5).
    EXPECT_EQ(ToHex(Encode(nested)), ToHex(Hex("00 00 00 0B | 60 09 00 07 | 00 00 05 | 50 01 01 AA")));
}

TEST(TlvSerialisation, FixedLayoutRecordsAndMaps) {
    // Counters has neither tags nor a length: two 16-bit numbers, high byte first (258 is 01 02),
    // and one byte. Missing data therefore shows up only as a read past the end, reported as
    // std::out_of_range.
    EXPECT_EQ(ToHex(Encode(Counters{258, 1, 7})), ToHex(Hex("01 02 00 01 07")));
    EXPECT_EQ(Decode<Counters>(Hex("01 02 00 01 07")), (Counters{258, 1, 7}));
    EXPECT_THROW(Decode<Counters>(Hex("01 02 00 01")), std::out_of_range);

    // Key and value each have their own length, but the pair has none: 5 + 5 and 6 + 4 bytes make
    // 20 (0x14). The order of the pairs is fixed because std::map sorts by key.
    const std::map<std::string, std::string> map{{"a", "1"}, {"bc", ""}};
    const Bytes bytes = Encode(map);
    EXPECT_EQ(ToHex(bytes), ToHex(Hex("00 00 00 14 | 00 00 00 01 61 00 00 00 01 31 | 00 00 00 02 62 63 00 00 00 00")));
    EXPECT_EQ((Decode<std::map<std::string, std::string>>(bytes)), map);
}

TEST(TlvSerialisation, LengthsThatDoNotFitAndMistaggedMembersAreRefused) {
    DT_record record;
    // A one-byte length field ends at 255. Encoding has to throw here, because a length cut down
    // to one byte would make a reader lose its place in the rest of the record.
    record.inner = DT_inner{std::nullopt, Bytes(300, 0x11)};
    try {
        Encode(record);
        FAIL() << "300 bytes cannot have a one-byte length field";
    } catch (const Serialization_error& error) {
        EXPECT_STREQ(error.what(), "Calculated record length does not fit into configured length field");
    }
    // Writing one byte under a tag that promises four would also mislead a reader, so the encoder
    // compares the member's size with its tag.
    EXPECT_THROW(Encode(DT_mistagged{std::uint8_t{1}}), Serialization_error);
}

struct Decoding_case {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* bytes;  // one DT_record with its length field
    const char* error;  // nullptr: decodes
};

class TlvDecoding : public testing::TestWithParam<Decoding_case> {};

// A case without an error checks only that decoding succeeds, not which values come out. The
// others compare a part of the message, so rewording an error in the decoder can break them.
TEST_P(TlvDecoding, FollowsTheTlvRules) {
    const Decoding_case& item = GetParam();
    const Bytes bytes = Hex(item.bytes);
    if (item.error == nullptr) {
        EXPECT_NO_THROW(Decode<DT_record>(bytes));
        return;
    }
    try {
        Decode<DT_record>(bytes);
        FAIL() << "decoded although " << item.error;
    } catch (const std::exception& error) {
        // Catches std::exception because the cases fix the message and leave the exception type
        // open.
        EXPECT_NE(std::string(error.what()).find(item.error), std::string::npos) << error.what();
    }
}

// The unknown_id cases put the unused id 0x3F before a valid count. The decoder must skip it by
// wire type alone: 1, 2, 4 or 8 bytes for types 0 to 3, and a length field of 4, 1, 2 or 4 bytes
// for types 4 to 7. In the error cases either the tag does not suit the member or a length does
// not match the data: member_past_the_record claims 3 bytes, but of its 8 the tag and length use
// 6, which leaves 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, TlvDecoding,
    testing::Values(
        Decoding_case{"unknown_id_base_8", "00 00 00 09 | 00 3F AA | 20 02 00 00 00 01", nullptr},
        Decoding_case{"unknown_id_base_16", "00 00 00 0A | 10 3F AA AA | 20 02 00 00 00 01", nullptr},
        Decoding_case{"unknown_id_base_32", "00 00 00 0C | 20 3F AA AA AA AA | 20 02 00 00 00 01", nullptr},
        Decoding_case{"unknown_id_base_64", "00 00 00 10 | 30 3F 01 02 03 04 05 06 07 08 | 20 02 00 00 00 01", nullptr},
        Decoding_case{"unknown_id_complex_4", "00 00 00 0E | 40 3F 00 00 00 02 AA AA | 20 02 00 00 00 01", nullptr},
        Decoding_case{"unknown_id_complex_1", "00 00 00 0B | 50 3F 02 AA AA | 20 02 00 00 00 01", nullptr},
        Decoding_case{"unknown_id_complex_2", "00 00 00 0C | 60 3F 00 02 AA AA | 20 02 00 00 00 01", nullptr},
        Decoding_case{"unknown_id_complex_4b", "00 00 00 0E | 70 3F 00 00 00 02 AA AA | 20 02 00 00 00 01", nullptr},
        Decoding_case{"byte_vector_with_one_byte_length", "00 00 00 05 | 50 05 02 AA BB", nullptr},
        Decoding_case{"wrong_wire_type_base", "00 00 00 06 | 20 01 00 00 00 01", "Invalid source tag wire type"},
        Decoding_case{"wrong_wire_type_complex", "00 00 00 06 | 20 05 00 00 00 01", "Invalid source tag wire type"},
        Decoding_case{"id_of_15_bytes", "00 00 00 15 | 70 04 00 00 00 0F 0C 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
                      "Read beyond the end"},
        Decoding_case{"id_of_17_bytes",
                      "00 00 00 17 | 70 04 00 00 00 11 0C 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
                      "Array of 16 elements"},
        Decoding_case{"member_past_the_record", "00 00 00 08 | 70 05 00 00 00 03 AA BB", "exceeds the 2 bytes left"},
        Decoding_case{"record_past_the_data", "00 00 00 09 | 20 02 00 00 00 01", "exceeds the 6 bytes left"},
        Decoding_case{"huge_record_length", "FF FF FF FF | 20 02 00 00 00 01", "exceeds"},
        Decoding_case{"huge_member_length", "00 00 00 0A | 70 05 FF FF FF F0 AA BB CC DD", "exceeds"},
        Decoding_case{"tag_cut_in_half", "00 00 00 01 | 20", "Read beyond the end"},
        Decoding_case{"value_cut_short", "00 00 00 04 | 20 02 00 00", "Read beyond the end"}),
    [](const testing::TestParamInfo<Decoding_case>& info) { return std::string(info.param.name); });

// The decoder goes through the record once, forwards, and does not return for a member it has
// passed. A sender that writes ids out of order therefore loses values without an error.
TEST(TlvDecodingOrder, MembersAreLookedForInMemberOrder) {
    // count (id 2) after kind (id 7) comes after a member with a higher data id: absent.
    auto record = Decode<DT_record>(Hex("00 00 00 0C | 20 07 00 00 00 01 | 20 02 00 00 00 05"));
    EXPECT_EQ(record.kind, Kind::special);
    EXPECT_FALSE(record.count.has_value());

    // A repeated member keeps its first value.
    record = Decode<DT_record>(Hex("00 00 00 0C | 20 02 00 00 00 01 | 20 02 00 00 00 02"));
    // The second count is skipped like an unknown member instead of being refused.
    EXPECT_EQ(record.count, 1u);

    // Only bit 0 of a bool counts.
    EXPECT_EQ(Decode<DT_record>(Hex("00 00 00 03 | 00 00 03")).flag, true);
    // 3 has bit 0 set and reads as true; 2 has it clear and reads as false, although it is not
    // zero.
    EXPECT_EQ(Decode<DT_record>(Hex("00 00 00 03 | 00 00 02")).flag, false);
}

TEST(TlvDecodingOrder, TruncationAtEveryByteIsRefused) {
    // Two full records matter here: a cut exactly between them leaves one whole record, which must
    // not pass as a shorter vector. The outer length still announces both, so it gives the cut
    // away.
    const Bytes bytes = Encode(std::vector<DT_record>{FullRecord(), FullRecord()});
    // Size 0 belongs to the range: no bytes at all are an error, whereas an empty vector needs its
    // four zero bytes.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        const Bytes prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_ANY_THROW(Decode<std::vector<DT_record>>(prefix)) << "prefix of " << size << " bytes";
    }
    // The uncut bytes decode, so the refusals above come from the cutting alone.
    EXPECT_EQ(Decode<std::vector<DT_record>>(bytes).size(), 2u);
}

}  // namespace
