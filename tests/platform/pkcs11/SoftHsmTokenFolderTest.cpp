// What a power loss leaves in a SoftHSM2 token folder, mended before the
// module is loaded, on a real token made fresh by pnc-provision's code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/log/CaptureSink.h"
#include "platform/pkcs11/PKCS11_ReturnError.h"
#include "platform/pkcs11/SoftHsmTokenLock.h"
#include "platform/pkcs11/SoftHsmTokenStore.h"
#include "platform/settings/Settings.h"
#include "tools/pnc-provision/FreshToken.h"
#include "tools/pnc-provision/TokenSession.h"

namespace pnc::platform {
namespace {

using Botan::PKCS11::ObjectClass;

// Each test works on its own freshly made token. SetUp finds the token's folder and keeps the
// bytes of its record in whole; the tests then damage the record or its copy, call Mend and
// compare the files and the captured log with what they expect.
class SoftHsmTokenFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The token's folder is found by looking because its name is not known beforehand; with
        // several folders the last one visited would win.
        for (const auto& entry : std::filesystem::directory_iterator(token.ProvisioningDirectory() + "/tokens")) {
            if (entry.is_directory()) {
                folder = entry.path().string();
            }
        }
        record = folder + "/token.object";
        copy = folder + "/token.object.copy";
        whole = Read(record);
    }

    static std::string Read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void Write(const std::string& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    }
    // The result of LockAndMend is dropped at once, so nothing it holds outlasts the call and a
    // test can mend again or open the token.
    static void Mend(const std::string& module = Settings::Pkcs11Module()) { SoftHsmTokenStore::LockAndMend(module); }
    // The token is found by its label and opens with its PIN; its objects are there.
    bool Opens() const {
        try {
            return token.Contains("1_10", ObjectClass::PrivateKey) && token.Contains("1_15", ObjectClass::Certificate);
        } catch (const std::exception&) {
            // A throw counts as not opening, so the calling test can report the case by name and
            // go on.
            return false;
        }
    }
    std::string Restored(const std::string& state) const {
        return "SoftHSM2 token folder " + folder + ": the token's record token.object was " + state +
               "; restored from token.object.copy";
    }

    provisioning::FreshToken token;
    // Declared after token and so constructed after it: what provisioning logs comes before the
    // capture and does not disturb the counts.
    ara::log::CaptureSink log;
    std::string folder;
    std::string record;
    std::string copy;
    std::string whole;
};

TEST_F(SoftHsmTokenFolderTest, ProvisioningLeavesACopyOfTheRecord) {
    ASSERT_FALSE(whole.empty());
    EXPECT_EQ(Read(copy), whole);
}

TEST_F(SoftHsmTokenFolderTest, ARecordThatIsNoWholeRecordIsRestoredFromItsCopy) {
    // The attributes follow in the order of their types; the user PIN is the last.
    const auto user_pin = whole.find(std::string("\0\0\0\0\x80\0SM", 8));
    // The length 8 is needed because the text starts with NUL bytes: without it the search text
    // would be empty and be found at position 0.
    const auto so_pin = whole.find(std::string("\0\0\0\0\x80\0SL", 8));
    ASSERT_NE(user_pin, std::string::npos);
    ASSERT_NE(so_pin, std::string::npos);
    // A cut 9 bytes before the end falls inside the last attribute. The last case swaps a single
    // byte, the 16th from the start of the user PIN attribute, and keeps the length, so the size
    // of the file alone cannot give it away.
    const struct {
        const char* name;
        std::string bytes;
        const char* state;
    } cases[] = {
        {"empty", "", "empty"},
        {"cut in the generation number", whole.substr(0, 5), "incomplete"},
        {"cut in the user PIN", whole.substr(0, whole.size() - 9), "incomplete"},
        {"cut before the user PIN", whole.substr(0, user_pin), "incomplete"},
        {"cut before the SO PIN", whole.substr(0, so_pin), "incomplete"},
        {"with bytes after its end", whole + "\x01", "incomplete"},
        {"of an unknown attribute kind", whole.substr(0, user_pin + 15) + "\x09" + whole.substr(user_pin + 16),
         "incomplete"},
    };
    for (const auto& each : cases) {
        // The copy needs no reset between cases, because each mend must leave it equal to whole.
        Write(record, each.bytes);
        log.Clear();
        Mend();
        EXPECT_EQ(Read(record), whole) << each.name;
        EXPECT_EQ(Read(copy), whole) << each.name;
        EXPECT_EQ(log.Count(Restored(each.state)), 1u) << each.name;
        // The restoring is the only thing logged.
        EXPECT_EQ(log.Lines().size(), 1u) << each.name;
        EXPECT_TRUE(Opens()) << each.name;
    }
}

TEST_F(SoftHsmTokenFolderTest, ANewerWholeRecordIsKeptAndBecomesTheCopy) {
    // A refused login sets a flag in the record.
    const std::string wrong = "00000000";
    EXPECT_THROW(provisioning::TokenSession("pnc", Botan::secure_vector<uint8_t>(wrong.begin(), wrong.end())),
                 Botan::PKCS11::PKCS11_ReturnError);
    const std::string flagged = Read(record);
    // The first eight bytes are left out of the comparison, so a changed generation number alone
    // would not satisfy it.
    ASSERT_NE(flagged.substr(8), whole.substr(8));
    // A new initialisation has a new SO PIN and no user PIN until the SO sets one.
    const auto user_pin = whole.find(std::string("\0\0\0\0\x80\0SM", 8));
    std::string initialised = whole.substr(0, user_pin);
    // Changes the last byte of the SO PIN attribute, which stands right before the user PIN.
    // Without this the bytes would be those of the case "cut before the user PIN", which is
    // restored from the copy instead of being kept.
    initialised.back() ^= 0x01;
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {{"flags changed by a refused login", flagged}, {"a new initialisation", initialised}};
    for (const auto& each : cases) {
        // The case before has made its own record the copy, so the old copy is put back first.
        Write(copy, whole);
        Write(record, each.bytes);
        log.Clear();
        Mend();
        EXPECT_EQ(Read(record), each.bytes) << each.name;
        EXPECT_EQ(Read(copy), each.bytes) << each.name;
        EXPECT_TRUE(log.Lines().empty()) << each.name;
    }
}

TEST_F(SoftHsmTokenFolderTest, EmptyObjectFilesGoWithTheirLockFiles) {
    // Counted before the empty file is added, so an equal count afterwards shows that no other
    // object went with it.
    std::size_t objects = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        objects += entry.path().extension() == ".object" ? 1 : 0;
    }
    const std::string empty = folder + "/0badc0de-0000-0000-0000-000000000000";
    Write(empty + ".object", "");
    Write(empty + ".lock", "");

    Mend();
    EXPECT_FALSE(std::filesystem::exists(empty + ".object"));
    EXPECT_FALSE(std::filesystem::exists(empty + ".lock"));
    std::size_t left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        left += entry.path().extension() == ".object" ? 1 : 0;
    }
    EXPECT_EQ(left, objects);
    // The lock file of the token's record stays, as only those that belong to removed objects go.
    EXPECT_TRUE(std::filesystem::exists(folder + "/token.lock"));
    EXPECT_EQ(log.Count("SoftHSM2 token folder " + folder +
                        ": 1 empty object file(s) removed, left by writes that did not finish"),
              1u);
    EXPECT_TRUE(Opens());
}

TEST_F(SoftHsmTokenFolderTest, NothingIsTouchedForAnotherModuleOrWithoutACopy) {
    const std::string empty = folder + "/0badc0de-0000-0000-0000-000000000000.object";
    Write(empty, "");
    Write(record, "");
    // Both the record and an object file are empty and a good copy is there, so the other module's
    // path is the only reason to do nothing.
    Mend("/usr/lib/x86_64-linux-gnu/opensc-pkcs11.so");
    EXPECT_EQ(Read(record), "");
    EXPECT_TRUE(std::filesystem::exists(empty));
    EXPECT_TRUE(log.Lines().empty());

    // Now the module is the right one but the copy is gone: the record stays empty, and the log
    // says why.
    std::filesystem::remove(copy);
    Mend();
    EXPECT_EQ(Read(record), "");
    EXPECT_EQ(log.Count("SoftHSM2 token folder " + folder +
                        ": the token's record token.object is empty and has no complete copy to restore it from"),
              1u);
}

// SoftHSM2 creates an object file and writes it afterwards, and empties the
// record at each login: while another process holds the token folder, an
// empty file may be its object being written, so nothing is mended.
TEST_F(SoftHsmTokenFolderTest, NothingIsMendedWhileAnotherHolderHasTheTokenFolder) {
    const std::string empty = folder + "/0badc0de-0000-0000-0000-000000000000.object";
    Write(empty, "");
    Write(record, "");
    {
        // A hold in this same process is enough to have LockAndMend refused.
        const SoftHsmTokenLock holder(token.ProvisioningDirectory() + "/tokens");
        ASSERT_TRUE(holder.Held());
        const auto refused = SoftHsmTokenStore::LockAndMend(Settings::Pkcs11Module());
        ASSERT_TRUE(refused.has_value());
        EXPECT_TRUE(refused->InUse());
        EXPECT_EQ(Read(record), "");
        EXPECT_TRUE(std::filesystem::exists(empty));
        EXPECT_TRUE(log.Lines().empty());
    }
    // The holder's scope has ended. The same files are now mended, which shows that the hold alone
    // had prevented it.
    Mend();
    EXPECT_EQ(Read(record), whole);
    EXPECT_FALSE(std::filesystem::exists(empty));
}

}  // namespace
}  // namespace pnc::platform
