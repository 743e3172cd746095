/*
 * Checks how the container handler takes apart a text of three dot-separated URL-safe Base64
 * parts, header, payload and signature, and how it builds such parts for a vehicle's CSR.
 * HeaderJson and Container assemble inputs from one valid set of members, so a test states just
 * what differs from it. Extraction reports through a tuple whose status tells success from the
 * kind of refusal, and the accessors below name its positions. Log lines are part of the checked
 * behaviour, so a CaptureSink has to exist before the call whose lines a test looks for. The last
 * tests cover repeated initialisation and one handler shared by several threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/log/CaptureSink.h"
#include "tests/common/BoundedThread.h"
#include "tests/zorn_manager/RealContainerHandler.h"
#include "tools/pnc-brant/BrantText.h"

namespace {

using pnc::brant::EncodePart;
using pnc::pnc_service::pnc_service_container_handler::RootCaContainerData;
using pnc::test::MakeContainerHandler;
using Status = pnc::pnc_utilities::ROOTCA_BRANT_CONTAINER_PROCESSING_STATUS;
using Strings = std::vector<std::string>;

// These accessors keep the tuple's layout in one place. Positions 0 to 2 share one type and 3, 5
// and 6 another, so a changed order in the handler would still compile and would show up only as
// wrong values.
const Strings& Signers(const RootCaContainerData& data) { return std::get<0>(data); }
const Strings& V2gRoots(const RootCaContainerData& data) { return std::get<1>(data); }
const Strings& PeRoots(const RootCaContainerData& data) { return std::get<2>(data); }
const std::string& Signature(const RootCaContainerData& data) { return std::get<3>(data); }
Status StatusOf(const RootCaContainerData& data) { return std::get<4>(data); }
const std::string& SigningInput(const RootCaContainerData& data) { return std::get<5>(data); }
const std::string& ContainerId(const RootCaContainerData& data) { return std::get<6>(data); }

// Leaves the status out on purpose: a refused container carries its reason there and must carry
// nothing else.
bool AllButStatusEmpty(const RootCaContainerData& data) {
    return Signers(data).empty() && V2gRoots(data).empty() && PeRoots(data).empty() && Signature(data).empty() &&
           SigningInput(data).empty() && ContainerId(data).empty();
}

// Header members of a valid container; a test replaces or removes some.
const std::map<std::string, std::string> kValidMembers = {
    {"alg", R"("ES256")"}, {"x5c", R"(["AQID","BAUG"])"}, {"cid", R"("C-1")"}, {"ts", R"("2030-06-01T00:00:00Z")"}};

// Values are JSON text, not plain strings. An empty value removes the member, so {"cid", ""} drops
// cid, while a member holding an empty JSON text is written as two quote characters. Keys that are
// not among the valid members, such as "cty", are added.
std::string HeaderJson(const std::map<std::string, std::string>& changes) {
    std::map<std::string, std::string> members = kValidMembers;
    for (const auto& [key, value] : changes) {
        if (value.empty()) {
            members.erase(key);
        } else {
            members[key] = value;
        }
    }
    // The map sorts its keys, so the text is the same on each run: alg, cid, ts, x5c. The opening
    // brace comes with the first member, so at least one member must remain for the result to be
    // JSON.
    std::string json;
    for (const auto& [key, value] : members) {
        json += (json.empty() ? "{\"" : ",\"") + key + "\":" + value;
    }
    return json + "}";
}

// The certificates inside the payload use the standard Base64 alphabet, while the payload part as
// a whole is encoded URL-safe. "+/+/" makes a mix-up of the two visible.
const std::string kPayload = R"({"V2gTrustAnchors":["BwgJ"],"PeTrustAnchors":["CgsM","+/+/"]})";
// The explicit length is needed because the octets include a zero; without it the string would end
// after three octets.
const std::string kSignature("\xfb\xff\xbf\x00\x01", 5);

// Encodes whatever text it is given, so a test can also pass a header or payload that is not JSON.
std::string Container(const std::string& header, const std::string& payload = kPayload,
                      const std::string& signature = kSignature) {
    return EncodePart(header) + "." + EncodePart(payload) + "." + EncodePart(signature);
}

// Written out by hand: the header part holds "_", the signature part "-" and
// "_"; the header has a member no check reads; the last PE root is standard
// Base64 with "+" and "/".
const std::string kHandWritten =
    "eyJhbGciOiJFUzI1NiIsIng1YyI6WyJBUUlEIiwiQkFVRyJdLCJjaWQiOiJDLTEiLCJ0cyI6IjIwMzAtMDYtMDFUMDA6MDA6MDBaIiwibm90ZSI6Ij"
    "8_"
    "Pj4ifQ==.eyJWMmdUcnVzdEFuY2hvcnMiOlsiQndnSiJdLCJQZVRydXN0QW5jaG9ycyI6WyJDZ3NNIiwiKy8rLyJdfQ==.-_-_AAE=";

TEST(ContainerHandlerExtract, AHandWrittenContainerGivesItsPartsAndTheSigningInputAsReceived) {
    ara::log::CaptureSink capture;
    const auto data = MakeContainerHandler()->ExtractData(kHandWritten);
    EXPECT_EQ(StatusOf(data), Status::E_RBC_PS_Ok);
    EXPECT_EQ(Signers(data), (Strings{"\x01\x02\x03", "\x04\x05\x06"}));
    EXPECT_EQ(V2gRoots(data), (Strings{"\x07\x08\x09"}));
    EXPECT_EQ(PeRoots(data), (Strings{"\x0a\x0b\x0c", "\xfb\xff\xbf"}));
    EXPECT_EQ(Signature(data), kSignature);
    // Cutting at the last dot leaves header, dot and payload, with neither the signature nor the
    // dot before it.
    EXPECT_EQ(SigningInput(data), kHandWritten.substr(0, kHandWritten.rfind('.')));
    EXPECT_EQ(ContainerId(data), "C-1");
    // "Container size = 5" counts the lists of header values handed to the check, one each for
    // alg, x5c, cid, ts and cty. It is five even though this header has no cty.
    for (const char* line :
         {"[CTHANDLER] String successfully split into 3 parts...", "[CTHANDLER] Got json values from header...",
          "[CTHANDLER] Checking container header validity...", "[CTHANDLER] Container size = 5",
          "[CTHANDLER] Header validation passed", "[CTHANDLER] Header has a correct format...",
          "[CTHANDLER] Decoding payload...", "[CTHANDLER] Decoding cert from V2gTrustAnchors..."}) {
        EXPECT_TRUE(capture.Contains(line)) << line;
    }
    // The text must match the handler's own spelling, "x5x" included. The count of two corresponds
    // to the two x5c entries.
    EXPECT_EQ(capture.Count("[CTHANDLER] Decoding cert from x5x..."), 2u);
    EXPECT_EQ(capture.Count("[CTHANDLER] Decoded cert from PeTrustAnchors..."), 2u);
}

TEST(ContainerHandlerExtract, TheSigningInputIsNotReencoded) {
    // The decoder takes a part without its "=" padding; re-encoding would add it back.
    std::string header = EncodePart(HeaderJson({}));
    // Guards the test itself: if the header happened to need no padding, removing it would change
    // nothing and the comparison below would prove nothing.
    ASSERT_EQ(header.back(), '=');
    // Removes one or two trailing signs alike, as the erase starts just after the last character
    // that is not "=".
    header.erase(header.find_last_not_of('=') + 1);
    const std::string text = header + "." + EncodePart(kPayload) + "." + EncodePart(kSignature);
    const auto data = MakeContainerHandler()->ExtractData(text);
    ASSERT_EQ(StatusOf(data), Status::E_RBC_PS_Ok);
    // A signature covers the exact characters received. If the handler put the padding back, a
    // valid signature over the unpadded text would no longer verify.
    EXPECT_EQ(SigningInput(data), header + "." + EncodePart(kPayload));
}

struct Case {
    const char* name;
    std::string container;
    Status status;
    std::string line;  // logged by the handler
};

// Turns a valid header part into one that uses a character of the standard alphabet, which the
// handler has to refuse.
std::string HeaderPartWith(char urlSafe, char standard) {
    // ">>>~~~???" makes the encoded header hold both "-" and "_".
    std::string part = EncodePart(HeaderJson({{"note", R"(">>>~~~???")"}}));
    // If the part did not hold the character, the replacement would do nothing and the case would
    // quietly test a valid container. EXPECT is used because ASSERT cannot be used in a function
    // that returns a value.
    EXPECT_NE(part.find(urlSafe), std::string::npos);
    std::replace(part.begin(), part.end(), urlSafe, standard);
    return part;
}

const char* const kAlgText = "[CTHANDLER] Container invalid. Invalid or missing _alg_ value...";
const char* const kX5cText = "[CTHANDLER] Container invalid. Invalid or missing _x5c_ value...";
const char* const kCidText = "[CTHANDLER] Container invalid. Invalid or missing _cid_ value...";
const char* const kTsText = "[CTHANDLER] Container invalid. Invalid or missing _ts_ value...";
const char* const kCtyText = "[CTHANDLER] Container invalid. _cty_ value should be missing...";
// Covers several causes: an empty header part, one with characters of the wrong alphabet, one that
// is not JSON, and an empty list of header values.
const char* const kNoData = "[CTHANDLER] Container invalid. No data found.";
const char* const kNotThreeParts = "[CTHANDLER] Container invalid. Encoded header / payload / signature missing...";
// Follows the more specific header messages, and is the sole line expected when a header value has
// the wrong JSON type, such as a number for alg.
const char* const kHeaderFailed = "[CTHANDLER] Header validation failed";
const char* const kPayloadText = "[CTHANDLER] Container invalid. Could not decode payload...";
const char* const kSignatureText = "[CTHANDLER] Container invalid. Could not decode signature, base64 invalid...";
const char* const kPassed = "[CTHANDLER] Header validation passed";

// Most cases spoil one thing in an otherwise valid container, so the expected status and line can
// be traced to that one change.
std::vector<Case> Cases() {
    // Carries its dots on both sides, so a case can join header, payload and signature directly
    // and leave one of them empty or unencoded.
    const std::string payload = "." + EncodePart(kPayload) + ".";
    const std::string signature = EncodePart(kSignature);
    // Missing, null and [] count alike as no value: cid and ts are refused for it, while cty
    // passes because it must be absent. An empty text does count as a value, so cty is refused
    // then. alg may be a plain text or a list holding one, but not two. x5c needs two entries; one
    // or three are refused. Payload and signature faults have statuses of their own.
    return {
        {"one dot", EncodePart(HeaderJson({})) + "." + EncodePart(kPayload), Status::E_RBC_PS_InvalidContainer,
         kNotThreeParts},
        {"three dots", Container(HeaderJson({})) + ".", Status::E_RBC_PS_InvalidContainer, kNotThreeParts},
        {"a leading dot", "." + EncodePart(kPayload) + "." + signature, Status::E_RBC_PS_InvalidContainer, kNoData},
        {"alg es256", Container(HeaderJson({{"alg", R"("es256")"}})), Status::E_RBC_PS_InvalidContainer, kAlgText},
        {"alg twice", Container(HeaderJson({{"alg", R"(["ES256","ES256"])"}})), Status::E_RBC_PS_InvalidContainer,
         kAlgText},
        {"alg missing", Container(HeaderJson({{"alg", ""}})), Status::E_RBC_PS_InvalidContainer, kAlgText},
        {"alg in an array", Container(HeaderJson({{"alg", R"(["ES256"])"}})), Status::E_RBC_PS_Ok, kPassed},
        {"x5c with one", Container(HeaderJson({{"x5c", R"(["AQID"])"}})), Status::E_RBC_PS_InvalidContainer, kX5cText},
        {"x5c with three", Container(HeaderJson({{"x5c", R"(["AQID","BAUG","BwgJ"])"}})),
         Status::E_RBC_PS_InvalidContainer, kX5cText},
        {"cid missing", Container(HeaderJson({{"cid", ""}})), Status::E_RBC_PS_InvalidContainer, kCidText},
        {"cid null", Container(HeaderJson({{"cid", "null"}})), Status::E_RBC_PS_InvalidContainer, kCidText},
        {"cid []", Container(HeaderJson({{"cid", "[]"}})), Status::E_RBC_PS_InvalidContainer, kCidText},
        {"ts missing", Container(HeaderJson({{"ts", ""}})), Status::E_RBC_PS_InvalidContainer, kTsText},
        {"ts null", Container(HeaderJson({{"ts", "null"}})), Status::E_RBC_PS_InvalidContainer, kTsText},
        {"ts []", Container(HeaderJson({{"ts", "[]"}})), Status::E_RBC_PS_InvalidContainer, kTsText},
        {"cty empty text", Container(HeaderJson({{"cty", R"("")"}})), Status::E_RBC_PS_InvalidContainer, kCtyText},
        {"cty null", Container(HeaderJson({{"cty", "null"}})), Status::E_RBC_PS_Ok, kPassed},
        {"cty []", Container(HeaderJson({{"cty", "[]"}})), Status::E_RBC_PS_Ok, kPassed},
        {"+ in the header", HeaderPartWith('-', '+') + payload + signature, Status::E_RBC_PS_InvalidContainer, kNoData},
        {"/ in the header", HeaderPartWith('_', '/') + payload + signature, Status::E_RBC_PS_InvalidContainer, kNoData},
        {"header not JSON", Container("alg=ES256"), Status::E_RBC_PS_InvalidContainer, kNoData},
        {"alg a number", Container(HeaderJson({{"alg", "5"}})), Status::E_RBC_PS_InvalidContainer, kHeaderFailed},
        {"x5c an object", Container(HeaderJson({{"x5c", R"({"a":"b"})"}})), Status::E_RBC_PS_InvalidContainer,
         kHeaderFailed},
        {"x5c holding a number", Container(HeaderJson({{"x5c", R"(["AQID",7])"}})), Status::E_RBC_PS_InvalidContainer,
         kHeaderFailed},
        {"header an array", Container(R"(["ES256"])"), Status::E_RBC_PS_InvalidContainer, kHeaderFailed},
        {"header a text", Container(R"("ES256")"), Status::E_RBC_PS_InvalidContainer, kHeaderFailed},
        {"payload not JSON", Container(HeaderJson({}), "V2gTrustAnchors"), Status::E_RBC_PS_InvalidPayload,
         kPayloadText},
        {"payload empty", EncodePart(HeaderJson({})) + ".." + signature, Status::E_RBC_PS_InvalidPayload, kPayloadText},
        {"payload roots a number", Container(HeaderJson({}), R"({"V2gTrustAnchors":1})"),
         Status::E_RBC_PS_InvalidPayload, kPayloadText},
        {"payload an array", Container(HeaderJson({}), "[]"), Status::E_RBC_PS_InvalidPayload, kPayloadText},
        {"signature empty", EncodePart(HeaderJson({})) + payload, Status::E_RBC_PS_InvalidSignature, kSignatureText},
        {"signature not Base64", EncodePart(HeaderJson({})) + payload + "!!", Status::E_RBC_PS_InvalidSignature,
         kSignatureText},
    };
}

TEST(ContainerHandlerExtract, EachRefusalHasItsStatusAndLineAndLeavesTheRestEmpty) {
    // One handler serves all the cases, so a refusal that left something behind would disturb the
    // cases after it.
    const auto handler = MakeContainerHandler();
    for (const auto& item : Cases()) {
        SCOPED_TRACE(item.name);
        // A new sink for each case keeps a line logged for an earlier container from satisfying
        // this one.
        ara::log::CaptureSink capture;
        // Declared outside the macro, since ASSERT_NO_THROW runs its statement in a scope of its
        // own. The handler must report bad input by status and not let a JSON or Base64 exception
        // escape.
        RootCaContainerData data;
        ASSERT_NO_THROW(data = handler->ExtractData(item.container));
        EXPECT_EQ(StatusOf(data), item.status);
        EXPECT_TRUE(capture.Contains(item.line)) << item.line;
        if (item.status == Status::E_RBC_PS_Ok) {
            EXPECT_EQ(ContainerId(data), "C-1");
        } else {
            EXPECT_TRUE(AllButStatusEmpty(data));
        }
        // A container with the wrong number of dots is turned away before its header is looked at,
        // so the header failure line is required just for the other refusals with this status.
        if (item.status == Status::E_RBC_PS_InvalidContainer && item.line != kNotThreeParts) {
            EXPECT_TRUE(capture.Contains(kHeaderFailed));
        }
    }
}

TEST(ContainerHandlerExtract, APayloadWithoutRootsGivesEmptyListsAndAnUndecodableRootAnEmptyEntry) {
    const auto handler = MakeContainerHandler();
    // Unknown payload members are ignored and missing root lists are no error: the status stays Ok
    // with both lists empty. Callers must be ready for a valid container that brings no roots.
    const auto none = handler->ExtractData(Container(HeaderJson({}), R"({"other":["AQID"]})"));
    EXPECT_EQ(StatusOf(none), Status::E_RBC_PS_Ok);
    EXPECT_TRUE(V2gRoots(none).empty());
    EXPECT_TRUE(PeRoots(none).empty());
    EXPECT_EQ(Signers(none).size(), 2u);

    // An entry that cannot be decoded keeps its place as an empty string, so "!" followed by
    // "BwgJ" gives two entries with the good one still at index 1. A caller has to look for empty
    // entries, as the status does not mention them. A null list counts as missing, whereas a
    // number in its place refuses the payload.
    const auto broken = handler->ExtractData(Container(HeaderJson({{"x5c", R"(["AQID","!"])"}}),
                                                       R"({"V2gTrustAnchors":["!","BwgJ"],"PeTrustAnchors":null})"));
    EXPECT_EQ(StatusOf(broken), Status::E_RBC_PS_Ok);
    EXPECT_EQ(Signers(broken), (Strings{"\x01\x02\x03", ""}));
    EXPECT_EQ(V2gRoots(broken), (Strings{"", "\x07\x08\x09"}));
    EXPECT_TRUE(PeRoots(broken).empty());
}

TEST(ContainerHandlerExtract, CheckHeaderContentsStopsAtTheFirstFailure) {
    ara::log::CaptureSink capture;
    const auto handler = MakeContainerHandler();
    // The lists stand for alg, x5c, cid, ts and cty in that order. Each of them is wrong here, yet
    // just the first may be reported.
    EXPECT_EQ(handler->CheckHeaderContents({{"es256"}, {}, {}, {}, {"x"}}), Status::E_RBC_PS_InvalidContainer);
    EXPECT_TRUE(capture.Contains(kAlgText));
    EXPECT_FALSE(capture.Contains(kX5cText));
    EXPECT_TRUE(capture.Contains(kHeaderFailed));

    // The alg line from the first call has to go, or the check that it is absent after the second
    // call would fail.
    capture.Clear();
    // With no lists at all the check must refuse before it reaches for the first one.
    EXPECT_EQ(handler->CheckHeaderContents({}), Status::E_RBC_PS_InvalidContainer);
    EXPECT_TRUE(capture.Contains("[CTHANDLER] Container size = 0"));
    EXPECT_TRUE(capture.Contains(kNoData));
    EXPECT_FALSE(capture.Contains(kAlgText));

    // Placeholder texts pass for the certificates, the id and the time: this step looks at how
    // many values there are, not at their format.
    EXPECT_EQ(handler->CheckHeaderContents({{"ES256"}, {"a", "b"}, {"c"}, {"t"}, {}}), Status::E_RBC_PS_Ok);
}

TEST(ContainerHandlerCsr, HeaderAndPayloadAreUrlSafeWithPaddingAndOnlyThreeHeaderMembers) {
    ara::log::CaptureSink capture;
    const auto handler = MakeContainerHandler();
    // Each member arrives as a list, but alg and ecuid are written as single texts and x5c as an
    // array. The newline in ecuid checks that JSON escaping is applied.
    const std::map<std::string, Strings> header = {
        {"alg", {"ES256"}}, {"ecuid", {"ECU-1\n"}}, {"x5c", {"A+/=", "B", "C"}}, {"extra", {"ignored"}}};
    const std::string payload("\xfb\xff\xbf\x00\x01", 5);  // "-_-_AAE=" in URL-safe Base64

    const std::string text = handler->CreateVehicleCSR_HeaderPayload(header, payload);
    // Compared character by character, so member order, the lack of blanks and the unescaped "/"
    // are all fixed by this text.
    const std::string expectedHeader = "{\"alg\":\"ES256\",\"ecuid\":\"ECU-1\\n\",\"x5c\":[\"A+/=\",\"B\",\"C\"]}";
    // The result ends with the payload part. The dot before the signature is not included and has
    // to be added by whoever joins the parts.
    EXPECT_EQ(text, EncodePart(expectedHeader) + ".-_-_AAE=");
    EXPECT_EQ(pnc::brant::DecodePart(text.substr(0, text.find('.'))), expectedHeader);
    EXPECT_TRUE(capture.Contains("[CTHANDLER] Creating Header + Payload part of brant container..."));
    EXPECT_TRUE(capture.Contains("[CTHANDLER] Creating Header + Payload part of brant container... after create json" +
                                 std::to_string(expectedHeader.size())));
    EXPECT_TRUE(
        capture.Contains("[CTHANDLER] Creating Header + Payload part of brant container after encoding "
                         "safeurl..."));

    // The same text without the additional member shows that it was left out of the header and had
    // no other effect.
    std::map<std::string, Strings> withoutExtra = header;
    withoutExtra.erase("extra");
    EXPECT_EQ(handler->CreateVehicleCSR_HeaderPayload(withoutExtra, payload), text);

    // A missing member yields an empty text instead of a partial header, so a caller must check
    // for that before appending a signature.
    EXPECT_EQ(handler->CreateVehicleCSR_HeaderPayload({{"alg", {"ES256"}}, {"x5c", {"A"}}}, payload), "")
        << "no ecuid, no header";
}

TEST(ContainerHandlerCsr, SignatureIsUrlSafeAndCertificatesStandardBase64) {
    ara::log::CaptureSink capture;
    const auto handler = MakeContainerHandler();
    // Five octets are one full group of three and two left over, which gives eight characters with
    // one "=". The zero octet must be encoded too, hence the explicit length.
    EXPECT_EQ(handler->CreateVehicleCSR_Signature(std::string("\xfb\xff\xbf\x00\x01", 5)), "-_-_AAE=");
    EXPECT_TRUE(capture.Contains("[CTHANDLER] Creating Signature part of brant container - size = 5"));
    // The same leading octets come out as "+/+/" here and as "-_-_" above, which tells the two
    // alphabets apart. One octet left over gives two "=" signs.
    EXPECT_EQ(handler->Base64EncodeCertificates(std::string("\xfb\xff\xbf\x01", 4)), "+/+/AQ==");
    EXPECT_TRUE(capture.Contains("[CTHANDLER]Base64 encoding certificate..."));
}

TEST(ContainerHandlerComponent, InitialisesOnce) {
    const auto handler = MakeContainerHandler();
    // A newly made handler is not initialised yet. The tests above use it in that state, so
    // extraction and CSR building do not depend on this call.
    EXPECT_FALSE(handler->IsFactoryDone());
    handler->InitComponentsFactory();
    // The repeated call must be harmless and leave the flag set.
    handler->InitComponentsFactory();
    EXPECT_TRUE(handler->IsFactoryDone());
}

TEST(ContainerHandlerConcurrency, ExtractionsOnSeveralThreadsKeepTheirOwnIds) {
    // The threads share this one handler, so results kept in its members during an extraction
    // could be overwritten by another thread.
    const auto handler = MakeContainerHandler();
    std::vector<std::unique_ptr<pnc::test::BoundedThread>> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, because the loop changes t while threads already
        // started are still running.
        threads.push_back(std::make_unique<pnc::test::BoundedThread>([handler, t] {
            for (int i = 0; i < 50; ++i) {
                // Gives 200 distinct ids over the four threads, for example "2-17", so a result
                // from another thread or an earlier round cannot pass as the right one.
                const std::string id = std::to_string(t) + "-" + std::to_string(i);
                // HeaderJson expects JSON text, so the id needs its own quotes.
                const auto data = handler->ExtractData(Container(HeaderJson({{"cid", "\"" + id + "\""}})));
                EXPECT_EQ(ContainerId(data), id);
            }
        }));
    }
    // Waits for the threads before the test returns, so that their failed checks are still counted
    // for this test.
    for (auto& thread : threads) {
        thread->Join();
    }
}

}  // namespace
