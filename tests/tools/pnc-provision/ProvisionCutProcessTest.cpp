// pnc-provision ended by a kill: at each of its writes in turn (the test
// setting PNC_TEST_EXIT_AFTER_WRITE), and the folders that a kill left when
// the tool created its files before writing them. Run again, the tool makes
// the folder whole, one line for each thing it mended; a run after that
// changes nothing; and the real pnc-app serves from the folder: it starts,
// logs in and finds the trust anchor objects 1_10 to 1_15.
#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <botan/data_src.h>
#include <botan/pkcs8.h>
#include <botan/x509cert.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "platform/pkcs11/ObjectFinder.h"
#include "platform/pkcs11/PKCS11_Certificate_Store.h"
#include "platform/pkcs11/SoftHsmTokenRecord.h"
#include "tests/common/AppProcess.h"
#include "tests/common/ReadFile.h"
#include "tests/common/ShellCommand.h"
#include "tests/tools/pnc-provision/KilledTool.h"
#include "tests/tools/pnc-provision/ProvisionCommand.h"
#include "tests/tools/pnc-provision/ProvisionedToken.h"
#include "tools/pnc-provision/TokenSession.h"

namespace {

using namespace std::chrono_literals;
using pnc::test::CountOccurrences;
using pnc::test::ReadFile;
using pnc::test::kCutStatus;
using pnc::test::kProvisionTool;
using pnc::test::RunCommand;
using pnc::test::ShellResult;
namespace fs = std::filesystem;

// More writes than a provisioning has: a run that gets this far was not cut.
constexpr int kMostWrites = 100;
const char* const kTrustAnchorListing =
    "1_10 private-key sensitive=yes extractable=no\n"
    "1_11 certificate\n1_12 certificate\n1_13 certificate\n1_14 certificate\n1_15 certificate\n";

ShellResult Provision(const std::string& dir, int exitAfterWrite = 0) {
    const std::string setting =
        exitAfterWrite > 0 ? "PNC_TEST_EXIT_AFTER_WRITE=" + std::to_string(exitAfterWrite) + " " : "";
    return RunCommand(setting + kProvisionTool + " '" + dir + "'");
}

// Every file of the folder but the token's own, which SoftHSM2 rewrites at each login.
std::map<std::string, std::string> FolderFiles(const std::string& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().string().rfind(dir + "/tokens/", 0) != 0) {
            files[entry.path().string()] = ReadFile(entry.path());
        }
    }
    return files;
}

// Each role of the test PKI with the role that issued it (itself for a root).
const std::pair<const char*, const char*> kPkiRoles[] = {
    {"v2g-root-ca", "v2g-root-ca"},       {"cpo-sub-ca-1", "v2g-root-ca"},  {"cpo-sub-ca-2", "cpo-sub-ca-1"},
    {"cps-sub-ca-1", "v2g-root-ca"},      {"cps-sub-ca-2", "cps-sub-ca-1"}, {"cps-leaf", "cps-sub-ca-2"},
    {"mo-root-ca", "mo-root-ca"},         {"mo-sub-ca-1", "mo-root-ca"},    {"mo-sub-ca-2", "mo-sub-ca-1"},
    {"contract", "mo-sub-ca-2"},          {"oem-root-ca", "oem-root-ca"},   {"oem-root-ca-2", "oem-root-ca-2"},
    {"oem-sub-ca-1", "oem-root-ca"},      {"oem-sub-ca-2", "oem-sub-ca-1"}, {"ecu-base", "oem-sub-ca-2"},
    {"vehicle", "oem-sub-ca-2"},          {"container-signer", "oem-sub-ca-1"},
};

// The trust anchor certificates with the PKI roles they stand for.
const std::pair<const char*, const char*> kTrustAnchorCertificates[] = {
    {"1_11", "ecu-base"}, {"1_12", "oem-root-ca"}, {"1_13", "oem-root-ca-2"}, {"1_14", "oem-sub-ca-1"},
    {"1_15", "oem-sub-ca-2"},
};

// The object files of the token folders, but the token's own record, by whether they hold an object.
std::pair<std::size_t, std::size_t> ObjectFiles(const std::string& dir) {
    std::size_t whole = 0;
    std::size_t empty = 0;
    std::error_code gone;
    for (fs::recursive_directory_iterator entry(dir + "/tokens", gone), end; !gone && entry != end;
         entry.increment(gone)) {
        if (entry->path().extension() == ".object" && entry->path().filename() != "token.object") {
            ++(pnc::platform::SoftHsmTokenRecord(ReadFile(entry->path())).HoldsAttributes() ? whole : empty);
        }
    }
    return {whole, empty};
}

std::size_t TokenFolders(const std::string& dir) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir + "/tokens")) {
        count += entry.is_directory() ? 1 : 0;
    }
    return count;
}

class ProvisionCutProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string path = (fs::temp_directory_path() / "pnc-provision-cut-XXXXXX").string();
        ASSERT_NE(::mkdtemp(path.data()), nullptr);
        root = path;
    }
    void TearDown() override { fs::remove_all(root); }

    // Whole: nothing half-done is left, the token holds the trust anchor of
    // the folder's PKI, and another run changes nothing, keys and
    // certificates included.
    void ExpectWhole(const std::string& dir) {
        EXPECT_FALSE(fs::exists(dir + "/so-pin")) << "the SO PIN goes once the user PIN is set";
        for (const auto& entry : fs::recursive_directory_iterator(dir)) {
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
        }
        EXPECT_EQ(TokenFolders(dir), 1u);
        for (const char* file : {"/softhsm2.conf", "/pin", "/rest-secret"}) {
            EXPECT_GT(fs::file_size(dir + file), 0u) << file;
        }

        const auto before = FolderFiles(dir);
        const ShellResult again = Provision(dir);
        ASSERT_EQ(again.exit_code, 0) << again.output;
        EXPECT_EQ(CountOccurrences(again.output, "created "), 0u) << again.output;
        EXPECT_EQ(CountOccurrences(again.output, "mended "), 0u) << again.output;
        EXPECT_EQ(FolderFiles(dir), before) << "a run on a whole folder changes nothing";

        const ShellResult listed = RunCommand(kProvisionTool + " --list '" + dir + "'");
        EXPECT_EQ(listed.exit_code, 0) << listed.output;
        EXPECT_EQ(listed.output, kTrustAnchorListing);

        EXPECT_EQ(ObjectFiles(dir).second, 0u) << "object files that SoftHSM2 made and never wrote an object into";
        ExpectThePkiChains(dir);
        ExpectTheTrustAnchorIsThePkis(dir);

        // The PKI's chain holds as OpenSSL checks it.
        const std::string pki = dir + "/pki/";
        const ShellResult chained = RunCommand(
            "cd '" + root + "' && openssl x509 -inform DER -in '" + pki + "oem-root-ca.der' -out root.pem && " +
            "openssl x509 -inform DER -in '" + pki + "oem-sub-ca-1.der' > subs.pem && " +
            "openssl x509 -inform DER -in '" + pki + "oem-sub-ca-2.der' >> subs.pem && " +
            "openssl x509 -inform DER -in '" + pki + "ecu-base.der' -out ecu.pem && " +
            "openssl verify -CAfile root.pem -untrusted subs.pem ecu.pem");
        EXPECT_EQ(chained.exit_code, 0) << chained.output;
    }

    // Every role's certificate is signed by its issuer's key and holds the public key of its own key file.
    static void ExpectThePkiChains(const std::string& dir) {
        for (const auto& [role, issuer] : kPkiRoles) {
            SCOPED_TRACE(role);
            const std::string pki = dir + "/pki/";
            try {
                const Botan::X509_Certificate certificate(pki + role + ".der");
                const Botan::X509_Certificate issuing(pki + issuer + ".der");
                Botan::DataSource_Stream keyFile(pki + role + ".key.pem");
                const auto key = Botan::PKCS8::load_key(keyFile);
                EXPECT_TRUE(certificate.check_signature(*issuing.load_subject_public_key())) << "signed by " << issuer;
                EXPECT_TRUE(key->public_key_bits() == certificate.load_subject_public_key()->public_key_bits())
                    << "the key file holds the key of another certificate";
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }
    }

    // The token's trust anchor certificates are the PKI's, and its ECU key signs for the PKI's ECU base certificate.
    void ExpectTheTrustAnchorIsThePkis(const std::string& dir) const {
        ::setenv("SOFTHSM2_CONF", (dir + "/softhsm2.conf").c_str(), 1);
        const std::string pin = ReadFile(dir + "/pin");
        pnc::provisioning::TokenSession session("pnc", Botan::secure_vector<uint8_t>(pin.begin(), pin.end()));
        const Botan::PKCS11::PKCS11_Certificate_Store store(session.Get(), session.Get().module());
        for (const auto& [label, role] : kTrustAnchorCertificates) {
            const auto certificate = store.find_cert_by_label(label);
            ASSERT_TRUE(certificate) << label;
            const auto der = certificate->BER_encode();
            EXPECT_TRUE(std::string(der.begin(), der.end()) == ReadFile(dir + "/pki/" + role + ".der"))
                << label << " is not pki/" << role << ".der";
        }
        Botan::PKCS11::AttributeContainer search(Botan::PKCS11::ObjectClass::PrivateKey);
        search.add_label("1_10");
        const auto keys = Botan::PKCS11::ObjectFinder(session.Get(), search).find(2);
        ASSERT_EQ(keys.size(), 1u);
        const Botan::X509_Certificate ecu(dir + "/pki/ecu-base.der");
        EXPECT_TRUE(pnc::test::TokenKeySignsFor(session.Get(), keys.front(), *ecu.load_subject_public_key()))
            << "1_10 is the key of pki/ecu-base.der";
    }

    // pnc-app on the folder as scripts/run starts it: the token, its PIN and the REST secret of the folder.
    void ExpectServed(const std::string& dir) {
        pnc::test::AppFolders folders;
        ::setenv("SOFTHSM2_CONF", (dir + "/softhsm2.conf").c_str(), 1);
        ::setenv("PNC_TOKEN_PIN_FILE", (dir + "/pin").c_str(), 1);
        ::setenv("PNC_TOKEN_LABEL", "pnc", 1);
        ::setenv("PNC_REST_SECRET_FILE", (dir + "/rest-secret").c_str(), 1);
        pnc::test::AppProcess app;
        ASSERT_TRUE(app.WaitForLine("PnC Main - Main Components Manager Init and Run result: true"));
        EXPECT_EQ(app.Count(" 2RYP error Build_tee_connection: "), 0u) << "logged in";
        EXPECT_EQ(app.Count("answers every request 401"), 0u);
        EXPECT_EQ(app.Count("CheckIfElementPresentInStore_ByLabel - PrivateKey -> label = 1_10 - FOUND!"), 1u);
        for (int keyId = 11; keyId <= 15; ++keyId) {
            EXPECT_EQ(app.Count("CheckIfElementPresentInStore_ByLabel - Certificate -> label = 1_" +
                                std::to_string(keyId) + " - FOUND!"),
                      1u)
                << keyId;
        }
        EXPECT_EQ(app.StopOnSignal(SIGTERM, 2s), std::optional<int>(0)) << app.StopLines();
        ::unsetenv("PNC_TOKEN_PIN_FILE");
        ::unsetenv("PNC_TOKEN_LABEL");
    }

    std::string root;
};

TEST_F(ProvisionCutProcessTest, CutAtEveryWriteThenRunAgainTheFolderIsWholeAndServes) {
    int cuts = 0;
    int userPinPendingCuts = 0;
    for (int write = 1; write < kMostWrites; ++write) {
        SCOPED_TRACE("cut after write " + std::to_string(write));
        const std::string dir = root + "/cut-" + std::to_string(write);
        const ShellResult cut = Provision(dir, write);
        if (cut.exit_code == 0) {
            break;
        }
        ASSERT_EQ(cut.exit_code, kCutStatus) << cut.output;
        ++cuts;
        // Between the token's initialisation and its user PIN the SO PIN is all there is to set one with.
        const bool userPinPending = fs::exists(dir + "/so-pin") && fs::exists(dir + "/tokens") && TokenFolders(dir) > 0;

        const ShellResult again = Provision(dir);
        ASSERT_EQ(again.exit_code, 0) << again.output;
        if (userPinPending) {
            ++userPinPendingCuts;
            EXPECT_NE(again.output.find("mended token \"pnc\""), std::string::npos) << again.output;
        }
        ExpectWhole(dir);
        ExpectServed(dir);
        fs::remove_all(dir);
    }
    // The files, the token's steps, every PKI file and every trust anchor object.
    EXPECT_GT(cuts, 40);
    EXPECT_GT(userPinPendingCuts, 0) << "a cut between the token's initialisation and its user PIN";
}

// Ctrl-C, a closed terminal or SIGTERM before the folder is whole (here while
// the run waits for another run on the folder, which the test holds): the run
// says that the folder is unfinished and how to finish it, and ends by that
// signal; the next run finishes it.
TEST_F(ProvisionCutProcessTest, AStopBySignalSaysHowToFinishTheFolder) {
    const std::string dir = root + "/stopped";
    const std::pair<std::string, int> signals[] = {{"INT", SIGINT}, {"HUP", SIGHUP}, {"TERM", SIGTERM}};
    for (const auto& [signal, number] : signals) {
        SCOPED_TRACE(signal);
        fs::remove_all(dir);
        fs::create_directory(dir);
        // The last signal's files go first: its "waiting" line in out would
        // let the signal come before the tool (or its handler) is there.
        for (const char* file : {"/out", "/err", "/status"}) {
            fs::remove(root + file);
        }
        // bash with job control: a job in the background gets SIGINT as one in the foreground would.
        std::ofstream(root + "/stop.sh")
            << "set -m; exec 9< '" + dir + "'; flock 9; '" + kProvisionTool + "' '" + dir + "' > '" + root +
                   "/out' 2> '" + root + "/err' 9<&- &\n"
                   "until grep -q '^waiting for another pnc-provision run' '" + root + "/out' || ! kill -0 $!; do "
                   "sleep 0.01; done\nkill -" + signal + " $!; wait $!; echo $? > '" + root + "/status'\n";
        RunCommand("bash '" + root + "/stop.sh'");
        EXPECT_EQ(ReadFile(root + "/status"), std::to_string(128 + number) + "\n") << "ended by the signal";
        EXPECT_EQ(ReadFile(root + "/err"), "pnc-provision: stopped before " + dir + " was whole: run pnc-provision " +
                                               dir + " again (scripts/run does) to finish it, which also removes the "
                                               "*.tmp files of unfinished writes\n");
        ASSERT_EQ(Provision(dir).exit_code, 0);
        ExpectWhole(dir);
    }
}

// Two runs started at once on a fresh folder, as two scripts/run would: one
// makes the folder while the other waits for it and then finds it whole.
TEST_F(ProvisionCutProcessTest, TwoRunsAtOnceOnAFreshFolderLeaveItWholeEveryTime) {
    constexpr int kRounds = 10;
    const std::string dir = root + "/both";
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string run = "'" + kProvisionTool + "' '" + dir + "' > '" + root + "/";
        const ShellResult both =
            RunCommand(run + "first' 2>&1 & " + run + "second' 2>&1; second=$?; wait $!; echo $? $second");
        EXPECT_EQ(both.output, "0 0\n") << ReadFile(root + "/first") << ReadFile(root + "/second");
        EXPECT_EQ(CountOccurrences(ReadFile(root + "/first") + ReadFile(root + "/second"), "created token"), 1u);
        ExpectWhole(dir);
        fs::remove_all(dir);
    }
}

// What a kill left when the tool created a file and then wrote it, or had a
// file's new content written but not yet renamed into place, or wrote the PKI
// into its folder role by role, or was in the token's initialisation.
TEST_F(ProvisionCutProcessTest, WhatAKillLeftIsMadeWholeWithOneLineEach) {
    struct Case {
        const char* name;
        std::function<void(const std::string& dir)> leave;
        std::function<std::string(const std::string& dir)> mended;
    };
    const auto truncate = [](const std::string& file) { std::ofstream(file, std::ios::trunc).flush(); };
    const std::string kept = root + "/kept-pki";
    const std::string halfMade = "/tokens/d1a5e9c2-6b1f-4c55-8e0e-2f7a3b9c0d41";
    const Case cases[] = {
        {"empty softhsm2.conf", [&](const std::string& dir) { truncate(dir + "/softhsm2.conf"); },
         [](const std::string& dir) { return "mended " + dir + "/softhsm2.conf (it was empty"; }},
        {"cut softhsm2.conf", [&](const std::string& dir) { fs::resize_file(dir + "/softhsm2.conf", 30); },
         [](const std::string& dir) { return "mended " + dir + "/softhsm2.conf (it was empty or cut short"; }},
        {"empty rest-secret", [&](const std::string& dir) { truncate(dir + "/rest-secret"); },
         [](const std::string& dir) { return "mended " + dir + "/rest-secret (mode 0600) (it was empty"; }},
        {"empty pin before the token",
         [&](const std::string& dir) {
             fs::remove_all(dir);
             fs::create_directories(dir + "/tokens");
             truncate(dir + "/pin");
             fs::permissions(dir + "/pin", fs::perms::owner_read | fs::perms::owner_write);
         },
         [](const std::string& dir) { return "mended " + dir + "/pin (mode 0600) (it was empty"; }},
        {"test PKI cut in its fifth role, before the token",
         [&](const std::string& dir) {
             fs::remove_all(kept);
             fs::rename(dir + "/pki", kept);
             fs::remove_all(dir);
             fs::create_directories(dir + "/pki");
             for (const char* role : {"v2g-root-ca", "cpo-sub-ca-1", "cpo-sub-ca-2", "cps-sub-ca-1"}) {
                 for (const char* suffix : {".der", ".key.pem"}) {
                     fs::copy_file(kept + "/" + role + suffix, dir + "/pki/" + role + suffix);
                 }
             }
             fs::copy_file(kept + "/cps-sub-ca-2.der", dir + "/pki/cps-sub-ca-2.der");
             truncate(dir + "/pki/cps-sub-ca-2.key.pem");
         },
         [](const std::string& dir) { return "mended " + dir + "/pki/cps-sub-ca-2.der and .key.pem (made anew"; }},
        {"a file written but not yet renamed into place",
         [&](const std::string& dir) { std::ofstream(dir + "/rest-secret.tmp") << "0123"; },
         [](const std::string& dir) {
             return "mended " + dir + "/rest-secret.tmp (removed: the unfinished write of a run that was cut short)";
         }},
        {"a role of the test PKI written but not yet renamed into place",
         [&](const std::string& dir) { truncate(dir + "/pki/cps-leaf.key.pem.tmp"); },
         [](const std::string& dir) {
             return "mended " + dir + "/pki/cps-leaf.key.pem.tmp (removed: the unfinished write of a run that was "
                    "cut short)";
         }},
        {"an object whose creation was cut",
         [&](const std::string& dir) {
             // SoftHSM2 makes an object's file with the generation number alone before it writes the object.
             const std::string object = pnc::test::TokenFolder(dir) + "/0a000000-0000-0000-0000-000000000001.object";
             std::ofstream(object, std::ios::binary).write("\0\0\0\0\0\0\0\1", 8);
         },
         [](const std::string&) {
             return "mended token \"pnc\" (removed 1 object without a label, left by an object creation cut short)";
         }},
        {"half-made token folder",
         [&](const std::string& dir) {
             fs::remove_all(dir + "/tokens");
             fs::create_directories(dir + halfMade);
             truncate(dir + halfMade + "/token.object");
             truncate(dir + halfMade + "/token.lock");
         },
         [&](const std::string& dir) {
             return "mended " + dir + "/tokens (removed " + dir + halfMade +
                    ", a token folder whose initialisation was cut short)";
         }},
    };
    // A case that fails ends itself only.
    const auto check = [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const std::string dir = root + "/left";
        fs::remove_all(dir);
        ASSERT_EQ(Provision(dir).exit_code, 0);
        c.leave(dir);
        const ShellResult again = Provision(dir);
        ASSERT_EQ(again.exit_code, 0) << again.output;
        EXPECT_NE(again.output.find(c.mended(dir)), std::string::npos) << again.output;
        EXPECT_EQ(CountOccurrences(again.output, "mended "), 1u) << again.output;
        ExpectWhole(dir);
        ExpectServed(dir);
    };
    for (const auto& c : cases) {
        check(c);
    }
}

}  // namespace

// A kill inside SoftHSM2's creation of each trust anchor object in turn, at
// the moment its object file holds no object yet: the next run removes what
// the creation left and makes the object.
TEST_F(ProvisionCutProcessTest, KilledInsideAnObjectCreationThenRunAgainTheFolderIsWhole) {
    constexpr std::size_t kObjects = 6;
    constexpr int kTries = 5;
    int remnants = 0;
    for (std::size_t object = 0; object < kObjects; ++object) {
        for (int attempt = 0; attempt < kTries; ++attempt) {
            SCOPED_TRACE("object " + std::to_string(object) + ", try " + std::to_string(attempt));
            const std::string dir = root + "/killed";
            fs::remove_all(dir);
            pnc::test::KilledTool tool({kProvisionTool, dir});
            const bool killed = tool.KillWhen([&] {
                const auto [whole, empty] = ObjectFiles(dir);
                return whole == object && empty > 0;
            });
            if (!killed) {
                continue;
            }
            const ShellResult again = Provision(dir);
            ASSERT_EQ(again.exit_code, 0) << again.output;
            ExpectWhole(dir);
            // An object file emptied by the kill goes at the start; one that holds the generation alone is an object.
            if (again.output.find("without a label") != std::string::npos) {
                ++remnants;
                break;
            }
        }
    }
    EXPECT_GT(remnants, 0) << "no kill caught a creation with its object file made and not yet written";
}

// The OEM root's key file cut: the root and every role below it are made
// anew, and the trust anchor objects that stand for them are replaced, one
// line each, so that the token and pki/ fit together; a run cut at each of
// its writes and run again ends the same.
TEST_F(ProvisionCutProcessTest, ReissuedRolesReplaceTheTrustAnchorObjectsTheyStandFor) {
    const auto cutTheRootsKey = [&](const std::string& dir) {
        EXPECT_EQ(Provision(dir).exit_code, 0);
        const std::string key = dir + "/pki/oem-root-ca.key.pem";
        fs::resize_file(key, fs::file_size(key) / 2);
    };
    const std::string dir = root + "/reissued";
    cutTheRootsKey(dir);
    const ShellResult again = Provision(dir);
    ASSERT_EQ(again.exit_code, 0) << again.output;
    for (const char* role : {"oem-root-ca", "oem-sub-ca-1", "oem-sub-ca-2", "ecu-base", "vehicle", "container-signer"}) {
        EXPECT_NE(again.output.find("mended " + dir + "/pki/" + role + ".der and .key.pem (made anew"),
                  std::string::npos)
            << role << "\n" << again.output;
    }
    for (const char* line : {"1_10 (ECU private key)", "1_11 (ECU base certificate)", "1_12 (OEM root CA certificate 1)",
                             "1_14 (PKI CUIM certificate (OEM Sub-CA 1))", "1_15 (PKI CUID certificate (OEM Sub-CA 2))"}) {
        EXPECT_EQ(CountOccurrences(again.output, std::string("replaced trust anchor object ") + line), 1u)
            << line << "\n" << again.output;
    }
    EXPECT_EQ(CountOccurrences(again.output, "replaced "), 5u) << again.output;
    EXPECT_EQ(CountOccurrences(again.output, "kept trust anchor object 1_13 (OEM root CA certificate 2)"), 1u);
    ExpectWhole(dir);
    // What a vehicle checks: the container signer and the vehicle certificate chain to the token's own anchors.
    ::setenv("SOFTHSM2_CONF", (dir + "/softhsm2.conf").c_str(), 1);
    {
        const std::string pin = ReadFile(dir + "/pin");
        pnc::provisioning::TokenSession session("pnc", Botan::secure_vector<uint8_t>(pin.begin(), pin.end()));
        const Botan::PKCS11::PKCS11_Certificate_Store store(session.Get(), session.Get().module());
        std::ofstream(root + "/anchor-root.pem") << store.find_cert_by_label("1_12")->PEM_encode();
        std::ofstream(root + "/anchor-subs.pem")
            << store.find_cert_by_label("1_14")->PEM_encode() << store.find_cert_by_label("1_15")->PEM_encode();
    }
    for (const char* role : {"container-signer", "vehicle"}) {
        const ShellResult verified = RunCommand("cd '" + root + "' && openssl x509 -inform DER -in '" + dir + "/pki/" +
                                                role + ".der' -out leaf.pem && openssl verify -CAfile anchor-root.pem "
                                                "-untrusted anchor-subs.pem leaf.pem");
        EXPECT_EQ(verified.exit_code, 0) << role << ": " << verified.output;
    }

    int cuts = 0;
    for (int write = 1; write < kMostWrites; ++write) {
        SCOPED_TRACE("cut after write " + std::to_string(write));
        const std::string cutDir = root + "/cut-" + std::to_string(write);
        cutTheRootsKey(cutDir);
        const ShellResult cut = Provision(cutDir, write);
        if (cut.exit_code == 0) {
            break;
        }
        ASSERT_EQ(cut.exit_code, kCutStatus) << cut.output;
        ++cuts;
        const ShellResult rerun = Provision(cutDir);
        ASSERT_EQ(rerun.exit_code, 0) << rerun.output;
        ExpectWhole(cutDir);
        fs::remove_all(cutDir);
    }
    EXPECT_GE(cuts, 22) << "six roles of two files each, five objects removed and made anew";
}
