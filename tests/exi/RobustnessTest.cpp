#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "exi/Exception.h"
#include "tests/exi/CodecFixture.h"
#include "tests/exi/TestFiles.h"

namespace pnc::pnc_common {
namespace {

using boost::property_tree::ptree;

enum class Outcome { kTree, kCodecError };

// Malformed input must end in one of the codec's errors (its own exception
// family, or std::invalid_argument from the bit reader for a stream that ends
// early); anything else escapes and fails the test.
Outcome decode_outcome(const std::vector<std::uint8_t>& bytes, ptree& tree) {
    try {
        tree = test::decode_message(bytes);
        return Outcome::kTree;
    } catch (const Exception&) {
        return Outcome::kCodecError;
    } catch (const std::invalid_argument&) {
        return Outcome::kCodecError;
    }
}

// A decoded tree must be whole: the message element with header and body.
void expect_valid_tree(const ptree& tree) {
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_TRUE(tree.get_child_optional("ns7:V2G_Message.ns7:Header.ns8:SessionID"));
    EXPECT_TRUE(tree.get_child_optional("ns7:V2G_Message.ns7:Body"));
    EXPECT_EQ(tree.get_child("ns7:V2G_Message.<xmlattr>").size(), 7u);
}

// Whatever decoded, re-encoding its signed parts gives bytes or a codec error.
void reencode_signed_parts(const ptree& tree) {
    const auto encode_or_refuse = [](const std::function<void()>& encode) {
        try {
            encode();
        } catch (const Exception&) {
        }
    };
    if (const auto response = tree.get_child_optional(test::kResponsePath)) {
        for (const auto& child : *response) {
            encode_or_refuse([&] { test::encode_fragment(child.first, child.second); });
        }
    }
    if (const auto signed_info = tree.get_child_optional(test::kSignedInfoPath)) {
        encode_or_refuse([&] { test::encode_signed_info(*signed_info); });
    }
}

class Robustness : public ::testing::TestWithParam<std::string> {
protected:
    std::vector<std::uint8_t> capture() const { return test::read_vector(GetParam()); }
};

TEST_P(Robustness, EveryTruncationIsAnErrorOrAWholeTree) {
    const std::vector<std::uint8_t> whole = capture();
    int trees = 0;
    for (std::size_t length = 0; length < whole.size(); ++length) {
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
        ptree tree;
        if (decode_outcome(cut, tree) == Outcome::kTree) {
            expect_valid_tree(tree);
            ++trees;
        }
    }
    // Only a cut in the last byte's padding can leave the message whole.
    EXPECT_LE(trees, 1);
}

TEST_P(Robustness, RandomBitFlipsAreAnErrorOrAWholeTree) {
    const std::vector<std::uint8_t> whole = capture();
    std::mt19937 random(15118);
    std::uniform_int_distribution<std::size_t> bit_of(0, whole.size() * 8 - 1);
    std::uniform_int_distribution<int> flips_of(1, 6);
    int errors = 0;
    for (int round = 0; round < 600; ++round) {
        std::vector<std::uint8_t> mutated = whole;
        for (int flip = flips_of(random); flip > 0; --flip) {
            const std::size_t bit = bit_of(random);
            mutated[bit / 8] = static_cast<std::uint8_t>(mutated[bit / 8] ^ (0x80u >> (bit % 8)));
        }
        ptree tree;
        if (decode_outcome(mutated, tree) == Outcome::kTree) {
            expect_valid_tree(tree);
            reencode_signed_parts(tree);
        } else {
            ++errors;
        }
    }
    EXPECT_GT(errors, 0);
}

TEST_P(Robustness, LengthPrefixesPastTheEndAreRefusedWithoutAllocating) {
    // A huge length in place of the SessionID's (bit 18 of the stream): five
    // octets of 0xFF..0x0F make 2^32 - 1 octets.
    std::vector<std::uint8_t> bytes = capture();
    bytes.resize(64);
    const std::vector<std::uint8_t> huge = {0xFF, 0xFF, 0xFF, 0xFF, 0x0F};
    for (std::size_t i = 0; i < huge.size() * 8; ++i) {
        const std::size_t bit = 18 + i;
        const bool set = (huge[i / 8] >> (7 - i % 8)) & 1u;
        const std::uint8_t mask = static_cast<std::uint8_t>(0x80u >> (bit % 8));
        bytes[bit / 8] = static_cast<std::uint8_t>(set ? bytes[bit / 8] | mask : bytes[bit / 8] & ~mask);
    }
    try {
        test::decode_message(bytes);
        FAIL() << "decoded";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()),
                  "BitReader:Unexpected number of bits to read: 34359738360. Remaining bits count: 454");
    }
}

INSTANTIATE_TEST_SUITE_P(Captures, Robustness,
                         ::testing::Values("everest-capture/CertificateInstallationRes.exi",
                                           "rise-v2g/CertificateInstallationRes.exi"));

}  // namespace
}  // namespace pnc::pnc_common
