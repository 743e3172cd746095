#include "tests/exi/MessageStream.h"

#include "exi/BitWriter.h"

namespace pnc::pnc_common::test {
namespace {

const char* const kCanonicalExi = "http://www.w3.org/TR/canonical-exi/";
const char* const kEcdsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#ecdsa-sha256";
const char* const kSha256 = "http://www.w3.org/2001/04/xmlenc#sha256";

class Events {
public:
    void code(std::uint32_t value, unsigned width) { m_writer.write(value, static_cast<std::uint8_t>(width)); }

    void unsigned_integer(std::uint64_t value) {
        do {
            std::uint32_t octet = value & 0x7F;
            value >>= 7;
            if (value != 0) {
                octet |= 0x80;
            }
            code(octet, 8);
        } while (value != 0);
    }

    void octets(const std::string& bytes) {
        for (const char byte : bytes) {
            code(static_cast<std::uint8_t>(byte), 8);
        }
    }

    // hexBinary and base64Binary content: the count, then the octets.
    void binary(const std::string& bytes) {
        unsigned_integer(bytes.size());
        octets(bytes);
    }

    // A literal string: its length plus 2, then the characters.
    void string(const std::string& text) {
        unsigned_integer(text.size() + 2);
        octets(text);
    }

    void required(const RequiredValue& value) {
        if (!value.text.empty()) {
            string(value.text);
            return;
        }
        unsigned_integer(0);
        if (value.hit_width != 0) {
            code(value.hit_index, value.hit_width);
        }
    }

    // A simple element: CH, its value, EE.
    void simple_binary(const std::string& bytes) {
        code(0, 1);
        binary(bytes);
        code(0, 1);
    }

    std::vector<std::uint8_t> bytes() const { return m_writer.get_buffer(); }

private:
    BitWriter m_writer;
};

void chain(Events& events, const std::string& id, const std::string& leaf, const std::vector<std::string>& subs) {
    if (!id.empty()) {
        events.code(0, 2);  // AT(ns6:Id) of [AT, SE(Certificate), UNDECL]
        events.string(id);
        events.code(0, 1);  // SE(Certificate) of [SE(Certificate), UNDECL]
    } else {
        events.code(1, 2);  // SE(Certificate)
    }
    events.simple_binary(leaf);
    if (subs.empty()) {
        events.code(1, 2);  // EE of [SE(SubCertificates), EE, UNDECL]
        return;
    }
    events.code(0, 2);  // SE(SubCertificates)
    for (std::size_t i = 0; i < subs.size(); ++i) {
        events.code(0, i == 0 ? 1 : 2);  // SE(Certificate): first of [SE, UNDECL], then of [SE, EE, UNDECL]
        events.simple_binary(subs[i]);
    }
    if (subs.size() < 4) {
        events.code(1, 2);  // EE of [SE(Certificate), EE, UNDECL]
    } else {
        events.code(0, 1);  // EE of [EE, UNDECL]: all four taken
    }
    events.code(0, 1);  // EE of the chain, [EE, UNDECL]
}

void signature(Events& events, const MessageStream& message) {
    events.code(1, 2);  // SE(SignedInfo) of [AT(Id), SE(SignedInfo), UNDECL]
    events.code(1, 2);  // SE(CanonicalizationMethod) of [AT(Id), SE, UNDECL]
    events.code(0, 1);  // AT(Algorithm), required
    events.required({kCanonicalExi});
    events.code(1, 2);  // EE of [SE(AnyOther), EE, UNDECL]
    events.code(0, 1);  // SE(SignatureMethod)
    events.code(0, 1);  // AT(Algorithm)
    events.required({kEcdsaSha256});
    events.code(2, 3);  // EE of the mixed [SE(placeholder), SE(AnyOther), EE, CH, UNDECL]
    events.code(0, 1);  // SE(Reference)
    events.code(2, 3);  // AT(URI) of [AT(Id), AT(Type), AT(URI), SE(Transforms), SE(DigestMethod), UNDECL]
    events.string(message.reference_uri);
    events.code(0, 2);  // SE(Transforms) of [SE(Transforms), SE(DigestMethod), UNDECL]
    events.code(0, 1);  // SE(Transform)
    events.code(0, 1);  // AT(Algorithm)
    events.required({kCanonicalExi});
    events.code(2, 3);  // EE of the mixed [SE(AnyOther), SE(placeholder), EE, CH, UNDECL]
    events.code(1, 2);  // EE of Transforms, [SE(Transform), EE, UNDECL]
    events.code(0, 1);  // SE(DigestMethod)
    events.code(0, 1);  // AT(Algorithm)
    events.required({kSha256});
    events.code(1, 2);  // EE of the mixed [SE(AnyOther), EE, CH, UNDECL]
    events.code(0, 1);  // SE(DigestValue)
    events.simple_binary(message.digest_value);
    events.code(0, 1);  // EE of Reference
    events.code(1, 2);  // EE of SignedInfo, [SE(Reference), EE, UNDECL]
    events.code(0, 1);  // SE(SignatureValue)
    if (!message.signature_value_id.empty()) {
        events.code(0, 2);  // AT(Id) of [AT(Id), CH, UNDECL]
        events.string(message.signature_value_id);
        events.code(0, 1);  // CH of [CH, UNDECL]
    } else {
        events.code(1, 2);  // CH
    }
    events.binary(message.signature_value);
    events.code(0, 1);  // EE of SignatureValue
    events.code(2, 2);  // EE of Signature, [SE(KeyInfo), SE(Object), EE, UNDECL]
}

}  // namespace

std::vector<std::uint8_t> MessageStream::bytes() const {
    Events events;
    events.code(0x80, 8);  // EXI header
    events.code(76, 7);    // V2G_Message
    events.code(0, 1);     // SE(Header)
    events.code(0, 1);     // SE(SessionID)
    events.simple_binary(session_id);
    if (with_signature) {
        events.code(1, 2);  // SE(Signature) of [SE(Notification), SE(Signature), EE, UNDECL]
        signature(events, *this);
        events.code(0, 1);  // EE of Header
    } else {
        events.code(2, 2);  // EE of Header
    }
    events.code(0, 1);          // SE(Body)
    events.code(body_code, 6);  // one of 34 messages, EE, UNDECL
    events.code(0, 1);          // SE(ResponseCode)
    events.code(0, 1);          // CH
    events.code(response_code, 5);
    events.code(0, 1);  // EE of ResponseCode
    events.code(0, 1);  // SE(SAProvisioningCertificateChain)
    chain(events, "", sa_leaf, sa_sub_certificates);
    events.code(0, 1);  // SE(ContractSignatureCertChain)
    chain(events, contract_chain_id, contract_leaf, contract_sub_certificates);
    events.code(0, 1);  // SE(ContractSignatureEncryptedPrivateKey)
    events.code(0, 1);  // AT(ns6:Id), required
    events.required(encrypted_key_id);
    events.simple_binary(encrypted_key);
    events.code(0, 1);  // SE(DHpublickey)
    events.code(0, 1);  // AT(ns6:Id)
    events.required(dh_public_key_id);
    events.simple_binary(dh_public_key);
    events.code(0, 1);  // SE(eMAID)
    events.code(0, 1);  // AT(ns6:Id)
    events.required(emaid_id);
    events.code(0, 1);  // CH
    events.string(emaid);
    events.code(0, 1);  // EE of eMAID
    events.code(0, 1);  // EE of CertificateInstallationRes
    events.code(0, 1);  // EE of Body
    events.code(0, 1);  // EE of V2G_Message
    std::vector<std::uint8_t> stream = events.bytes();
    stream.insert(stream.end(), trailing.begin(), trailing.end());
    return stream;
}

}  // namespace pnc::pnc_common::test
