/*
 * Runs the pnc-provision tool through the shell against scratch folders and judges it by its exit
 * status, its printed lines and the files and token objects it leaves. A typical test provisions a
 * folder, changes one thing in it or in the arguments, runs the tool again and compares. Results
 * are cross-checked by other readers: pkcs11-tool lists the token, openssl verifies chains and
 * signatures, and a session opened in the test process signs or fetches objects. That session
 * finds its token through the environment variable SOFTHSM2_CONF, which has to be set before the
 * session is opened. The words "created", "kept" and "replaced" in the output tell what a run did,
 * so many checks count them.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <botan/pubkey.h>
#include <botan/system_rng.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/pkcs11/ObjectFinder.h"
#include "platform/pkcs11/PKCS11_Certificate_Store.h"
#include "platform/pkcs11/PKCS11_ECDSA_PrivateKey.h"
#include "platform/pkcs11/SoftHsmTokenLock.h"
#include "tests/common/ReadFile.h"
#include "tests/common/ShellCommand.h"
#include "tests/tools/pnc-provision/ProvisionCommand.h"
#include "tools/pnc-provision/TokenSession.h"
#include "tools/pnc-provision/TokenWriter.h"

namespace {

using pnc::test::CountOccurrences;
using pnc::test::kProvisionTool;
using pnc::test::ReadFile;
using pnc::test::RunCommand;
using RunResult = pnc::test::ShellResult;

// The token key under the label signs the message (ECDSA, SHA-256, DER).
std::vector<std::uint8_t> SignWithTokenKey(const std::string& dir, const std::string& pin, const std::string& label,
                                           const std::string& message) {
    ::setenv("SOFTHSM2_CONF", (dir + "/softhsm2.conf").c_str(), 1);
    // SoftHSM takes the path of its configuration from SOFTHSM2_CONF when the library is
    // initialised, so the variable has to be set before this line.
    pnc::provisioning::TokenSession session("pnc", Botan::secure_vector<uint8_t>(pin.begin(), pin.end()));
    std::vector<CK_OBJECT_HANDLE> handles;
    {
        Botan::PKCS11::AttributeContainer search(Botan::PKCS11::ObjectClass::PrivateKey);
        search.add_label(label);
        // Two handles are enough to tell a unique match from a duplicate: 0 or 2 results lead to
        // the empty return below, and just 1 goes on to sign.
        handles = Botan::PKCS11::ObjectFinder(session.Get(), search).find(2);
    }
    // An empty signature stands for "not exactly one private key has this label"; the caller has
    // to check for it before using the result.
    if (handles.size() != 1) {
        return {};
    }
    const Botan::PKCS11::PKCS11_ECDSA_PrivateKey key(session.Get(), handles[0]);
    Botan::System_RNG rng;
    // The signer hashes the message itself, so the raw text goes in. DER is chosen because
    // `openssl dgst -verify` expects an ECDSA signature as a DER sequence, not as r and s joined
    // together.
    Botan::PK_Signer signer(key, rng, "EMSA1(SHA-256)", Botan::DER_SEQUENCE);
    return signer.sign_message(reinterpret_cast<const std::uint8_t*>(message.data()), message.size(), rng);
}

// Gives each test a scratch directory of its own. The token folder inside it is only a name at
// first, so a test can also check that a refused run has not created it.
class ProvisionToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X in place, so the path has to be a writable string and is
        // read back only after the call.
        std::string path = (std::filesystem::temp_directory_path() / "pnc-provision-XXXXXX").string();
        ASSERT_NE(::mkdtemp(path.data()), nullptr);
        // Assigned only once the directory exists: if mkdtemp fails, `root` stays empty and
        // TearDown is not pointed at the unexpanded template name.
        root = path;
        dir = root + "/token";
    }
    // Runs after a failed assertion too, so tests may leave early through ASSERT without cleaning
    // up themselves.
    void TearDown() override { std::filesystem::remove_all(root); }

    // The single quotes keep spaces in the path together for the shell; a path that itself holds a
    // single quote would break the command.
    RunResult Provision(const std::string& target) { return RunCommand(kProvisionTool + " '" + target + "'"); }
    // An independent reader's listing of every object of the token in `dir`, logged in with its PIN.
    RunResult Pkcs11ToolListing() {
        // The variable is set for this one command only, not for the test process. The login is
        // needed because private objects stay hidden from a session without one. The PIN is read
        // from its file at each call, so the listing follows whatever PIN the folder holds at that
        // moment.
        return RunCommand("SOFTHSM2_CONF='" + dir + "/softhsm2.conf' pkcs11-tool --module "
                          "/usr/lib/softhsm/libsofthsm2.so --token-label pnc --list-objects --login --pin " +
                          ReadFile(dir + "/pin"));
    }

    // The names of the entries of a folder.
    static std::set<std::string> Entries(const std::string& folder) {
        // A set makes two snapshots comparable with ==, as the order in which a directory is
        // iterated is unspecified. Only the top level is seen: a change deeper inside a subfolder
        // does not show.
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    // The scratch directory; it also takes the PEM files, messages and copies that tests make
    // beside the token folder.
    std::string root;
    // The token folder handed to the tool. SetUp does not create it.
    std::string dir;
};

// The first run has to make everything and the second nothing: PIN, secret and certificate are
// read after the first run and compared byte for byte after the second.
TEST_F(ProvisionToolTest, MakesATokenWithTheTrustAnchorAndChangesNothingWhenRunAgain) {
    const RunResult first = Provision(dir);
    ASSERT_EQ(first.exit_code, 0) << first.output;
    EXPECT_NE(first.output.find("created " + dir + "/softhsm2.conf"), std::string::npos) << first.output;
    EXPECT_NE(first.output.find("created token \"pnc\""), std::string::npos) << first.output;
    // The text is a common prefix: it matches 1_10 to 1_15, the one private key and the five
    // certificates, hence 6.
    EXPECT_EQ(CountOccurrences(first.output, "created trust anchor object 1_1"), 6u) << first.output;

    struct stat info {};
    ASSERT_EQ(::stat((dir + "/pin").c_str(), &info), 0);
    // st_mode also carries the file type, so a regular file with mode 0600 reads 0100600; the mask
    // leaves the permission bits to compare.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string pin = ReadFile(dir + "/pin");
    EXPECT_EQ(pin.size(), 8u);
    // Together with the size of 8 this also rules out a trailing newline, which would count as a
    // ninth character that is no digit.
    EXPECT_EQ(pin.find_first_not_of("0123456789"), std::string::npos);
    ASSERT_EQ(::stat((dir + "/rest-secret").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string secret = ReadFile(dir + "/rest-secret");
    // 64 lowercase hex digits encode 32 bytes.
    EXPECT_EQ(secret.size(), 64u);
    EXPECT_EQ(secret.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(first.output.find("PNC_REST_SECRET_FILE=" + dir + "/rest-secret"), std::string::npos) << first.output;
    for (const char* file : {"v2g-root-ca.der", "cpo-sub-ca-2.der", "cps-leaf.der", "contract.der",
                             "contract.key.pem", "ecu-base.key.pem", "vehicle.der", "oem-root-ca-2.der",
                             "container-signer.der", "container-signer.key.pem"}) {
        EXPECT_TRUE(std::filesystem::exists(dir + "/pki/" + file)) << file;
    }
    ASSERT_EQ(::stat((dir + "/pki/ecu-base.key.pem").c_str(), &info), 0);
    // Only the bits of group and others are tested, so 0600 and 0400 would both pass.
    EXPECT_EQ(info.st_mode & 0077, 0u) << "private keys are readable by the owner only";

    const std::string certificate_before = ReadFile(dir + "/pki/ecu-base.der");
    const RunResult second = Provision(dir);
    ASSERT_EQ(second.exit_code, 0) << second.output;
    // Counts the bare word, so one object, file or token made anew by the second run is enough to
    // fail, whatever its kind.
    EXPECT_EQ(CountOccurrences(second.output, "created"), 0u) << second.output;
    EXPECT_EQ(ReadFile(dir + "/pin"), pin);
    EXPECT_EQ(ReadFile(dir + "/rest-secret"), secret);
    EXPECT_EQ(ReadFile(dir + "/pki/ecu-base.der"), certificate_before);

    // An independent reader sees the trust anchor: five certificates and the ECU key.
    const RunResult listing = Pkcs11ToolListing();
    ASSERT_EQ(listing.exit_code, 0) << listing.output;
    EXPECT_EQ(CountOccurrences(listing.output, "Certificate Object"), 5u) << listing.output;
    EXPECT_EQ(CountOccurrences(listing.output, "Private Key Object; EC"), 1u) << listing.output;
    EXPECT_NE(listing.output.find("subject:    DN: CN=ECU Base"), std::string::npos) << listing.output;
}

// scripts/run names its folder relative to the repository; tools that read
// the token run from other folders.
TEST_F(ProvisionToolTest, AFolderNamedRelativeToTheWorkingFolderServesFromAnyOther) {
    // The `cd` takes effect in the command's own shell only; the test process stays where it was,
    // and that is what makes the listing below a read from another folder.
    const RunResult made = RunCommand("cd '" + root + "' && " + kProvisionTool + " ./token");
    ASSERT_EQ(made.exit_code, 0) << made.output;
    // If the tests themselves ran in `root`, a relative path in softhsm2.conf would resolve by
    // luck and the check would prove nothing.
    ASSERT_NE(std::filesystem::current_path(), std::filesystem::path(root));
    const RunResult listing = Pkcs11ToolListing();
    EXPECT_EQ(listing.exit_code, 0) << listing.output;
    EXPECT_EQ(CountOccurrences(listing.output, "Certificate Object"), 5u) << listing.output;
}

// Takes one certificate out of a complete token and expects the next run to put back that object
// alone.
TEST_F(ProvisionToolTest, AMissingTrustAnchorObjectIsInstalledAgain) {
    ASSERT_EQ(Provision(dir).exit_code, 0);
    const std::string pin = ReadFile(dir + "/pin");
    {
        ::setenv("SOFTHSM2_CONF", (dir + "/softhsm2.conf").c_str(), 1);
        // The session lives in a block of its own, so it is closed again before the tool opens the
        // same token.
        pnc::provisioning::TokenSession session("pnc", Botan::secure_vector<uint8_t>(pin.begin(), pin.end()));
        // The count of 1 shows that the object was there and had no duplicate; with 0 removed, the
        // run below would have nothing to restore.
        ASSERT_EQ(pnc::provisioning::TokenWriter(session.Get()).Remove("1_15", Botan::PKCS11::ObjectClass::Certificate),
                  1u);
    }
    const RunResult again = Provision(dir);
    ASSERT_EQ(again.exit_code, 0) << again.output;
    EXPECT_NE(again.output.find("created trust anchor object 1_15"), std::string::npos) << again.output;
    // The word appears once, for 1_15: the other five trust anchor objects were not made again.
    EXPECT_EQ(CountOccurrences(again.output, "created"), 1u) << again.output;
}

TEST_F(ProvisionToolTest, AFolderWithoutTheContainerSignerGetsJustThatRoleUnderItsOemSubCa1) {
    ASSERT_EQ(Provision(dir).exit_code, 0);
    const std::string pki = dir + "/pki";
    ASSERT_TRUE(std::filesystem::remove(pki + "/container-signer.der"));
    ASSERT_TRUE(std::filesystem::remove(pki + "/container-signer.key.pem"));
    // The token's own files change at every login; its objects are reported as kept.
    std::map<std::string, std::string> before;
    // The snapshot is taken after the two signer files are removed, so it holds just the files
    // that have to survive the next run unchanged.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
        // Skips files two levels below `tokens`, where a token keeps its own: for tokens/X/file
        // the grandparent is `tokens`. The lock file tokens/pnc.lock has `dir` as its grandparent
        // and is therefore still compared.
        if (entry.is_regular_file() && entry.path().parent_path().parent_path() != dir + "/tokens") {
            before[entry.path().string()] = ReadFile(entry.path().string());
        }
    }

    const RunResult again = Provision(dir);
    ASSERT_EQ(again.exit_code, 0) << again.output;
    EXPECT_NE(again.output.find("created " + pki + "/container-signer.der and .key.pem (a role this folder lacked)"),
              std::string::npos)
        << again.output;
    EXPECT_EQ(CountOccurrences(again.output, "created"), 1u) << again.output;
    for (const auto& [path, content] : before) {
        EXPECT_EQ(ReadFile(path), content) << path << " stays as it was";
    }
    struct stat info {};
    ASSERT_EQ(::stat((pki + "/container-signer.key.pem").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u);

    // OpenSSL finds the new signer issued by the stored OEM Sub-CA 1, under OEM root 1.
    std::string pems;
    for (const char* role : {"oem-root-ca", "oem-sub-ca-1", "container-signer"}) {
        // Each piece ends in "&&", so the verify command appended later runs only if the three
        // conversions succeeded, and a failed one shows up in the exit code.
        pems += "openssl x509 -inform DER -in '" + pki + "/" + role + ".der' -out '" + root + "/" + role + ".pem' && ";
    }
    // Only the root is given as a trust anchor. The Sub-CA goes in as untrusted, so openssl uses
    // it to build the chain but still checks its signature up to the root.
    const RunResult verified = RunCommand(pems + "openssl verify -CAfile '" + root + "/oem-root-ca.pem' -untrusted '" +
                                          root + "/oem-sub-ca-1.pem' '" + root + "/container-signer.pem'");
    EXPECT_EQ(verified.exit_code, 0) << verified.output;
    EXPECT_NE(verified.output.find(": OK"), std::string::npos) << verified.output;
}

// Covers three things in turn: the objects that a set of seed items produces, a repeat with the
// same items that keeps them, and the refusal of items the tool does not know.
TEST_F(ProvisionToolTest, SeedsTestCredentialsOnceAndRefusesUnknownItems) {
    const std::string seeds = " --seed vehicle --seed contract:2 --seed v2g-root:1 --seed pe-root:2";
    const RunResult first = RunCommand(kProvisionTool + " '" + dir + "'" + seeds);
    ASSERT_EQ(first.exit_code, 0) << first.output;
    // Eight objects: two for the vehicle (5_70 and 5_80), four for a contract and one for each of
    // the two roots.
    EXPECT_EQ(CountOccurrences(first.output, "created seed object 5_"), 8u) << first.output;

    // pkcs11-tool prints a label as its octets up to the first zero octet: 5_70 is 05 46 00 00 00.
    const RunResult listing = Pkcs11ToolListing();
    ASSERT_EQ(listing.exit_code, 0) << listing.output;
    const std::pair<const char*, int> seeded[] = {{"5_70", 70}, {"5_80", 80}, {"5_32", 32}, {"5_42", 42},
                                                  {"5_52", 52}, {"5_62", 62}, {"5_21", 21}, {"5_12", 12}};
    for (const auto& [label, id] : seeded) {
        // The number after the underscore is one octet in the label: 70 is 0x46, printed as F, and
        // 80 is 0x50, printed as P. The newline in the pattern ends the match right after that
        // octet.
        EXPECT_EQ(CountOccurrences(listing.output, std::string("  label:      \x05") + static_cast<char>(id) + "\n"), 1u)
            << label;
    }
    for (int key_id = 10; key_id <= 15; ++key_id) {
        // For 1_10 the second octet is 10, itself a newline, so that pattern ends in two newlines.
        EXPECT_EQ(CountOccurrences(listing.output, std::string("  label:      \x01") + static_cast<char>(key_id) + "\n"),
                  1u)
            << "trust anchor 1_" << key_id;
    }
    // 6 trust anchor objects and 8 seeded ones make 14; one more labelled object of any kind would
    // fail here.
    EXPECT_EQ(CountOccurrences(listing.output, "  label:      "), 14u) << listing.output;

    const RunResult second = RunCommand(kProvisionTool + " '" + dir + "'" + seeds);
    ASSERT_EQ(second.exit_code, 0) << second.output;
    EXPECT_EQ(CountOccurrences(second.output, "created"), 0u) << second.output;
    EXPECT_EQ(CountOccurrences(second.output, "kept seed object 5_"), 8u) << second.output;

    const std::string fresh = root + "/other";
    // Three items carry a number that is refused, "vehicle" takes no number, "root" is no known
    // name, and the last one is empty.
    for (const char* item : {"contract:10", "v2g-root:0", "pe-root:6", "vehicle:1", "root:1", ""}) {
        SCOPED_TRACE(item);
        // A valid item comes first, so the tool has to check the whole list before acting on its
        // first entry; otherwise the folder would already exist when the bad item is reached.
        const RunResult refused = RunCommand(kProvisionTool + " '" + fresh + "' --seed vehicle --seed '" + item + "'");
        // Status 2 marks wrong arguments; failures met while working on a folder or a key file
        // give 1 in the tests below.
        EXPECT_EQ(refused.exit_code, 2) << refused.output;
        EXPECT_NE(refused.output.find("pnc-provision: unknown seed item \"" + std::string(item) + "\""),
                  std::string::npos)
            << refused.output;
        EXPECT_FALSE(std::filesystem::exists(fresh)) << "nothing is made before the arguments are checked";
    }
}

// Uses one key file on two folders: in a new one its two objects are "created", in one that
// already has a seeded vehicle they are "replaced". OpenSSL then confirms that the token holds
// this very key.
TEST_F(ProvisionToolTest, AVehicleKeyFileBecomesTheVehicleKeyWithACertificateForItAndNothingElseChanges) {
    const std::string key = root + "/oem.pem";
    ASSERT_EQ(RunCommand("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out '" + key + "'").exit_code,
              0);
    // No --seed is given here: the key file alone brings both the certificate 5_70 and the private
    // key 5_80.
    const RunResult fresh = RunCommand(kProvisionTool + " '" + root + "/fresh' --vehicle-key '" + key + "'");
    ASSERT_EQ(fresh.exit_code, 0) << fresh.output;
    EXPECT_NE(fresh.output.find("created seed object 5_70 (vehicle certificate for the key from file)"),
              std::string::npos)
        << fresh.output;
    EXPECT_NE(fresh.output.find("created seed object 5_80 (vehicle private key from file)"), std::string::npos)
        << fresh.output;

    // The contract is seeded as well, to give the later count something that the replacement must
    // leave alone.
    ASSERT_EQ(RunCommand(kProvisionTool + " '" + dir + "' --seed vehicle --seed contract:1").exit_code, 0);
    const RunResult replaced = RunCommand(kProvisionTool + " '" + dir + "' --vehicle-key '" + key + "'");
    ASSERT_EQ(replaced.exit_code, 0) << replaced.output;
    EXPECT_NE(replaced.output.find("replaced seed object 5_70 (vehicle certificate for the key from file)"),
              std::string::npos)
        << replaced.output;
    EXPECT_NE(replaced.output.find("replaced seed object 5_80 (vehicle private key from file)"), std::string::npos)
        << replaced.output;
    EXPECT_EQ(CountOccurrences(replaced.output, "created"), 0u) << replaced.output;

    const RunResult listing = Pkcs11ToolListing();
    ASSERT_EQ(listing.exit_code, 0) << listing.output;
    // 6 trust anchor objects, 2 for the vehicle and 4 for the contract make 12. An old vehicle
    // object left beside its replacement would raise the count.
    EXPECT_EQ(CountOccurrences(listing.output, "  label:      "), 12u) << "trust anchor, vehicle, contract 1";
    EXPECT_EQ(CountOccurrences(listing.output, "  label:      \x05P\n"), 1u) << "one 5_80";
    // The literal is split because F is a hex digit: in one piece, \x05F would be read as the
    // single character 0x5F. The P in the line above is no hex digit and needs no split.
    EXPECT_EQ(CountOccurrences(listing.output, "  label:      \x05" "F\n"), 1u) << "one 5_70";

    // OpenSSL checks the token's 5_80 against the file's public key.
    const std::string message = "the vehicle key from the file";
    const auto signature = SignWithTokenKey(dir, ReadFile(dir + "/pin"), "5_80", message);
    ASSERT_FALSE(signature.empty());
    // The stream is a temporary, destroyed at the end of the statement; that flushes and closes
    // the file before openssl reads it. The same holds for the signature below.
    std::ofstream(root + "/message") << message;
    std::ofstream(root + "/signature", std::ios::binary)
        .write(reinterpret_cast<const char*>(signature.data()), static_cast<std::streamsize>(signature.size()));
    // The public key comes from the file and the signature from the token, so they match only if
    // 5_80 is the key of that file.
    const RunResult verified = RunCommand("openssl pkey -in '" + key + "' -pubout -out '" + root +
                                          "/oem.pub.pem' && openssl dgst -sha256 -verify '" + root +
                                          "/oem.pub.pem' -signature '" + root + "/signature' '" + root + "/message'");
    EXPECT_EQ(verified.exit_code, 0) << verified.output;
    EXPECT_NE(verified.output.find("Verified OK"), std::string::npos) << verified.output;

    // ... and finds the file's public key in the token's 5_70, issued under OEM Sub-CA 2 of the folder's PKI.
    const std::string pin = ReadFile(dir + "/pin");
    // Relies on SOFTHSM2_CONF as SignWithTokenKey set it above for the same folder; without that
    // earlier call this session would not be directed to this token.
    pnc::provisioning::TokenSession session("pnc", Botan::secure_vector<uint8_t>(pin.begin(), pin.end()));
    const auto certificate = Botan::PKCS11::PKCS11_Certificate_Store(session.Get(), session.Get().module())
                                 .find_cert_by_label("5_70");
    ASSERT_TRUE(certificate);
    std::ofstream(root + "/vehicle.pem") << certificate->PEM_encode();
    const std::string pki = dir + "/pki/";
    // First cmp compares the certificate's public key with the one taken from the key file. Then
    // both Sub-CAs are gathered in one file, the first with > and the second with >>, so openssl
    // can pick the intermediates it needs below the root.
    const RunResult chained = RunCommand(
        "openssl x509 -in '" + root + "/vehicle.pem' -pubkey -noout | cmp - '" + root + "/oem.pub.pem' && " +
        "openssl x509 -inform DER -in '" + pki + "oem-root-ca.der' -out '" + root + "/root.pem' && " +
        "openssl x509 -inform DER -in '" + pki + "oem-sub-ca-1.der' > '" + root + "/subs.pem' && " +
        "openssl x509 -inform DER -in '" + pki + "oem-sub-ca-2.der' >> '" + root + "/subs.pem' && " +
        "openssl verify -CAfile '" + root + "/root.pem' -untrusted '" + root + "/subs.pem' '" + root + "/vehicle.pem'");
    EXPECT_EQ(chained.exit_code, 0) << chained.output;
    EXPECT_NE(chained.output.find("vehicle.pem: OK"), std::string::npos) << chained.output;
}

TEST_F(ProvisionToolTest, AVehicleKeyFileThatIsNoPlainP256KeyIsRefusedBeforeAnythingIsMade) {
    const std::string encrypted = root + "/encrypted.pem";
    const std::string p384 = root + "/p384.pem";
    ASSERT_EQ(RunCommand("openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -aes128 -pass pass:secret "
                         "-out '" + encrypted + "' && openssl genpkey -algorithm EC -pkeyopt "
                         "ec_paramgen_curve:P-384 -out '" + p384 + "'")
                  .exit_code,
              0);
    // Three ways to fail with a text for each: a key behind a passphrase, a key on another curve
    // and a file that does not exist. For the missing file only the start of the message is
    // compared.
    const std::pair<std::string, std::string> refused[] = {
        {encrypted, "pnc-provision: cannot read the vehicle key " + encrypted +
                          " as an unencrypted PKCS#8 or SEC1 (\"EC PRIVATE KEY\") PEM key"},
        {p384, "pnc-provision: the vehicle key " + p384 + " is no P-256 key"},
        {root + "/missing.pem", "pnc-provision: cannot read the vehicle key " + root + "/missing.pem"},
    };
    for (const auto& [file, text] : refused) {
        const RunResult run = RunCommand(kProvisionTool + " '" + dir + "' --vehicle-key '" + file + "'");
        EXPECT_EQ(run.exit_code, 1) << run.output;
        EXPECT_NE(run.output.find(text), std::string::npos) << run.output;
        // The three cases share one target folder, so each also depends on the previous one having
        // left nothing behind.
        EXPECT_FALSE(std::filesystem::exists(dir));
    }
}

TEST_F(ProvisionToolTest, ClearErrors) {
    const RunResult usage = RunCommand(kProvisionTool);
    EXPECT_EQ(usage.exit_code, 2);
    // Compared in full, so a further line printed before or after the message fails the test.
    EXPECT_EQ(usage.output, "pnc-provision: no token folder given\nTry 'pnc-provision --help' for the usage.\n");

    // /proc is the kernel's own file system and takes no new directories, not even from root, so
    // this fails for whichever user runs the tests.
    const RunResult unwritable = Provision("/proc/pnc-provision-test");
    EXPECT_EQ(unwritable.exit_code, 1);
    EXPECT_NE(unwritable.output.find("pnc-provision: cannot create /proc/pnc-provision-test"), std::string::npos)
        << unwritable.output;

    ASSERT_EQ(Provision(dir).exit_code, 0);
    // Opens the PIN file to group and others; the tool has to refuse such a file instead of using
    // it.
    ASSERT_EQ(::chmod((dir + "/pin").c_str(), 0644), 0);
    const RunResult exposed = Provision(dir);
    EXPECT_EQ(exposed.exit_code, 1);
    EXPECT_NE(exposed.output.find("is accessible to group or others"), std::string::npos) << exposed.output;

    // The mode is put back first, or the next run would stop at the PIN file again and not get as
    // far as the token.
    ASSERT_EQ(::chmod((dir + "/pin").c_str(), 0600), 0);
    // Removing the folder is not enough to provoke the error, as the tool would then make a new
    // token; a plain file of the same name has to take its place.
    std::filesystem::remove_all(dir + "/tokens");
    FILE* not_a_folder = std::fopen((dir + "/tokens").c_str(), "w");  // the token folder cannot be opened
    ASSERT_NE(not_a_folder, nullptr);
    std::fclose(not_a_folder);
    const RunResult no_token = Provision(dir);
    EXPECT_EQ(no_token.exit_code, 1);
    EXPECT_NE(no_token.output.find("cannot open or initialise the token \"pnc\""), std::string::npos)
        << no_token.output;
}

// `pnc-provision D` on a data folder of pnc-app would make a second token
// inside it; the folder it meant is D/token, as scripts/run names it, also
// when D ends with a slash or is to be listed.
TEST_F(ProvisionToolTest, ADataFolderOfPncAppIsRefusedNamingItsTokenFolder) {
    const std::string data = root + "/var";
    const struct {
        const char* name;
        // Fills the data folder for one layout. The ASSERT inside the second one needs a function
        // returning void, and on failure it leaves only the lambda, not the test.
        std::function<void()> make;
    } layouts[] = {
        {"a key-value store", [&] { std::ofstream(data + "/Key_Value_Port.json") << "{}"; }},
        {"a token folder", [&] { ASSERT_EQ(Provision(data + "/token").exit_code, 0); }},
    };
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.name);
        // Starts each layout from an empty folder, so the key-value store and the token folder are
        // each shown to be enough for the refusal by themselves.
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        layout.make();
        const std::set<std::string> before = Entries(data);
        for (const std::string& arguments : {"'" + data + "'", "'" + data + "/'", "--list '" + data + "'"}) {
            SCOPED_TRACE(arguments);
            const RunResult refused = RunCommand(kProvisionTool + " " + arguments);
            EXPECT_EQ(refused.exit_code, 1) << refused.output;
            // The expected text is the same for the three forms of the arguments: with a trailing
            // slash the folder is still named without it, and its token folder has no doubled
            // slash.
            EXPECT_EQ(refused.output, "pnc-provision: " + data + " is a pnc-app data folder (it holds "
                                      "Key_Value_Port.json or token/softhsm2.conf), not a token folder: its token "
                                      "folder is " + data + "/token\n");
            EXPECT_EQ(Entries(data), before) << "nothing is made in it";
        }
    }
}

// A copied folder's softhsm2.conf names the original's token folder: the
// copy is told so, whether or not a process holds that token, and how to
// give it a token of its own.
TEST_F(ProvisionToolTest, ACopyOfAFolderIsToldHowToGiveItATokenOfItsOwn) {
    ASSERT_EQ(Provision(dir).exit_code, 0);
    const std::string copy = root + "/copy";
    // The -a option keeps the file modes, so the copied PIN stays at 0600 and the refusal for an
    // exposed PIN cannot come first. The target must not exist yet, or cp would place the folder
    // inside it.
    ASSERT_EQ(RunCommand("cp -a '" + dir + "' '" + copy + "'").exit_code, 0);
    const std::string told = "pnc-provision: " + copy + " is a copy of another token folder: its softhsm2.conf names "
                             "the token folder " + dir + "/tokens, not its own " + copy + "/tokens; to give it a "
                             "token of its own, remove " + copy + "/softhsm2.conf and run pnc-provision again (the "
                             "new one names " + copy + "/tokens): that token is a copy, with the same keys and "
                             "credentials, and " + copy + "/rest-secret the same secret; a pnc-app on it beside the "
                             "original's also needs a PNC_ETC_DIR of its own whose pnc_zorn_conf.json and "
                             "cdn_conf.json name other ports\n";
    // The same text is expected with and without a holder: a lock on the original's token must not
    // turn the message into one about a token in use.
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "the original's token held" : "no one holds the original's token");
        // Declared inside the loop, so the lock of the second pass is released when that pass
        // ends, before the copy is provisioned below.
        std::optional<pnc::platform::SoftHsmTokenLock> hold;
        if (held) {
            ASSERT_TRUE(hold.emplace(dir + "/tokens").Held());
        }
        const RunResult refused = Provision(copy);
        EXPECT_EQ(refused.exit_code, 1) << refused.output;
        EXPECT_EQ(refused.output, told) << "the refusal comes first, with no line that the folder is kept";
    }

    // Follows the advice in the message: only the configuration goes, while the copied PIN, token
    // and keys stay and have to be taken up again.
    std::filesystem::remove(copy + "/softhsm2.conf");
    const RunResult own = Provision(copy);
    ASSERT_EQ(own.exit_code, 0) << own.output;
    EXPECT_NE(own.output.find("created " + copy + "/softhsm2.conf"), std::string::npos) << own.output;
    EXPECT_NE(own.output.find("kept token \"pnc\""), std::string::npos) << "the copied token, opened by the copied PIN";
    EXPECT_NE(ReadFile(copy + "/softhsm2.conf").find("directories.tokendir = " + copy + "/tokens\n"),
              std::string::npos);
}

// The listing names the objects as the process does: pkcs11-tool shows the
// binary labels blank, so it can only confirm how many there are.
TEST_F(ProvisionToolTest, ListShowsTheObjectsInTheSystemsLabelForm) {
    ASSERT_EQ(RunCommand(kProvisionTool + " '" + dir + "' --seed vehicle").exit_code, 0);
    const RunResult listed = RunCommand(kProvisionTool + " --list '" + dir + "'");
    EXPECT_EQ(listed.exit_code, 0) << listed.output;
    // An exact comparison: it fixes the order of the lines and shows that the private keys are
    // reported as sensitive and not extractable.
    EXPECT_EQ(listed.output,
              "1_10 private-key sensitive=yes extractable=no\n"
              "1_11 certificate\n1_12 certificate\n1_13 certificate\n1_14 certificate\n1_15 certificate\n"
              "5_70 certificate\n"
              "5_80 private-key sensitive=yes extractable=no\n");
    const RunResult independent = Pkcs11ToolListing();
    // 5 trust anchor certificates and 5_70 make 6; the two private keys are 1_10 and 5_80.
    EXPECT_EQ(CountOccurrences(independent.output, "Certificate Object"), 6u) << independent.output;
    EXPECT_EQ(CountOccurrences(independent.output, "Private Key Object"), 2u) << independent.output;

    const std::string empty = root + "/empty";
    std::filesystem::create_directory(empty);
    const RunResult notAFolder = RunCommand(kProvisionTool + " --list '" + empty + "'");
    EXPECT_EQ(notAFolder.exit_code, 1);
    EXPECT_NE(notAFolder.output.find("pnc-provision: " + empty + " is no token folder: it has no softhsm2.conf"),
              std::string::npos)
        << notAFolder.output;
}

// A wrong PIN names both ways out, and each works: the PIN put back opens the
// token as it was; the token folder removed gives a new token for the PIN,
// without the old one's credentials.
TEST_F(ProvisionToolTest, APinThatDoesNotOpenTheKeptTokenIsNamedAndALostPinIsNotReplaced) {
    ASSERT_EQ(RunCommand(kProvisionTool + " '" + dir + "' --seed vehicle").exit_code, 0);
    const std::string pin = ReadFile(dir + "/pin");
    std::string wrong = pin;
    // Changes the first digit so that the result differs for whatever PIN was drawn yet keeps its
    // form of 8 digits: a leading 1 becomes 2, and anything else becomes 1.
    wrong[0] = wrong[0] == '1' ? '2' : '1';
    // Leaves the wrong PIN in the file, which the callers build on. Truncating an existing file
    // keeps its mode of 0600, so the run is refused for the PIN and not for its permissions.
    const auto mismatch = [&] {
        std::ofstream(dir + "/pin", std::ios::trunc) << wrong;
        const RunResult refused = Provision(dir);
        EXPECT_EQ(refused.exit_code, 1);
        EXPECT_NE(refused.output.find("pnc-provision: the PIN in " + dir + "/pin does not open the token in " + dir +
                                      "/tokens: put the token's PIN back into " + dir + "/pin, or remove " + dir +
                                      "/tokens to make a new token with this PIN (the credentials of the old one "
                                      "are lost)\n"),
                  std::string::npos)
            << refused.output;
        for (const std::string& kept : {std::string("kept token \"pnc\""), "kept " + dir + "/pki"}) {
            EXPECT_EQ(refused.output.find(kept), std::string::npos)
                << "the token refuses the PIN before anything says the token or its PKI is kept: " << refused.output;
        }
    };
    // Gives the position of 5_70 in the listing, or npos if it is absent. A listing that failed
    // would give npos too, so the absence below counts only because the run before it succeeded.
    const auto vehicle = [&] { return RunCommand(kProvisionTool + " --list '" + dir + "'").output.find("5_70 "); };
    mismatch();
    std::ofstream(dir + "/pin", std::ios::trunc) << pin;
    ASSERT_EQ(Provision(dir).exit_code, 0);
    EXPECT_NE(vehicle(), std::string::npos) << "the PIN put back opens the token as it was";
    // Done a second time to put the wrong PIN back, as the other way out needs a PIN file that
    // does not fit the old token.
    mismatch();
    std::filesystem::remove_all(dir + "/tokens");
    const RunResult renewed = Provision(dir);
    ASSERT_EQ(renewed.exit_code, 0) << renewed.output;
    EXPECT_NE(renewed.output.find("created token \"pnc\""), std::string::npos) << renewed.output;
    // The new token was made for the PIN found in the file; the tool did not draw another one.
    EXPECT_EQ(ReadFile(dir + "/pin"), wrong);
    EXPECT_EQ(vehicle(), std::string::npos) << "the new token holds none of the old one's credentials";

    std::filesystem::remove(dir + "/pin");
    const RunResult lost = Provision(dir);
    EXPECT_EQ(lost.exit_code, 1);
    EXPECT_NE(lost.output.find(dir + "/pin is missing, but the token in " + dir + "/tokens is there"),
              std::string::npos)
        << lost.output;
    // A new PIN could not open the existing token, so the tool has to stop without leaving one
    // that looks valid.
    EXPECT_FALSE(std::filesystem::exists(dir + "/pin")) << "no PIN that does not open the token is written";
}

// The lock file that a run or the process leaves in the folder of the tokens
// is no token: without a token folder, a lost PIN is made anew with the token.
TEST_F(ProvisionToolTest, ALostPinBesideNothingButTheTokenLockIsMadeAnew) {
    ASSERT_EQ(Provision(dir).exit_code, 0);
    // Tokens are subfolders here and the lock is a plain file, so removing just the directories
    // leaves the lock behind.
    for (const auto& entry : std::filesystem::directory_iterator(dir + "/tokens")) {
        if (entry.is_directory()) {
            std::filesystem::remove_all(entry.path());
        }
    }
    // Guards the setup: without the lock file this would only test an empty folder.
    ASSERT_TRUE(std::filesystem::exists(dir + "/tokens/pnc.lock"));
    std::filesystem::remove(dir + "/pin");
    const RunResult again = Provision(dir);
    EXPECT_EQ(again.exit_code, 0) << again.output;
    EXPECT_NE(again.output.find("created token \"pnc\""), std::string::npos) << again.output;
}

// The SO PIN is kept only from the token's initialisation until its user PIN
// is set: a token without a user PIN that nothing kept can set is named, with
// the way out, and the folder is left as it is.
TEST_F(ProvisionToolTest, ATokenWithoutAUserPinAndNoKeptSoPinIsRefusedNamingTheWayOut) {
    bool initialised = false;
    std::error_code ignored;  // no tokens folder yet: nothing initialised
    // Searches for the moment just after initialisation: the tool is stopped after its 1st write,
    // then its 2nd and so on, from an empty folder each time, until a token folder appears. The
    // first such cut comes before the user PIN is set. The bound of 20 ends the search if no cut
    // produces a token.
    for (int write = 1; write < 20 && !initialised; ++write) {
        std::filesystem::remove_all(dir);
        const RunResult cut =
            RunCommand("PNC_TEST_EXIT_AFTER_WRITE=" + std::to_string(write) + " " + kProvisionTool + " '" + dir + "'");
        // A run that got to its end would not return this status, so the loop cannot mistake a
        // finished token for an interrupted one.
        ASSERT_EQ(cut.exit_code, pnc::test::kCutStatus) << cut.output;
        initialised = false;
        for (const auto& entry : std::filesystem::directory_iterator(dir + "/tokens", ignored)) {
            // A subfolder counts as a token; the lock file, being no directory, does not end the
            // search.
            initialised = initialised || entry.is_directory();
        }
    }
    ASSERT_TRUE(initialised);
    struct stat info {};
    ASSERT_EQ(::stat((dir + "/so-pin").c_str(), &info), 0) << "kept until the user PIN is set";
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // Removes the one thing with which the next run could still set the user PIN; with it in place
    // the interrupted setup could go on.
    std::filesystem::remove(dir + "/so-pin");

    const RunResult refused = Provision(dir);
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.output.find("pnc-provision: cannot open or initialise the token \"pnc\": it has no user PIN, "
                                  "and no SO PIN is kept to set one (" + dir + "/so-pin); remove " + dir +
                                  "/tokens to make a new token"),
              std::string::npos)
        << refused.output;
    // The PKI has to come after the token has been opened, so a refusal at the token leaves no new
    // keys or certificates in the folder.
    EXPECT_FALSE(std::filesystem::exists(dir + "/pki")) << "nothing more is made";
}

}  // namespace
