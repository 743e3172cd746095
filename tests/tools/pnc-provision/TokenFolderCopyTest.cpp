// The tools read a token through a private copy of its folder, taken while
// another process may be writing it: what SoftHSM2 leaves for a moment while
// it writes an object or the token's record is no part of the copy, and no
// file of the original is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/common/FolderSnapshot.h"
#include "tests/common/ReadFile.h"
#include "tests/tools/pnc-provision/PrivateTemporaryFolder.h"
#include "tests/tools/pnc-provision/ProvisionedToken.h"
#include "tools/pnc-provision/FreshToken.h"
#include "tools/pnc-provision/Provisioner.h"

namespace pnc::provisioning {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(TokenFolderCopy, TakesWholeObjectsAndTheRecordsCopyAndWritesNothingOfTheOriginal) {
    FreshToken token;
    token.SeedVehicle(0);
    const fs::path folder = test::TokenFolder(token.ProvisioningDirectory());
    ASSERT_FALSE(folder.empty());
    std::string object;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == ".object" && entry.path().filename() != "token.object") {
            object = test::ReadFile(entry.path());
        }
    }
    ASSERT_GT(object.size(), 16u);
    // SoftHSM2 makes an object file with its generation number alone, empties
    // one before it writes it anew, may be caught halfway through a write, and
    // empties the token's record at a login.
    Write(folder / "0a000000-0000-0000-0000-000000000001.object", std::string("\0\0\0\0\0\0\0\1", 8));
    Write(folder / "0a000000-0000-0000-0000-000000000002.object", "");
    Write(folder / "0a000000-0000-0000-0000-000000000003.object", object.substr(0, object.size() / 2));
    Write(folder / "token.object", "");
    const test::FolderSnapshot before(token.ProvisioningDirectory());
    const test::PrivateTemporaryFolder temporary;

    std::ostringstream listing;
    Provisioner(token.ProvisioningDirectory()).List(listing);
    EXPECT_EQ(listing.str(),
              "1_10 private-key sensitive=yes extractable=no\n"
              "1_11 certificate\n1_12 certificate\n1_13 certificate\n1_14 certificate\n1_15 certificate\n"
              "5_70 certificate\n"
              "5_80 private-key sensitive=yes extractable=no\n");
    EXPECT_EQ(before.ChangedIn(test::FolderSnapshot(token.ProvisioningDirectory())), "")
        << "no file of the original written, made or removed";
    EXPECT_EQ(temporary.Copies().size(), 0u) << "the copy goes once read";
}

}  // namespace
}  // namespace pnc::provisioning
