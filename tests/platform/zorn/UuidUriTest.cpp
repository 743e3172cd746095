/*
 * Pins down the text forms of identifiers and URIs: which texts are accepted, what their parts are
 * and how they print again. Both types refuse bad text with std::invalid_argument, Uuid from
 * FromString and Uri from the Builder's constructor, before ToUri is called. The cases work on
 * plain values and need no server.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "platform/zorn/common/rest/Uri.h"
#include "platform/zorn/common/rest/Uuid.h"

namespace {

using ara::rest::Uri;
using ara::rest::Uuid;

TEST(Uuid, RandomAndNameBasedIdentifiers) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const Uuid uuid = Uuid::MakeV4();
        EXPECT_EQ(uuid.GetVersion(), 4);
        const std::string text = uuid.ToString();
        // Index 19 is the first digit of the fourth group (8+1+4+1+4+1). Its top two bits are the
        // variant, binary 10, which leaves 8, 9, a or b.
        EXPECT_TRUE(text[19] == '8' || text[19] == '9' || text[19] == 'a' || text[19] == 'b') << text;
        EXPECT_TRUE(seen.insert(text).second);
    }
    // Python: uuid.uuid5(uuid.NAMESPACE_URL, "/cdn/certificates")
    EXPECT_EQ(Uuid::MakeV5("/cdn/certificates").ToString(), "5d905359-4754-5a17-a521-94d2c822dac5");
    // A name-based identifier depends on nothing but the name, so the same path gives the same
    // value every time.
    EXPECT_EQ(Uuid::MakeV5("/cdn/certificates"), Uuid::MakeV5("/cdn/certificates"));
    EXPECT_NE(Uuid::MakeV5("/cdn/certificates"), Uuid::MakeV5("/cdn/images"));
    EXPECT_TRUE(Uuid().IsNil());
    EXPECT_EQ(Uuid().ToString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_FALSE(Uuid::MakeV4().IsNil());
}

TEST(Uuid, ParsingAcceptsOnlyTheCanonicalForm) {
    // Upper-case digits are accepted but not kept: the text comes back in lower case.
    const Uuid uuid = Uuid::FromString("5D905359-4754-5a17-A521-94d2c822dac5");
    EXPECT_EQ(uuid.ToString(), "5d905359-4754-5a17-a521-94d2c822dac5");
    EXPECT_EQ(Uuid::FromString(uuid.ToString()), uuid);
    // Each text breaks the 8-4-4-4-12 form in one way: no hyphens, braces, a digit too few or too
    // many, a wrong separator or digit. The last keeps the full length of 36 but has its final
    // hyphen one place late, so checking the length alone would let it through.
    for (const char* bad : {"", "5d905359475451a7a52194d2c822dac5", "{5d905359-4754-5a17-a521-94d2c822dac5}",
                            "5d905359-4754-5a17-a521-94d2c822dac", "5d905359-4754-5a17-a521-94d2c822dac5a",
                            "5d905359_4754-5a17-a521-94d2c822dac5", "5d90535g-4754-5a17-a521-94d2c822dac5",
                            "5d905359-4754-5a17-a521-94d2c822d-c5", "5d905359-4754-5a17-a5219-4d2c822dac5"}) {
        EXPECT_THROW(Uuid::FromString(bad), std::invalid_argument) << bad;
    }
}

TEST(Uri, BuilderAcceptsAbsoluteUrisAndPaths) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        int port;
        const char* path;
        const char* query;
    };
    // A missing part reads as an empty string, a missing port as -1. The user and the fragment
    // appear in none of the parts compared, yet ToString must give them back. An IPv6 host loses
    // its brackets, a urn's path is all that follows the scheme, and %20 stays encoded in path and
    // query.
    const Case cases[] = {
        {"/cdn/certificates/5d905359-4754-5a17-a521-94d2c822dac5", "", "", -1,
         "/cdn/certificates/5d905359-4754-5a17-a521-94d2c822dac5", ""},
        {"http://127.0.0.1:8080/cdn/x?a=1&b=%20#top", "http", "127.0.0.1", 8080, "/cdn/x", "a=1&b=%20"},
        {"http://[::1]:9095/", "http", "::1", 9095, "/", ""},
        {"https://user@example.org", "https", "example.org", -1, "", ""},
        {"urn:example:a", "urn", "", -1, "example:a", ""},
        {"/cdn/images/arbitrary%20string", "", "", -1, "/cdn/images/arbitrary%20string", ""},
        {"/", "", "", -1, "/", ""},
    };
    for (const auto& c : cases) {
        const Uri uri = Uri::Builder(c.text).ToUri();
        EXPECT_EQ(uri.ToString(), c.text);
        EXPECT_EQ(uri.GetScheme(), c.scheme) << c.text;
        EXPECT_EQ(uri.GetHost(), c.host) << c.text;
        EXPECT_EQ(uri.GetPort(), c.port) << c.text;
        EXPECT_EQ(uri.GetPath(), c.path) << c.text;
        EXPECT_EQ(uri.GetQuery(), c.query) << c.text;
    }
    // Passing true decodes the escapes, so this text is for reading: with its bare space it is no
    // longer the URI that was parsed.
    EXPECT_EQ(Uri::Builder("/cdn/images/arbitrary%20string").ToUri().ToString(true), "/cdn/images/arbitrary string");
    EXPECT_TRUE(Uri().IsEmpty());
}

TEST(Uri, BuilderRefusesBadText) {
    // Among the refused: relative paths, a host that is missing, a port that is empty, not a
    // number or above 65535, a scheme that starts with a digit, cut or non-hex escapes, and
    // characters that must be escaped, such as raw UTF-8 bytes.
    for (const char* bad : {"",
                            "not a uri",
                            "cdn/certificates",
                            "//host/path",
                            "http://",
                            "http:///path",
                            "http://host:port/",
                            "http://host:70000/",
                            "http://host:/",
                            "1http://host/",
                            "/path/%zz",
                            "/path/%2",
                            "/quote\"d",
                            "/brace{}",
                            "/pipe|",
                            "/back\\slash",
                            "/tab\there",
                            "/new\nline",
                            "/caf\xc3\xa9",
                            "http://[::1/",
                            "/a[0]",
                            "urn:",
                            "http://[zz]/"}) {
        EXPECT_THROW(Uri::Builder{bad}, std::invalid_argument) << bad;
    }
}

}  // namespace
