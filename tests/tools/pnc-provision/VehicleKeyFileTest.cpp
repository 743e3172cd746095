// Vehicle key files as OpenSSL writes them: PKCS#8 (`openssl genpkey`) and
// SEC1 "EC PRIVATE KEY" (`openssl ecparam -genkey`, with or without the
// "EC PARAMETERS" block before it) give the file's own key; what is no plain
// P-256 key in PEM is refused naming the file, with the OpenSSL line that
// writes a DER or encrypted key as such a PEM key.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <botan/x509_key.h>

#include <filesystem>
#include <string>

#include "tests/common/ShellCommand.h"
#include "tools/pnc-provision/VehicleKeyFile.h"

namespace {

using pnc::provisioning::VehicleKeyFile;
using pnc::test::RunShellCommand;

// Each test gets a directory of its own, so file names need to differ only within one test. The
// keys are made by OpenSSL at each run instead of being stored with the test.
class VehicleKeyFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string path = (std::filesystem::temp_directory_path() / "pnc-vehicle-key-XXXXXX").string();
        // mkdtemp writes the directory's final name over the X's, so it needs the string's own
        // buffer. m_dir is set only once that succeeded, which keeps TearDown from removing a
        // directory that was never made.
        ASSERT_NE(::mkdtemp(path.data()), nullptr);
        m_dir = path;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // The key file that the OpenSSL command line (with KEY for the file) writes.
    std::string Make(const std::string& name, const std::string& command) {
        const std::string file = m_dir + "/" + name;
        std::string line = "openssl " + command;
        // The last KEY is the placeholder: a path earlier in the command, such as the input of the
        // encrypted SEC1 case, may hold the same letters. A command without KEY makes replace
        // throw std::out_of_range. The quotes keep a path with spaces one argument.
        line.replace(line.rfind("KEY"), 3, "'" + file + "'");
        const auto made = RunShellCommand(line + " 2>&1");
        // An ASSERT cannot stand in a function that returns a value, so after a failed command the
        // path is returned all the same and the test goes on, already marked as failed.
        EXPECT_EQ(made.exit_code, 0) << line << ": " << made.output;
        return file;
    }

    std::string m_dir;
};

TEST_F(VehicleKeyFileTest, PkcsEightAndSecOneKeysAreTheFilesOwn) {
    const std::pair<const char*, const char*> forms[] = {
        {"PKCS#8", "genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out KEY"},
        {"SEC1 after its parameters", "ecparam -genkey -name prime256v1 -out KEY"},
        {"SEC1 alone", "ecparam -genkey -name prime256v1 -noout -out KEY"},
    };
    int index = 0;
    for (const auto& [form, command] : forms) {
        SCOPED_TRACE(form);
        const std::string file = Make("key" + std::to_string(index++) + ".pem", command);
        const auto key = VehicleKeyFile::Load(file);
        // Ends the test here on a null key, which is dereferenced below.
        ASSERT_TRUE(key);
        const auto openssl = RunShellCommand("openssl pkey -in '" + file + "' -pubout");
        ASSERT_EQ(openssl.exit_code, 0);
        // Both sides are the PEM text of the X.509 public key structure, so equal text means the
        // same curve and the same point. The command above leaves out 2>&1, as its output is
        // compared whole.
        EXPECT_EQ(Botan::X509::PEM_encode(*key), openssl.output) << "the public key OpenSSL finds in the file";
    }
}

TEST_F(VehicleKeyFileTest, WhatIsNoPlainP256KeyIsRefusedNamingTheFile) {
    // The encrypted SEC1 case below reads this key, so it is made before the table.
    const std::string sec1 = Make("sec1.pem", "ecparam -genkey -name prime256v1 -noout -out KEY");
    struct Case {
        const char* name;
        std::string file;
        std::string problem;
    };
    const std::string unreadable = "as an unencrypted PKCS#8 or SEC1 (\"EC PRIVATE KEY\") PEM key";
    // Stops right after "-in " so that each DER case can add its own path and the rest of the
    // suggested command.
    const std::string notPem =
        unreadable + ": the file holds no PEM text (\"-----BEGIN\"); `openssl pkey -inform DER -in ";
    // The files are made while this table is filled. KEY in a command is replaced by Make, but
    // KEY.pem in an expected text never passes through Make and is looked for as it stands.
    const Case cases[] = {
        {"SEC1 of P-384", Make("p384.pem", "ecparam -genkey -name secp384r1 -noout -out KEY"), "is no P-256 key"},
        {"encrypted SEC1", Make("encrypted.pem", "ec -in '" + sec1 + "' -aes128 -passout pass:secret -out KEY"),
         unreadable + ": the key is encrypted; `openssl pkey -in "},
        {"encrypted PKCS#8",
         Make("encrypted8.pem", "genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -aes128 -pass pass:secret "
                                "-out KEY"),
         unreadable + ": the key is encrypted; `openssl pkey -in "},
        {"SEC1 with explicit curve parameters",
         Make("explicit.pem", "ecparam -genkey -name prime256v1 -param_enc explicit -noout -out KEY"),
         unreadable},
        {"PKCS#8 in DER",
         Make("pkcs8.der", "genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -outform DER -out KEY"),
         notPem + m_dir + "/pkcs8.der -out KEY.pem` writes it as PEM"},
        {"SEC1 in DER", Make("sec1.der", "ecparam -genkey -name prime256v1 -noout -outform DER -out KEY"),
         notPem + m_dir + "/sec1.der -out KEY.pem` writes it as PEM"},
        {"no key", Make("certificate.pem", "req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=x "
                                           "-keyout /dev/null -out KEY"),
         unreadable},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            VehicleKeyFile::Load(c.file);
            // Reached only if Load returned. The failure is recorded without leaving the loop, so
            // the remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const std::runtime_error& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find(c.file), std::string::npos) << text;
            EXPECT_NE(text.find(c.problem), std::string::npos) << text;
        }
    }
}

}  // namespace
