/*
 * Runs the root certificate exchange against a timer of one millisecond, so that expiries fall
 * between and into the requests. A single requester asks for the information, then a certificate,
 * then acknowledges it, over and over. As the outcome of a round depends on timing, the test does
 * not expect a particular certificate. It checks that each reply has a valid form and that the
 * step stays in range.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "auth_service/CField_tlsRootCaCertificateInformations.h"
#include "auth_service/CField_tlsRootCaCertificates.h"
#include "auth_service/CField_udpDataLinkAcknowledgments.h"
#include "tests/auth_service/TokenFixture.h"

namespace {

using namespace pnc::auth_test;
using namespace pnc::pnc_service::pnc_auth;
using namespace std::chrono_literals;
using pnc::provisioning::PkiRole;

class RootCaExchangeConcurrency : public Token_fixture {
protected:
    RootCaExchangeConcurrency() : Token_fixture(1ms) {}
};

// Whether a certificate reply has one of the forms the field makes.
bool IsAForm(const PlugAndChargeAuth::tlsRootCaCertificates::FieldType& value) {
    if (value.size() != 1 || !value.front().allTlsRootCaCertificatesTransfered) {
        return false;
    }
    const auto& record = value.front();
    const int transfered = static_cast<int>(*record.allTlsRootCaCertificatesTransfered);
    if (transfered > 1) {
        return false;
    }
    // Without a position there must be no certificate either.
    if (!record.indexOfRootCaSlot) {
        return !record.certificate;  // index failure
    }
    const int index = static_cast<int>(*record.indexOfRootCaSlot);
    if (index == 0) {
        return !record.certificate;  // nothing to send, refusal
    }
    // Positions 1 to 5 are V2G slots and 6 to 10 PE slots. The certificate may be missing here, as
    // a data failure still names its slot.
    return index <= 10;  // certificate, last certificate, data failure
}

// One requester walks the exchange while the timer expires again and again and clears the marks.
TEST_F(RootCaExchangeConcurrency, RequestsWhileTheTimerKeepsExpiring) {
    token.SeedRootCertificate(true, 0, token.Pki().Certificate(PkiRole::V2gRootCa));
    // The slot argument counts from 0, so this is PE slot 2, position 7 in a reply.
    token.SeedRootCertificate(false, 1, token.Pki().Certificate(PkiRole::OemRootCa2));
    StartHandler();
    auto& skeleton = service.skeleton;
    CField_tlsRootCaCertificateInformations information(skeleton.tlsRootCaCertificateInformations, machine, handler);
    CField_tlsRootCaCertificates certificates(skeleton.tlsRootCaCertificates, machine, handler);
    CField_udpDataLinkAcknowledgments acknowledgments(skeleton.udpDataLinkAcknowledgments, machine, handler);
    information.Update();
    certificates.Update();
    acknowledgments.Update();
    auto& proxy = service.Offer();

    // The requester only notes what it finds; the expectations follow after its join.
    std::atomic<int> oddReplies{0};
    std::atomic<bool> stepInRange{true};
    pnc::test::BoundedThread requester([&] {
        for (int round = 0; round < 100; ++round) {
            const auto summary = GetWithin(proxy.tlsRootCaCertificateInformations.Get());
            if (summary.size() != 1 || !summary.front().id) {
                ++oddReplies;
            }
            const auto certificate = GetWithin(proxy.tlsRootCaCertificates.Get());
            if (!IsAForm(certificate)) {
                ++oddReplies;
            }
            DT_udpDataLinkAcknowledgments_struct acknowledgment;
            // Acknowledges whatever came back: position 7 gives {7}, "nothing to send" gives {0},
            // and a reply without a position leaves the acknowledgment absent.
            if (certificate.size() == 1 && certificate.front().indexOfRootCaSlot) {
                acknowledgment.acknowledgment =
                    std::vector<std::uint8_t>{static_cast<std::uint8_t>(*certificate.front().indexOfRootCaSlot)};
            }
            // The answer is one empty element whether or not the acknowledgment still fits the
            // exchange.
            if (GetWithin(proxy.udpDataLinkAcknowledgments.Set({acknowledgment})) !=
                PlugAndChargeAuth::udpDataLinkAcknowledgments::FieldType(1)) {
                ++oddReplies;
            }
            if (static_cast<int>(StepNow()) > 5) {
                stepInRange = false;
            }
        }
    });
    requester.Join(60s);
    EXPECT_EQ(oddReplies, 0);
    EXPECT_TRUE(stepInRange);
}

}  // namespace
