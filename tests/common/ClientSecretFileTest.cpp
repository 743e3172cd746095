#include "tests/common/ClientSecretFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace pnc::test {
namespace {

// Fixtures that hold a secret do not always go in the reverse order of their
// making (a fixture replaced by a new one goes after the new one came).
TEST(ClientSecretFile, TheLastToGoTakesTheSecretAlongWhicheverCameFirst) {
    const std::string outer = ClientSecretFile::Path();
    auto first = std::make_unique<ClientSecretFile>();
    const std::string secret = ClientSecretFile::Path();
    ASSERT_NE(secret, outer);
    auto second = std::make_unique<ClientSecretFile>();
    EXPECT_EQ(ClientSecretFile::Path(), secret) << "one secret for the servers and clients of one test";

    first.reset();
    EXPECT_EQ(ClientSecretFile::Path(), secret);
    EXPECT_TRUE(std::filesystem::exists(secret)) << "kept while one lives";

    second.reset();
    EXPECT_EQ(ClientSecretFile::Path(), outer);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(secret).parent_path()));

    const ClientSecretFile next;
    EXPECT_NE(ClientSecretFile::Path(), secret) << "a new one, in a folder of its own";
}

}  // namespace
}  // namespace pnc::test
