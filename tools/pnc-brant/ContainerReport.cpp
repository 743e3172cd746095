/*
 * Turns container text into a printable report and a verdict on its signature. ContainerReport::Of
 * decodes all three parts, takes the key from the header's first certificate, checks the signature
 * over the parts as they were received and then describes the payload. A signature that does not
 * match is a result, while anything unreadable is an exception, so a caller gets a whole report or
 * none.
 */
#include "tools/pnc-brant/ContainerReport.h"

#include <botan/base64.h>
#include <botan/ecc_key.h>
#include <botan/hex.h>
#include <botan/pkcs10.h>
#include <botan/pkix_types.h>
#include <botan/x509cert.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "tools/pnc-brant/BrantText.h"

namespace pnc::brant {
namespace {

std::unique_ptr<Botan::Public_Key> SignerKey(const std::string& header) {
    // With exceptions turned off, malformed text gives a discarded value, so it shares one message
    // with valid JSON of another kind, such as [1].
    const auto json = nlohmann::json::parse(header, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        throw std::runtime_error("the header is not a JSON object");
    }
    const auto x5c = json.find("x5c");
    // The order counts: front() may only be called once the value is known to be an array with an
    // entry.
    if (x5c == json.end() || !x5c->is_array() || x5c->empty() || !x5c->front().is_string()) {
        throw std::runtime_error("the header holds no \"x5c\" certificate to check the signature with");
    }
    try {
        // Certificates inside the header use standard Base64, so DecodePart, which refuses "+" and
        // "/", does not fit here.
        const auto der = Botan::base64_decode(x5c->front().get<std::string>());
        return Botan::X509_Certificate(std::vector<std::uint8_t>(der.begin(), der.end())).load_subject_public_key();
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("the first \"x5c\" certificate cannot be read: ") + e.what());
    }
}

std::string DescribePayload(const std::string& payload) {
    // Only tests the syntax; the payload is printed as received, with its own spacing and member
    // order.
    if (nlohmann::json::accept(payload)) {
        return "payload: " + payload + "\n";
    }
    try {
        const Botan::PKCS10_Request request(std::vector<std::uint8_t>(payload.begin(), payload.end()));
        const std::unique_ptr<Botan::Public_Key> key(request.subject_public_key());
        std::string keyText = key->algo_name();
        // Other key types are shown by algorithm name alone. An uncompressed P-256 point is 65
        // octets, so 130 lower-case hex digits beginning with 04.
        if (const auto* ec = dynamic_cast<const Botan::EC_PublicKey*>(key.get())) {
            keyText += " " + ec->domain().get_curve_oid().to_formatted_string() + " " +
                       Botan::hex_encode(ec->public_point().encode(Botan::PointGFp::UNCOMPRESSED), false);
        }
        std::ostringstream text;
        text << "request subject: " << request.subject_dn().to_string() << "\nrequest key: " << keyText << "\n";
        return text.str();
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("the payload is neither JSON nor a certificate signing request: ") +
                                 e.what());
    }
}

}  // namespace

ContainerReport ContainerReport::Of(const std::string& container) {
    const std::vector<std::string> parts = SplitParts(container);
    const std::string header = DecodePart(parts[0]);
    const std::string payload = DecodePart(parts[1]);
    const std::string signature = DecodePart(parts[2]);
    const auto key = SignerKey(header);

    ContainerReport report;
    report.signature_ok = Verifies(parts[0] + "." + parts[1], signature, *key);
    report.text = "header: " + header + "\n" + DescribePayload(payload) +
                  (report.signature_ok ? "signature ok\n" : "signature bad\n");
    return report;
}

}  // namespace pnc::brant
