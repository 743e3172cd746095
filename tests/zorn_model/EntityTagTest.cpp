#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "zorn_model/cdn/EntityTag.h"

namespace {

using pnc::pnc_zorn::cdn::EntityTag;
using pnc::pnc_zorn::cdn::kEntityTagSeed;
using pnc::pnc_zorn::cdn::MurmurHash64A;

// libstdc++'s std::hash<std::string> on this 64-bit toolchain is the same
// function with the same seed, written independently: no tail length and no
// byte value may make the two differ.
TEST(EntityTagTest, HashEqualsTheStandardLibrarysStringHashForEveryTailLength) {
    for (const std::size_t size : {0, 1, 3, 7, 8, 9, 17}) {
        std::string bytes;
        for (std::size_t i = 0; i < size; ++i) {
            bytes.push_back(static_cast<char>(0xff - 37 * i));
        }
        EXPECT_EQ(MurmurHash64A(bytes, kEntityTagSeed), std::hash<std::string>{}(bytes)) << size;
    }
}

TEST(EntityTagTest, TagIsTheQuotedLowerCaseHexOfTheHash) {
    EXPECT_EQ(EntityTag("abc"), "\"32d82bf8ed3dba39\"");
    EXPECT_EQ(EntityTag(""), "\"553e93901e462a6e\"");
    // No leading zeros: a hash below 2^60 gives a shorter tag.
    std::string bytes = "x";
    while (MurmurHash64A(bytes, kEntityTagSeed) >> 60 != 0) {
        bytes.push_back('x');
    }
    EXPECT_LT(EntityTag(bytes).size(), 18u);
    EXPECT_NE(EntityTag(bytes)[1], '0');
}

}  // namespace
