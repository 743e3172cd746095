/*
 * Checks how Object::parse_key_id turns a text of two numbers joined by an underscore into five
 * bytes, and that a text it refuses gives no bytes and clears the flag.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pkcs11/Object.h"

namespace Botan::PKCS11 {
namespace {

TEST(LabelConversionTest, TextsThatConvert) {
    struct Case {
        const char* text;
        std::vector<uint8_t> stored;
    };
    // The first number keeps its low byte: 261 is 0x105 and gives 05. The second follows as four
    // bytes, lowest first: 16909060 is 0x01020304 and gives 04 03 02 01.
    const Case cases[] = {
        {"5_21", {0x05, 0x15, 0x00, 0x00, 0x00}},
        {"1_10", {0x01, 0x0A, 0x00, 0x00, 0x00}},
        {"5_021", {0x05, 0x15, 0x00, 0x00, 0x00}},
        {"261_1", {0x05, 0x01, 0x00, 0x00, 0x00}},
        {"5_16909060", {0x05, 0x04, 0x03, 0x02, 0x01}},
        {"5_2147483647", {0x05, 0xFF, 0xFF, 0xFF, 0x7F}},
        {"5a_3b", {0x05, 0x03, 0x00, 0x00, 0x00}},  // leading digits count, as with std::stoi
        {"5_2_1", {0x05, 0x02, 0x00, 0x00, 0x00}},  // split at the first underscore
    };
    for (const auto& c : cases) {
        bool ok = false;
        EXPECT_EQ(Object::parse_key_id(c.text, ok), c.stored) << c.text;
        EXPECT_TRUE(ok) << c.text;
    }
}

TEST(LabelConversionTest, TextsThatDoNotConvert) {
    for (const char* text : {"", "521", "5-21", "_21", "5_", "a_1", "5_x", "5_2147483648", "5_ 1", "5_21\n"}) {
        // Starts as true, so the false must come from the call.
        bool ok = true;
        EXPECT_TRUE(Object::parse_key_id(text, ok).empty()) << text;
        EXPECT_FALSE(ok) << text;
    }
}

}  // namespace
}  // namespace Botan::PKCS11
