/*
 * Checks the input validation that actions perform before they touch the token. Each table row
 * fills a builder, takes the action and hands it to ExpectChecked, which executes it with a
 * recording visitor and compares error code, visits and log lines. Code 0 means that the input
 * passes and the visitor is reached once. Rows with several faults at once fix which check comes
 * first, so reordering the checks in an action can break them even if every single check still
 * works.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "certificate_handler/CCHActBuilder_ContrValidateCrtProvServChain.h"
#include "certificate_handler/CCHActBuilder_ContrValidateFragments.h"
#include "certificate_handler/CCHActBuilder_ContrValidateSignature.h"
#include "certificate_handler/CCHActBuilder_CreateVehicleCSR.h"
#include "certificate_handler/CCHActBuilder_InstallContract.h"
#include "certificate_handler/CCHActBuilder_InstallRootCACrtContainer.h"
#include "certificate_handler/CCHActBuilder_InstallVehicleCertificate.h"
#include "certificate_handler/CCHActBuilder_SignMsgWith_ECU_PK.h"
#include "certificate_handler/CCHActBuilder_RevocationData.h"
#include "platform/log/CaptureSink.h"
#include "tests/certificate_handler/FixedVin.h"
#include "tests/certificate_handler/RecordingVisitor.h"

namespace pnc::action_test {
namespace {

using namespace pnc_service::pnc_contr_certif::pnc_contr_certif_act;

// An input check that fails sets its code, writes one action line and keeps
// the visitor (and so the token) out; one that passes hands the action on.
template <typename Action>
void ExpectChecked(Action& action, int expected_code, const std::string& line_text) {
    // The sink has to exist before Execute so that it takes in the lines written there.
    ara::log::CaptureSink capture;
    RecordingVisitor visitor;
    const bool passed = expected_code == 0;
    EXPECT_EQ(action.Execute(visitor), passed);
    EXPECT_EQ(action.GetErrorType(), expected_code);
    EXPECT_EQ(visitor.visits.size(), passed ? 1u : 0u);
    std::size_t action_lines = 0;
    for (const auto& line : capture.Lines()) {
        // rfind with position 0 can match only at the start of the line, so this counts lines
        // beginning with the text. Exactly one is expected for passing input too, not just for
        // failures.
        action_lines += line.text.rfind(line_text, 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(action_lines, 1u);
}

// The contract index is checked first, then the pairs of fragment and digest. Both parts may be up
// to 80000 octets long; one more is refused, with separate codes for the fragment (8) and the
// digest (10).
TEST(InputChecks, Fragments) {
    using Fragments = CCHAct_ContrValidateFragments::Fragments;
    const std::string at_limit(80000, 'x');
    Fragments full;
    full.fill({at_limit, at_limit});
    // Copies the valid set and replaces one pair, so a case has just the fault it names. Positions
    // count from 0 while the case names count from 1: with(0, ...) changes pair 1.
    auto with = [&](std::size_t pair, std::string fragment, std::string digest) {
        Fragments fragments = full;
        fragments.at(pair) = {std::move(fragment), std::move(digest)};
        return fragments;
    };
    Fragments pairs_1_and_3_empty = with(0, "", "");
    pairs_1_and_3_empty.at(2) = {"", ""};
    struct Case {
        const char* name;
        std::uint8_t index;
        Fragments fragments;
        int code;
    };
    // Index 10 together with empty pairs gives 5, not 7, which shows that the index is looked at
    // before the pairs.
    const std::vector<Case> cases = {
        {"all at 80000 octets", 9, full, 0},
        {"index 10", 10, full, 5},
        {"index 10 before empty pairs", 10, pairs_1_and_3_empty, 5},
        {"pairs 1 and 3 empty", 0, pairs_1_and_3_empty, 7},
        {"fragment of 80001 octets", 0, with(1, at_limit + "x", at_limit), 8},
        {"empty digest", 0, with(3, at_limit, ""), 9},
        {"digest of 80001 octets in the second pair", 0, with(1, at_limit, at_limit + "x"), 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto action =
            CCHAct_ContrValidateFragments::make()->contr_memory_idx(c.index).fragments_data(c.fragments).TakeAction();
        ExpectChecked(*action, c.code, "CCH ACTION: CCHAct_ContrValidateFragments error type:");
    }
}

TEST(InputChecks, ProvisioningChain) {
    const std::string at_limit(800, 'c');
    struct Case {
        const char* name;
        std::uint8_t index;
        std::vector<std::string> chain;
        int code;
    };
    // Elements are checked one after the other, each for both faults. In the last case the second
    // element has 801 octets and the third is empty: the result is 7 for the length, whereas a
    // first pass over all elements for emptiness would give 6.
    const std::vector<Case> cases = {
        {"elements of 800 octets", 9, {at_limit, at_limit, at_limit, at_limit}, 0},
        {"index 10", 10, {at_limit}, 10},
        {"empty chain", 0, {}, 5},
        {"empty element", 0, {at_limit, ""}, 6},
        {"element of 801 octets", 0, {at_limit, at_limit + "c", ""}, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto action = CCHAct_ContrValidateCrtProvServChain::make()
                          ->contr_memory_idx(c.index)
                          .sa_provisioning_crt_chain(c.chain)
                          .TakeAction();
        ExpectChecked(*action, c.code, "CCH ACTION: CCHAct_ContrValidateCrtProvServChain error type:");
    }
}

TEST(InputChecks, Signature) {
    const ByteString certificate(800, 0x30);
    const ByteString long_data(80000, 0x01);
    const ByteString too_long(80001, 0x01);
    struct Case {
        const char* name;
        std::uint8_t index;
        ByteString certificate;
        ByteString signature;
        ByteString message;
        int code;
    };
    // All three inputs are checked for presence before any length is checked. With a certificate
    // of 801 octets and no signature the result is 7, not 9; with certificate and signature too
    // long and no message it is 8. Once all are present, lengths are checked in the order
    // certificate, signature, message, so the sixth case gives 9 although the signature is too
    // long as well.
    const std::vector<Case> cases = {
        {"everything at its limit", 9, certificate, long_data, long_data, 0},
        {"index 10", 10, certificate, long_data, long_data, 5},
        {"no certificate", 0, {}, {}, {}, 6},
        {"no signature", 0, ByteString(801, 0x30), {}, {}, 7},
        {"no message", 0, ByteString(801, 0x30), too_long, {}, 8},
        {"certificate of 801 octets", 0, ByteString(801, 0x30), too_long, too_long, 9},
        {"signature of 80001 octets", 0, certificate, too_long, too_long, 10},
        {"message of 80001 octets", 0, certificate, long_data, too_long, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto action = CCHAct_ContrValidateSignature::make()
                          ->contr_memory_idx(c.index)
                          .crt_data(c.certificate)
                          .sign_data(c.signature)
                          .msg_tocmp(c.message)
                          .TakeAction();
        ExpectChecked(*action, c.code, "CCH ACTION: CCHAct_ContrValidateSignature error type:");
    }
}

// The chain must hold exactly three certificates: two give 29, four give 30. Filler letters pass
// as certificates, key and point, so these checks look at presence, count and length and not at
// the content.
TEST(InputChecks, ContractInstallation) {
    const std::string certificate(800, 'c');
    const std::vector<std::string> chain = {certificate, certificate, certificate};
    struct Case {
        const char* name;
        std::uint8_t index;
        std::vector<std::string> chain;
        std::string encrypted_key;
        std::string dh_public_key;
        std::string emaid;
        int code;
    };
    const std::string key(48, 'k');
    const std::string point(65, 'p');
    // The EMAID is checked before the content of the chain. The case with an empty EMAID also has
    // an empty element and only two certificates, yet it gives 26 rather than 27 or 29.
    const std::vector<Case> cases = {
        {"elements of 800 octets", 9, chain, key, point, "EMAID", 0},
        {"index 10", 10, chain, key, point, "EMAID", 31},
        {"no chain", 0, {}, key, point, "EMAID", 20},
        {"no encrypted key", 0, chain, "", point, "EMAID", 21},
        {"no public key", 0, chain, key, "", "EMAID", 22},
        {"empty EMAID before a faulty chain", 0, {"", certificate}, key, point, "", 26},
        {"empty element", 0, {certificate, "", certificate}, key, point, "EMAID", 27},
        {"element of 801 octets", 0, {certificate, certificate + "c", certificate}, key, point, "EMAID", 28},
        {"two certificates", 0, {certificate, certificate}, key, point, "EMAID", 29},
        {"four certificates", 0, {certificate, certificate, certificate, certificate}, key, point, "EMAID", 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto action = CCHAct_InstallContract::make()
                          ->contr_memory_idx(c.index)
                          .contr_signature_crt_chain(c.chain)
                          .contr_signature_encrypted_pk(c.encrypted_key)
                          .dh_public_key(c.dh_public_key)
                          .emaid(c.emaid)
                          .TakeAction();
        // The capture inside ExpectChecked is gone once that call returns, so a second one is
        // opened around it. It looks for the extra line that a refused installation writes; that
        // line has a different beginning and does not disturb the count of action lines.
        ara::log::CaptureSink capture;
        ExpectChecked(*action, c.code, "CCH ACTION: CCHAct_InstallContract error type:");
        EXPECT_EQ(capture.Count("CCHAct_InstallContract::Execute - error execution!"), c.code == 0 ? 0u : 1u);
    }
}

// An installation action can be executed once only, even if that run failed. The input is valid
// here, so the first run reaches the visitor and fails there with the visitor's code.
TEST(InputChecks, ASecondContractInstallationIsRefusedWithItsOwnLineAndRunsNothing) {
    const std::string certificate(100, 'c');
    auto action = CCHAct_InstallContract::make()
                      ->contr_memory_idx(0)
                      .contr_signature_crt_chain(std::vector<std::string>{certificate, certificate, certificate})
                      .contr_signature_encrypted_pk(std::string(48, 'k'))
                      .dh_public_key(std::string(65, 'p'))
                      .emaid("EMAID")
                      .TakeAction();
    RecordingVisitor visitor;
    visitor.result = false;
    visitor.code = CCHAct_InstallContract::ACT_ERROR_DEFFIE_HELLMAN_KEY_DERIVATION_FAILED;
    EXPECT_FALSE(action->Execute(visitor));
    // Opened after the first run, so it holds only what the second run writes.
    ara::log::CaptureSink capture;
    EXPECT_FALSE(action->Execute(visitor));
    // Still one visit and still the code of the first run: the refusal neither reaches the visitor
    // nor overwrites the earlier result.
    EXPECT_EQ(visitor.visits.size(), 1u);
    EXPECT_EQ(action->GetErrorType(), CCHAct_InstallContract::ACT_ERROR_DEFFIE_HELLMAN_KEY_DERIVATION_FAILED);
    std::vector<std::string> lines;
    for (const auto& line : capture.Lines()) {
        lines.push_back(line.text);
    }
    // Comparing the whole list also rules out a further action line from the second run.
    EXPECT_EQ(lines, std::vector<std::string>{"CCHAct_InstallContract::Execute the action was already executed!"});
}

TEST(InputChecks, Revocation) {
    using Type = CCHAct_RevocationData::REVOCATION_DATA_TYPE;
    struct Case {
        const char* name;
        std::optional<Type> type;
        std::uint8_t index;
        int code;
    };
    // The index matters for type 4, where 9 passes and 10 gives 41. Type 2 passes without an
    // index. A type that was not set and a type of 6 both give 40.
    const std::vector<Case> cases = {
        {"type not set", std::nullopt, 0, 40},           {"type 6", Type(6), 0, 40},
        {"type 4 with index 10", Type(4), 10, 41},       {"type 4 with index 9", Type(4), 9, 0},
        {"type 2 with the index unset", Type(2), 11, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto builder = CCHAct_RevocationData::make();
        if (c.type) {
            builder->set_type(Type(*c.type));
        }
        // 11 is this table's marker for an index that is not set; the builder call is then left
        // out, just as set_type is for an empty type.
        if (c.index != 11) {
            builder->elem_idx(c.index);
        }
        auto action = builder->TakeAction();
        ExpectChecked(*action, c.code, "CCH ACTION: Revocation Data error type:");
    }
}

// Needs exactly two leaves, up to five roots of each kind and at least one root in all. One kind
// of root is enough: the last case has no V2G roots and still gets as far as the length of its PE
// root (16), not to the code for no roots (5).
TEST(InputChecks, RootCaContainer) {
    const std::string at_limit(800, 'c');
    const std::string too_long(801, 'c');
    using Texts = std::vector<std::string>;
    const Texts leaves = {at_limit, at_limit};
    struct Case {
        const char* name;
        Texts leaves;
        Texts v2g;
        Texts pe;
        std::string signature;
        std::string message;
        int code;
    };
    // Presence comes first, beginning with the leaves: with leaves, signature and message all
    // absent the result is 6, not 18 or 19. Contents are checked leaves first, then V2G, then PE.
    // An empty leaf next to a V2G root of 801 octets therefore gives 14, not 15, and an empty V2G
    // root next to an empty PE root gives 12, not 13.
    const std::vector<Case> cases = {
        {"elements of 800 octets, five of each", leaves, Texts(5, at_limit), Texts(5, at_limit), "s", "m", 0},
        {"no leaf, signature or message", {}, {at_limit}, {}, "", "", 6},
        {"no signature", leaves, {at_limit}, {}, "", "m", 18},
        {"no message", leaves, {at_limit}, {}, "s", "", 19},
        {"one leaf", {at_limit}, {at_limit}, {}, "s", "m", 7},
        {"three leaves", Texts(3, at_limit), {at_limit}, {}, "s", "m", 7},
        {"six V2G roots", leaves, Texts(6, at_limit), {}, "s", "m", 10},
        {"five V2G and six PE roots", leaves, Texts(5, at_limit), Texts(6, at_limit), "s", "m", 11},
        {"no roots", leaves, {}, {}, "s", "m", 5},
        {"an empty leaf before an oversized V2G root", {at_limit, ""}, {too_long}, {}, "s", "m", 14},
        {"a leaf of 801 octets", {at_limit, too_long}, {at_limit}, {}, "s", "m", 17},
        {"an empty V2G root", leaves, {at_limit, ""}, {""}, "s", "m", 12},
        {"a V2G root of 801 octets", leaves, {too_long}, {at_limit}, "s", "m", 15},
        {"an empty PE root", leaves, {at_limit}, {""}, "s", "m", 13},
        {"a PE root of 801 octets", leaves, {}, {too_long}, "s", "m", 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto action = CCHAct_InstallRootCACrtContainer::make()
                          ->crt_leaf_data(c.leaves)
                          .crt_v2g_data(c.v2g)
                          .crt_pe_data(c.pe)
                          .signature(c.signature)
                          .signature_msg(c.message)
                          .TakeAction();
        ExpectChecked(*action, c.code, "CCH ACTION: InstallRootCACrtContainer error type:");
    }
}

TEST(InputChecks, VehicleCredentials) {
    {
        SCOPED_TRACE("a vehicle identification number that is empty");
        // `vin` is not read again but must stay in scope, as dropping it would take the provider
        // away before the action asks for the number. The provider does answer here; it is the
        // empty text that leads to code 5.
        const auto vin = FixedVin::Install("");
        auto action = CCHAct_CreateVehicleCSR::make()->ActObj().TakeAction();
        ExpectChecked(*action, 5, "CCH ACTION: CreateVehicleCSR error type:");
    }
    {
        SCOPED_TRACE("a vehicle identification number");
        const auto vin = FixedVin::Install("WPNC0000000000042");
        auto action = CCHAct_CreateVehicleCSR::make()->ActObj().TakeAction();
        ExpectChecked(*action, 0, "CCH ACTION: CreateVehicleCSR error type:");
    }
    {
        // This action and the next are refused for their own empty input, so no number is
        // installed for them.
        SCOPED_TRACE("an empty message to sign");
        auto action = CCHAct_SignMsgWith_ECU_PK::make()->msg_to_sign(std::string()).TakeAction();
        ExpectChecked(*action, 9, "CCH ACTION: CCHAct_SignMsgWith_ECU_PK error type:");
    }
    {
        SCOPED_TRACE("an empty certificate chain");
        auto action = CCHAct_InstallVehicleCertificate::make()->crt_leaf_data("").TakeAction();
        ExpectChecked(*action, 27, "CCH ACTION: InstallVehicleCertificate error type:");
    }
}

}  // namespace
}  // namespace pnc::action_test
