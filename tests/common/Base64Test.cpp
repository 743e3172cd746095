/*
 * Checks the standard and URL-safe sides of Base64, with BotanWrapper behind it, against fixed
 * texts and by round trips. A refusal comes back as an empty string, so the tests also look in the
 * capture sink, where the logged line tells one reason from another.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/Base64.h"
#include "common/BotanWrapper.h"
#include "platform/log/CaptureSink.h"

namespace pnc::pnc_common {
namespace {

class Base64Test : public ::testing::Test {
protected:
    // Declared before base64, so it is constructed first and destroyed last.
    ara::log::CaptureSink capture;
    Base64 base64{std::make_shared<BotanWrapper>()};
};

// Octets chosen so that the standard alphabet needs "+" and "/".
const std::string kOctets("\xfb\xff\xbf\x01", 4);

TEST_F(Base64Test, StandardAndUrlSafeTextsOfTheSameOctets) {
    // The octets fb ff bf split into the 6-bit values 62, 63, 62, 63, the two places where the
    // alphabets differ; the lone 01 gives "AQ" and two pad characters.
    EXPECT_EQ(base64.Encode(kOctets), "+/+/AQ==");
    EXPECT_EQ(base64.EncodeSafeURL(kOctets), "-_-_AQ==");
    EXPECT_TRUE(capture.Contains("[Base64] SafeURL Encoded"));
    EXPECT_EQ(base64.Decode("+/+/AQ=="), kOctets);
    EXPECT_EQ(base64.DecodeSafeURL("-_-_AQ=="), kOctets);
    EXPECT_EQ(base64.DecodeSafeURL("-_-_AQ"), kOctets) << "padding is optional";
    EXPECT_TRUE(capture.Contains("[Base64] URL_Safe Decoded"));
    EXPECT_TRUE(capture.Contains("[Base64] input size - 6"));
}

TEST_F(Base64Test, RoundTripOfEveryOctetValue) {
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all.push_back(static_cast<char>(i));
    }
    EXPECT_EQ(base64.Decode(base64.Encode(all)), all);
    EXPECT_EQ(base64.DecodeSafeURL(base64.EncodeSafeURL(all)), all);
    // 256 octets make 344 characters, long enough for an encoder that wraps its lines to show it.
    EXPECT_EQ(base64.Encode(all).find('\n'), std::string::npos) << "no line breaks";
}

TEST_F(Base64Test, StandardDecodingSkipsBlanksAndLineBreaks) {
    EXPECT_EQ(base64.Decode("+/+/\n AQ==\r\n"), kOctets);
}

struct RefusedCase {
    const char* name;
    bool url_safe;
    const char* input;
    const char* expected_line;
};

TEST_F(Base64Test, RefusedInputGivesEmptyResultAndItsLine) {
    const RefusedCase cases[] = {
        {"character outside the alphabet", false, "AB*D", "[Base64] Decoding failed - exception: "},
        {"standard text given to the URL-safe decoder", true, "+/+/AQ==",
         "[Base64] URL_Safe Decoding failed! Input contains + or / characters."},
        {"empty URL-safe text", true, "", "[Base64] URL_Safe Decoding failed!"},
    };
    for (const auto& c : cases) {
        // Without this the last case could pass on the line of the case before it, which begins
        // with the same text.
        capture.Clear();
        const std::string result = c.url_safe ? base64.DecodeSafeURL(c.input) : base64.Decode(c.input);
        EXPECT_TRUE(result.empty()) << c.name;
        EXPECT_TRUE(capture.ContainsFragment(c.expected_line)) << c.name;
    }
}

TEST_F(Base64Test, UrlSafeDecoderDoesNotDecodeTextWithPlusOrSlash) {
    // Apart from the alphabet this is well-formed standard text, so a decoder that passed it on
    // would log one of the two lines below.
    base64.DecodeSafeURL("AB+D");
    EXPECT_FALSE(capture.Contains("[Base64] Decoded"));
    EXPECT_FALSE(capture.ContainsFragment("[Base64] Decoding failed"));
}

TEST_F(Base64Test, EmptyInputEncodesToEmptyText) {
    EXPECT_EQ(base64.Encode(""), "");
    EXPECT_TRUE(capture.Contains("[Base64] Encoded"));
}

}  // namespace
}  // namespace pnc::pnc_common
