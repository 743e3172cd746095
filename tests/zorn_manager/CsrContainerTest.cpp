// The vehicle CSR container made by the zorn manager with the real actions
// over a fresh SoftHSM2 token, the real Brant container codec and the real
// persistence; OpenSSL and basenc check what it holds.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <botan/base64.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Persistence.h"
#include "platform/log/CaptureSink.h"
#include "tests/certificate_handler/ContractsCertificatesHandlerTest.h"
#include "tests/common/Journal.h"
#include "tests/common/ReadFile.h"
#include "tests/common/ShellCommand.h"
#include "tests/common/TemporaryDataDir.h"
#include "tests/zorn_manager/RealContainerHandler.h"
#include "tests/zorn_manager/RecordingParts.h"

namespace pnc::action_test {
namespace {

using provisioning::PkiRole;
using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;
using pnc::pnc_utilities::PNC_COMPONENT_TYPE;
using pnc::pnc_utilities::PNC_ELEMENT_TYPE;

// Fixture that joins a real manager, certificate handler, container codec and persistence over the
// inherited token. Only the manager's remaining parts are recording ones, and they write to
// m_journal. A test calls CreateCSRBrant and then checks the returned location, the journal, the
// captured log and the store file against each other.
class CsrContainerTest : public ContractsCertificatesHandlerTest {
protected:
    void SetUp() override {
        // The store is started and the persistence initialised before either is handed to the
        // manager, so the manager never holds a half-prepared part.
        StartUpStore();
        m_persistence->InitComponentsFactory();
        PNC_ELEMENT_TYPE element = PNC_ELEMENT_TYPE::E_PNC_ET_ContractsCertificatesHandler;
        m_manager->SetElementRef(element, MakeHandler());
        PNC_COMPONENT_TYPE persistence = PNC_COMPONENT_TYPE::E_PNC_CT_Persistence;
        m_manager->SetComponentRef(persistence, m_persistence);
        PNC_COMPONENT_TYPE containers = PNC_COMPONENT_TYPE::E_PNC_CT_ContainerHandler;
        m_manager->SetComponentRef(containers, test::MakeContainerHandler());
        ::setenv("PNC_ECU_ID_FILE", EcuIdPath().c_str(), 1);
    }
    // The variable is process-wide and names a path in this test's own folder, so it must not
    // outlive the test.
    void TearDown() override { ::unsetenv("PNC_ECU_ID_FILE"); }

    // SetUp only points PNC_ECU_ID_FILE here and creates nothing. Each case decides what, if
    // anything, lies at this path.
    std::string EcuIdPath() const { return (m_data.Path() / "morva_string.bin").string(); }
    // The bytes are written exactly as given, with no line end added, so a case controls the last
    // octet of the id.
    void WriteEcuId(const std::string& id) const { std::ofstream(EcuIdPath(), std::ios::binary) << id; }
    // The octets of a URL-safe Base64 part, decoded by basenc.
    Bytes DecodedPart(const std::string& part) const {
        openssl.Write("part.txt", part);
        const auto decoded = test::RunShellCommand("basenc --base64url -d " + openssl.Path("part.txt"));
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot stand in a
        // function that returns Bytes.
        EXPECT_EQ(decoded.exit_code, 0) << part;
        return Bytes(decoded.output.begin(), decoded.output.end());
    }
    // Splits at every dot and keeps empty parts: "a.b.c" gives three, "a." gives "a" and "", and
    // an empty text gives one empty part. The count is thus the number of dots plus one.
    static Strings Parts(const std::string& container) {
        Strings parts(1);
        for (const char c : container) {
            if (c == '.') {
                parts.emplace_back();
            } else {
                parts.back() += c;
            }
        }
        return parts;
    }
    // The store file is read as plain text, so the tests search it for fragments and need no
    // knowledge of its layout.
    std::string StoreText() const { return test::ReadFile(m_data.Path() / "Key_Value_Port.json"); }
    // Standard Base64, not the URL-safe form of the container's three parts: the entries of "x5c"
    // in a JOSE header are encoded this way.
    std::string Der64(PkiRole role) const { return Botan::base64_encode(token.Pki().Certificate(role).BER_encode()); }

    test::TemporaryDataDir m_data;
    std::shared_ptr<pnc_service::pnc_service_persistence::Persistence> m_persistence =
        std::make_shared<pnc_service::pnc_service_persistence::Persistence>();
    // The declaration order matters from here on: the journal goes into the parts and the parts
    // into the manager, and members are initialised in the order they are declared.
    std::shared_ptr<test::Journal> m_journal = std::make_shared<test::Journal>();
    test::Manager::Parts m_parts = test::RecordingManagerParts(m_journal);
    std::shared_ptr<test::Manager> m_manager = std::make_shared<test::Manager>(m_parts);
};

// Each case asks for a complete container with a different thing at the id path. An id that cannot
// be read does not stop the request: the container is still made and signed, with an empty
// "ecuid".
TEST_F(CsrContainerTest, TheContainerNamesTheEcuCarriesTheTrustAnchorAndIsSignedByTheEcuKey) {
    enum class IdFile { kText, kNone, kFifo, kLinkLoop };
    struct Case {
        const char* name;
        IdFile file;
        std::string ecuId;
        std::string readLine;  // the one line about the id that was read, or not
    };
    // Named with its setting and why, whatever keeps it from being read.
    const auto unread = [&](const std::string& why) {
        // Built from EcuIdPath, which stays the same for the whole test, so the texts can be made
        // once before the loop. The reasons in brackets are the system's own error texts for
        // ENOENT and ELOOP.
        return "[Zorn_Mngr]ECUID file " + EcuIdPath() + " (PNC_ECU_ID_FILE) cannot be read (" + why +
               "): the request names no ECU";
    };
    // A FIFO would hold the request until some writer came.
    const std::string refused = "[Zorn_Mngr]ECUID file " + EcuIdPath() + " (PNC_ECU_ID_FILE) is no regular file";
    for (const Case& c : {Case{"an id ending in a line feed", IdFile::kText, "ECU-4711\n", "[Zorn_Mngr]Valid ECU id"},
                          Case{"no id file", IdFile::kNone, "", unread("No such file or directory")},
                          Case{"a link that leads back to itself", IdFile::kLinkLoop, "",
                               unread("Too many levels of symbolic links")},
                          Case{"a FIFO as the id file", IdFile::kFifo, "", refused}}) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, since mkfifo and symlink fail on an existing path.
        // std::remove takes away the link itself and does not follow it. The result is ignored
        // because the first case finds nothing to remove.
        std::remove(EcuIdPath().c_str());
        if (c.file == IdFile::kText) {
            WriteEcuId(c.ecuId);
        } else if (c.file == IdFile::kFifo) {
            ASSERT_EQ(::mkfifo(EcuIdPath().c_str(), 0600), 0);
        } else if (c.file == IdFile::kLinkLoop) {
            // The link's target is its own path, so opening it can never reach a file and ends in
            // ELOOP.
            ASSERT_EQ(::symlink(EcuIdPath().c_str(), EcuIdPath().c_str()), 0);
        }
        // The journal grows over all cases; this count marks where the entries of the current one
        // begin.
        const auto before = m_journal->Entries().size();
        ara::log::CaptureSink capture;
        // Starts as the opposite of the expected result, so the call itself must set it.
        bool ok = false;
        const std::string location = m_manager->CreateCSRBrant(ok);
        ASSERT_TRUE(ok);
        // The sum runs over every id line this table knows, and must be one. Together with the
        // next check this shows that the case's own line came once and none of the others came
        // beside it.
        EXPECT_EQ(capture.Count("[Zorn_Mngr]Valid ECU id") + capture.Count("[Zorn_Mngr]Invalid ECU id") +
                      capture.Count(unread("No such file or directory")) +
                      capture.Count(unread("Too many levels of symbolic links")) + capture.Count(refused),
                  1u);
        EXPECT_EQ(capture.Count(c.readLine), 1u);
        const auto stored = m_parts.cdn->GetCertificate(location);
        ASSERT_TRUE(stored) << location;
        const std::string container = stored->GetBinaryData();
        // The container can be searched for as it stands: URL-safe Base64 and dots need no
        // escaping in JSON.
        EXPECT_NE(StoreText().find(container), std::string::npos) << "kept under \"csr\"";
        const auto entries = m_journal->Entries();
        // The order is checked too: the reference to the request is set before the state turns to
        // csrPending, so a client that sees the state can follow the reference.
        EXPECT_EQ(Strings(entries.begin() + static_cast<long>(before), entries.end()),
                  (Strings{"VEH UpdatePNCVehCertifSigningRequestRef " + location, "VEH UpdatePNCVehCertifState csrPending"}));

        const auto parts = Parts(container);
        ASSERT_EQ(parts.size(), 3u) << container;
        const Bytes header = DecodedPart(parts[0]);
        // Compared as one text, so member order and the lack of spaces count as well. The id's
        // line feed is kept and appears as the two characters \n of a JSON escape. The
        // certificates run from the ECU's own up through OemSubCa2 to OemSubCa1.
        EXPECT_EQ(std::string(header.begin(), header.end()),
                  std::string(R"({"alg":"ES256","ecuid":")") + (c.file == IdFile::kText ? "ECU-4711\\n" : "") + R"(","x5c":[")" +
                      Der64(PkiRole::EcuBase) + R"(",")" + Der64(PkiRole::OemSubCa2) + R"(",")" +
                      Der64(PkiRole::OemSubCa1) + R"("]})");

        // The middle part is a DER certificate request; openssl checks its signature with the
        // public key inside the request itself, which is separate from the container's signature
        // below.
        openssl.Write("request.der", DecodedPart(parts[1]));
        const auto request = openssl.Run("req -inform DER -in request.der -verify -noout");
        EXPECT_EQ(request.exit_code, 0) << request.output;

        const Bytes signature = DecodedPart(parts[2]);
        // ES256 signatures in this format are the plain r and s of 32 octets each, not a DER
        // structure, whose length would vary.
        EXPECT_EQ(signature.size(), 64u);
        // The signature covers the encoded parts with the dot between them, not the decoded
        // octets.
        const std::string signedText = parts[0] + "." + parts[1];
        EXPECT_TRUE(openssl.VerifiesMessage(token.Pki().Certificate(PkiRole::EcuBase).BER_encode(),
                                            Bytes(signedText.begin(), signedText.end()), signature));
    }
}

// Each case must end with an empty location, ok false, nothing signed and no "csr" in the store.
TEST_F(CsrContainerTest, WhatMakesNoContainer) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Strings lines;
        Strings journal;
    };
    // The journal column tells the cases apart: the first two fail without touching the vehicle
    // element, while a failed action reports failedCreateCsr there.
    const std::vector<Case> cases = {
        {"an id with byte 0x80", [this] { WriteEcuId(std::string("ECU\x80", 4)); }, {"[Zorn_Mngr]Invalid ECU id"}, {}},
        {"no PKI CUID certificate",
         [this] {
             WriteEcuId("ECU");
             // The count of one proves the certificate was there to remove. A failed ASSERT leaves
             // only this lambda, so the loop would still go on.
             ASSERT_EQ(token.Remove("1_15", Botan::PKCS11::ObjectClass::Certificate), 1u);
             StartUpStore();
         },
         {"[Zorn_Mngr]CreateCSRBrant E_ITA_KEY_ID_PKI_CUID_Crt missing",
          "[Zorn_Mngr]CreateCSRBrant E_ITA_KEY_ID_PKI_CUIM_Crt missing"},
         {}},
        {"no key pair for the request (code 7)",
         [this] {
             WriteEcuId("ECU");
             // The refusal is never switched off again, so a case added after this one would meet
             // it too.
             journaling_wrapper->refuse_key_pairs = true;
         },
         {"[Zorn_Mngr]CreateCSRBrant error received",
          "[Zorn_Mngr]CreateCSRBrant GetErrorType ACT_ERROR_TEMP_NEW_PK_PAIR_CREATION_FAILED",
          "[Zorn_Mngr]CreateVehicleCSR action executionFAILED"},
         {"VEH UpdatePNCVehCertifState failedCreateCsr"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const auto before = m_journal->Entries().size();
        ara::log::CaptureSink capture;
        bool ok = true;
        EXPECT_EQ(m_manager->CreateCSRBrant(ok), "");
        EXPECT_FALSE(ok);
        for (const auto& line : c.lines) {
            EXPECT_EQ(capture.Count(line), 1u) << line;
        }
        // The ECU base certificate stays on the token throughout, so it must not be reported
        // beside the ones that are missing.
        EXPECT_EQ(capture.Count("[Zorn_Mngr]CreateCSRBrant E_ITA_KEY_ID_ECUBaseCrt missing"), 0u);
        EXPECT_FALSE(capture.ContainsFragment("[Zorn_Mngr]CCHAct_SignMsgWith_ECU_PK")) << "nothing signed";
        const auto entries = m_journal->Entries();
        EXPECT_EQ(Strings(entries.begin() + static_cast<long>(before), entries.end()), c.journal);
        // The quotes limit the search to the key itself, so other text containing csr does not
        // count.
        EXPECT_EQ(StoreText().find("\"csr\""), std::string::npos);
    }
}

}  // namespace
}  // namespace pnc::action_test
