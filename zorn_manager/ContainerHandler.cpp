/*
 * Takes apart signed containers of three Base64url parts, header, payload and signature joined by
 * dots, and builds the matching parts for a vehicle CSR. Reading goes in that order: the header
 * must pass all its checks before the payload is decoded, and the signature comes last. The
 * handler does not verify the signature; it returns the signature, the signer certificates and the
 * exact signed text for the caller to do so. Failures are reported through the status in the
 * result, with the reason in the log.
 */
#include "zorn_manager/ContainerHandler.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_service_container_handler {
namespace {

using Status = ContainerHandler::Status;
using ValueLists = ContainerHandler::ValueLists;

// These values index the lists that the parser returns, so they must follow the order of
// m_header_keys in the constructor; reordering one without the other makes the checks read the
// wrong field.
enum HeaderKey : std::size_t { kAlg = 0, kX5c = 1, kCid = 2, kTs = 3, kCty = 4 };
// Tied in the same way to the order of m_payload_keys.
enum PayloadKey : std::size_t { kV2gTrustAnchors = 0, kPeTrustAnchors = 1 };

constexpr char kSeparator = '.';

// The values of one key; none when the parser gave fewer lists.
const std::vector<std::string>& ValuesOf(const ValueLists& lists, std::size_t key) {
    // Static, because the function returns a reference and a local empty list would be gone by
    // then.
    static const std::vector<std::string> kNone;
    return key < lists.size() ? lists[key] : kNone;
}

// Every "." separates: empty parts are kept.
std::vector<std::string> SplitParts(const std::string& container) {
    // Starts with one empty part, so the number of parts is the number of dots plus one: "a..b"
    // gives "a", "" and "b", and an empty container gives a single empty part.
    std::vector<std::string> parts(1);
    for (const char c : container) {
        if (c == kSeparator) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

}  // namespace

ContainerHandler::ContainerHandler(std::shared_ptr<pnc_common::Base64Interface> base64,
                                   std::shared_ptr<pnc_common::JsonParserInterface> jsonParser)
    : m_logger(ara::log::CreateLogger("CTHD", "Container handler logger")),
      m_base64(std::move(base64)),
      m_json_parser(std::move(jsonParser)),
      m_header_keys{"alg", "x5c", "cid", "ts", "cty"},
      m_payload_keys{"V2gTrustAnchors", "PeTrustAnchors"} {}

void ContainerHandler::InitComponentsFactory() {
    if (m_factory_done) {
        return;
    }
    m_factory_done = true;
}

// Decodes into locals and fills the result at the very end, so a refused container gives its
// caller a status and no certificates.
RootCaContainerData ContainerHandler::ExtractData(const std::string& container) {
    RootCaContainerData result;
    // Binds by position: the names must stay in the order in which RootCaContainerData declares
    // its members.
    auto& [signers, v2gRoots, peRoots, signature, status, signingInput, containerId] = result;
    // Set up front so that the early returns for a wrong part count or a bad header need not set
    // it; payload and signature failures replace it with their own status.
    status = Status::E_RBC_PS_InvalidContainer;

    const std::vector<std::string> parts = SplitParts(container);
    if (parts.size() != 3) {
        m_logger.LogError() << "[CTHANDLER] Container invalid. Encoded header / payload / signature missing...";
        return result;
    }
    m_logger.LogInfo() << "[CTHANDLER] String successfully split into 3 parts...";

    const std::optional<ValueLists> header = ReadValues(m_base64->DecodeSafeURL(parts[0]), m_header_keys);
    if (!header) {
        m_logger.LogError() << "[CTHANDLER] Header validation failed";
        return result;
    }
    m_logger.LogInfo() << "[CTHANDLER] Got json values from header...";
    if (CheckHeaderContents(*header) != Status::E_RBC_PS_Ok) {
        return result;
    }
    m_logger.LogInfo() << "[CTHANDLER] Header has a correct format...";

    std::vector<std::string> decodedSigners;
    // The x5c entries use the standard Base64 alphabet, unlike the container parts around them, so
    // they go through Decode and not DecodeSafeURL. The trust anchors below are decoded the same
    // way.
    for (const auto& text : ValuesOf(*header, kX5c)) {
        m_logger.LogInfo() << "[CTHANDLER] Decoding cert from x5x...";
        decodedSigners.push_back(m_base64->Decode(text));
    }
    // front() needs a non-empty list, which CIDExists has established; if there are several
    // values, the first one counts.
    std::string decodedId = ValuesOf(*header, kCid).front();

    m_logger.LogInfo() << "[CTHANDLER] Decoding payload...";
    const std::optional<ValueLists> payload = ReadValues(m_base64->DecodeSafeURL(parts[1]), m_payload_keys);
    // The parser must return a list for both keys, but a list may be empty: a payload with V2G
    // anchors and no PE anchors passes with zero PE roots.
    if (!payload || payload->size() != m_payload_keys.size()) {
        m_logger.LogError() << "[CTHANDLER] Container invalid. Could not decode payload...";
        status = Status::E_RBC_PS_InvalidPayload;
        return result;
    }
    std::vector<std::string> decodedV2g;
    for (const auto& text : ValuesOf(*payload, kV2gTrustAnchors)) {
        m_logger.LogInfo() << "[CTHANDLER] Decoding cert from V2gTrustAnchors...";
        decodedV2g.push_back(m_base64->Decode(text));
    }
    std::vector<std::string> decodedPe;
    for (const auto& text : ValuesOf(*payload, kPeTrustAnchors)) {
        decodedPe.push_back(m_base64->Decode(text));
        m_logger.LogInfo() << "[CTHANDLER] Decoded cert from PeTrustAnchors...";
    }

    std::string decodedSignature = m_base64->DecodeSafeURL(parts[2]);
    if (decodedSignature.empty()) {
        m_logger.LogError() << "[CTHANDLER] Container invalid. Could not decode signature, base64 invalid...";
        status = Status::E_RBC_PS_InvalidSignature;
        return result;
    }

    signers = std::move(decodedSigners);
    v2gRoots = std::move(decodedV2g);
    peRoots = std::move(decodedPe);
    signature = std::move(decodedSignature);
    // The signature covers the encoded text, so the parts are joined again as received. Encoding
    // the decoded JSON anew could give different characters and make verification fail.
    signingInput = parts[0] + kSeparator + parts[1];
    containerId = std::move(decodedId);
    status = Status::E_RBC_PS_Ok;
    return result;
}

// Turns any exception from the parser into an absent value. That differs from a present but empty
// set of lists, which HeaderExists refuses for the header and the size check for the payload.
std::optional<ValueLists> ContainerHandler::ReadValues(const std::string& json, const std::vector<std::string>& keys) {
    try {
        return m_json_parser->GetValues(json, keys);
    } catch (const std::exception& e) {
        m_logger.LogError() << "[CTHANDLER] Container invalid. Values other than texts: " << e.what();
    } catch (...) {
        m_logger.LogError() << "[CTHANDLER] Container invalid. Values other than texts";
    }
    return std::nullopt;
}

// The checks are chained with &&, so the first failure ends the chain and is the one whose reason
// is logged. HeaderExists stands first so that an empty header is reported as missing data, not as
// a bad alg. The size logged is the number of key lists, not of bytes.
ContainerHandler::Status ContainerHandler::CheckHeaderContents(const ValueLists& header) {
    m_logger.LogInfo() << "[CTHANDLER] Checking container header validity...";
    m_logger.LogInfo() << "[CTHANDLER] Container size = " << header.size();
    Status status = Status::E_RBC_PS_Ok;
    const bool passed = HeaderExists(header, status) && AlgIsES256(header, status) &&
                        X5CHas2Certificates(header, status) && CIDExists(header, status) && TSExists(header, status) &&
                        CTYExists(header, status);
    if (!passed) {
        m_logger.LogError() << "[CTHANDLER] Header validation failed";
        return status;
    }
    m_logger.LogInfo() << "[CTHANDLER] Header validation passed";
    return status;
}

// Refuse returns false, so "condition || Refuse(...)" logs and sets the status just when the
// condition fails. The other checks use the same form.
bool ContainerHandler::HeaderExists(const ValueLists& header, Status& status) {
    return !header.empty() || Refuse("[CTHANDLER] Container invalid. No data found.", status);
}

// Needs exactly one value, compared case-sensitively: "es256" or a list of two is refused.
bool ContainerHandler::AlgIsES256(const ValueLists& header, Status& status) {
    const auto& alg = ValuesOf(header, kAlg);
    return (alg.size() == 1 && alg.front() == "ES256") ||
           Refuse("[CTHANDLER] Container invalid. Invalid or missing _alg_ value...", status);
}

// Counts entries, so one or three are refused; their contents are not decoded until the whole
// header has passed.
bool ContainerHandler::X5CHas2Certificates(const ValueLists& header, Status& status) {
    return ValuesOf(header, kX5c).size() == 2 ||
           Refuse("[CTHANDLER] Container invalid. Invalid or missing _x5c_ value...", status);
}

bool ContainerHandler::CIDExists(const ValueLists& header, Status& status) {
    return !ValuesOf(header, kCid).empty() ||
           Refuse("[CTHANDLER] Container invalid. Invalid or missing _cid_ value...", status);
}

// Tests presence alone; the value is not parsed here.
bool ContainerHandler::TSExists(const ValueLists& header, Status& status) {
    return !ValuesOf(header, kTs).empty() ||
           Refuse("[CTHANDLER] Container invalid. Invalid or missing _ts_ value...", status);
}

// The reverse of its neighbours: it passes when the key has no values, including when the parser
// returned fewer than five lists.
bool ContainerHandler::CTYExists(const ValueLists& header, Status& status) {
    return ValuesOf(header, kCty).empty() ||
           Refuse("[CTHANDLER] Container invalid. _cty_ value should be missing...", status);
}

bool ContainerHandler::Refuse(const char* text, Status& status) {
    m_logger.LogError() << text;
    status = Status::E_RBC_PS_InvalidContainer;
    return false;
}

// Returns the text that is to be signed, "header.payload" with both parts encoded. The caller adds
// a separator and the result of CreateVehicleCSR_Signature to complete the container.
std::string ContainerHandler::CreateVehicleCSR_HeaderPayload(
    const std::map<std::string, std::vector<std::string>>& header, const std::string& payload) {
    m_logger.LogInfo() << "[CTHANDLER] Creating Header + Payload part of brant container...";
    std::map<std::string, std::vector<std::string>> values = header;
    const std::string json = m_json_parser->CreateJson(values);
    m_logger.LogInfo() << "[CTHANDLER] Creating Header + Payload part of brant container... after create json"
                       << json.size();
    // Without this, a header that could not be written as JSON would still give text with an empty
    // first part.
    if (json.empty()) {
        return {};
    }
    std::string text = m_base64->EncodeSafeURL(json) + kSeparator + m_base64->EncodeSafeURL(payload);
    m_logger.LogInfo() << "[CTHANDLER] Creating Header + Payload part of brant container after encoding safeurl...";
    return text;
}

// Expects the raw signature octets and returns them encoded, without a leading separator.
std::string ContainerHandler::CreateVehicleCSR_Signature(const std::string& signature) {
    m_logger.LogInfo() << "[CTHANDLER] Creating Signature part of brant container - size = " << signature.size();
    return m_base64->EncodeSafeURL(signature);
}

// Standard Base64, the form that Decode reads back for x5c entries, and not the URL alphabet used
// for whole container parts.
std::string ContainerHandler::Base64EncodeCertificates(const std::string& certificate) {
    m_logger.LogInfo() << "[CTHANDLER]Base64 encoding certificate...";
    return m_base64->Encode(certificate);
}

}  // namespace pnc::pnc_service::pnc_service_container_handler
