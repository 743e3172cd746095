/*
 * Turns a decoded CertificateInstallationRes tree into the raw octets that contract validation and
 * installation work on. Two independent paths read the same tree. One collects the certificate
 * chains, signature, keys and eMAID into a cached record. The other lists the signed body
 * elements, matches them to the References in SignedInfo, then re-encodes each as an EXI fragment
 * beside its digest. Missing nodes surface as property_tree exceptions, which both public methods
 * catch, log and turn into an empty result, so the private helpers may throw freely.
 */
#include "zorn_manager/CertificateInstallationResData.h"

#include <array>
#include <exception>

#include "exi/SignedParts.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_zorn::pnc_certificate_administration {
namespace {

using boost::property_tree::ptree;

// The two subtrees everything is read from, each looked up once: a path is
// parsed and walked key by key at every lookup.
const std::string kResponsePath = "ns7:V2G_Message.ns7:Body.ns5:CertificateInstallationRes";
// The default property_tree separator is ".", so each path names three nested keys; the "ns"
// prefixes are part of the keys and must match the decoder's text exactly.
const std::string kSignaturePath = "ns7:V2G_Message.ns7:Header.ns4:Signature";
// Must equal the length of the FragmentsData array, because build_fragments_data writes one pair
// for each index below this count.
const std::size_t kSignedElementCount = 4;

std::string AsText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Body elements that are not signed on their own.
bool IsUnsigned(const std::string& key) {
    // property_tree keeps an element's XML attributes in a child named "<xmlattr>", so a walk over
    // the body's children meets it like an element and has to skip it.
    return key == "ns5:ResponseCode" || key == "ns5:SAProvisioningCertificateChain" || key == "<xmlattr>";
}

}  // namespace

CertificateInstallationResData::CertificateInstallationResData(const ptree& tree,
                                                               const pnc::pnc_common::Base64Interface& base64)
    : m_logger(ara::log::CreateLogger("CertificateInstallationResData", "CertificateInstallationResData logger")),
      m_base64(base64),
      m_tree(tree) {}

// Fills a local record first and moves it into the cache as the last step. A failure halfway, such
// as a missing eMAID after both chains were decoded, therefore leaves the cache empty instead of
// half filled. The returned reference points at the member and lives as long as this object.
const std::optional<CertificateInstallationResData::CertInstResData>&
CertificateInstallationResData::get_cert_inst_res_data() const {
    if (m_cert_inst_res_data) {
        return m_cert_inst_res_data;
    }
    CertInstResData record;
    try {
        const ptree& response = m_tree.get_child(kResponsePath);
        const ptree& signature = m_tree.get_child(kSignaturePath);
        record.contract_cert_chain = build_certificate_chain_binary(response, "ContractSignatureCertChain");
        record.sa_prov_cert_chain = build_certificate_chain_binary(response, "SAProvisioningCertificateChain");

        const std::string signature_value = signature.get<std::string>("ns4:SignatureValue");
        m_logger.LogInfo() << "[Zorn_Mngr] b64_signature_value: " << signature_value;
        record.signature_value = m_base64.Decode(signature_value);

        const ptree& signed_info = signature.get_child("ns4:SignedInfo");
        m_logger.LogInfo() << "[Zorn_Mngr] SignedInfo child elements: " << signed_info.size();
        record.signed_info_exi = AsText(pnc::pnc_common::SignedParts::encode_signed_info(signed_info));

        // The key is encrypted, but it is still the contract's secret: kept out of the usual log.
        const std::string encrypted_key = response.get<std::string>("ns5:ContractSignatureEncryptedPrivateKey");
        m_logger.LogDebug() << "[Zorn_Mngr] b64_contract_signature_enc_private_key: " << encrypted_key;
        record.encrypted_private_key = m_base64.Decode(encrypted_key);

        const std::string dh_public_key = response.get<std::string>("ns5:DHpublickey");
        m_logger.LogInfo() << "[Zorn_Mngr] b64_dh_pub_key: " << dh_public_key;
        record.dh_pub_key = m_base64.Decode(dh_public_key);

        record.contract_emaid = response.get<std::string>("ns5:eMAID");
        m_logger.LogInfo() << "[Zorn_Mngr] emaid: " << record.contract_emaid;
    } catch (const boost::property_tree::ptree_bad_path& error) {
        // A missing node lands here, and the message names the path that was not found. Other
        // failures, such as an exception while SignedInfo is encoded, go to the handler below.
        m_logger.LogWarn() << "[Zorn_Mngr] exception: " << error.what();
        return m_cert_inst_res_data;
    } catch (...) {
        m_logger.LogWarn() << "[Zorn_Mngr] exception";
        return m_cert_inst_res_data;
    }
    m_cert_inst_res_data = std::move(record);
    return m_cert_inst_res_data;
}

// Works without the cached record. Elements come first because their order defines the slots,
// digests second, and the encoding last, so nothing is encoded for a message whose References do
// not match. The elements hold pointers into m_tree, which stays in place throughout.
CertificateInstallationResData::FragmentsData CertificateInstallationResData::build_fragments_data() const {
    try {
        const std::vector<SignedElement> elements = signed_elements(m_tree.get_child(kResponsePath));
        // build_digests reads elements[0] to elements[3] without checking the size, so an empty
        // list must stop here.
        if (elements.empty()) {
            return {};
        }
        const std::vector<std::string> digests =
            build_digests(m_tree.get_child(kSignaturePath).get_child("ns4:SignedInfo"), elements);
        if (digests.empty()) {
            return {};
        }
        const std::vector<std::string> fragments = build_exi_fragments(elements);
        FragmentsData pairs;
        // Both vectors have four entries in element order at this point, so index i means the same
        // body element in each.
        for (std::size_t i = 0; i < kSignedElementCount; ++i) {
            pairs[i] = {fragments[i], digests[i]};
        }
        return pairs;
    } catch (const std::exception& error) {
        m_logger.LogWarn() << "[Zorn_Mngr] exception: " << error.what();
    } catch (...) {
        m_logger.LogWarn() << "[Zorn_Mngr] exception build fragments data: ";
    }
    return {};
}

// The name comes without its "ns5:" prefix. Both Certificate and SubCertificates must exist or
// property_tree throws; an empty SubCertificates gives a chain of one. The reserve counts the leaf
// too: two sub-certificates need room for three entries.
std::vector<std::string> CertificateInstallationResData::build_certificate_chain_binary(
    const ptree& response, const std::string& chain_name) const {
    const ptree& certificates = response.get_child("ns5:" + chain_name);
    std::vector<std::string> chain = {m_base64.Decode(certificates.get<std::string>("ns6:Certificate"))};
    const ptree& sub_certificates = certificates.get_child("ns6:SubCertificates");
    chain.reserve(sub_certificates.size() + 1);
    for (const auto& certificate : sub_certificates) {
        chain.push_back(m_base64.Decode(certificate.second.data()));
    }
    return chain;
}

// One bad element empties the whole list. With the Ids "id1", "id2", "id3", "id1" the fourth
// equals the first and nothing is returned; a fifth signed element fails the count at the end. The
// stored pointers refer to nodes of the given tree, so the result must not outlive it.
std::vector<CertificateInstallationResData::SignedElement> CertificateInstallationResData::signed_elements(
    const ptree& response) {
    std::vector<SignedElement> elements;
    for (const auto& [key, element] : response) {
        if (IsUnsigned(key)) {
            continue;
        }
        const std::optional<std::string> id = only_attribute(element, "ns6:Id");
        if (!id || id->empty()) {
            return {};
        }
        for (const SignedElement& earlier : elements) {
            if (earlier.id == *id) {
                return {};
            }
        }
        elements.push_back({key, *id, &element});
    }
    if (elements.size() != kSignedElementCount) {
        return {};
    }
    return elements;
}

// Finds the slot for each Reference by comparing its URI with "#" plus each Id. For the Ids "id1"
// to "id4", the URI "#id3" stops at slot 2. An unknown URI, or none, runs on to slot 4 and is
// refused, as is a second "#id3", because slot 2 is already marked.
std::vector<std::string> CertificateInstallationResData::build_digests(const ptree& signed_info,
                                                                       const std::vector<SignedElement>& elements) const {
    std::vector<std::string> digests(kSignedElementCount);
    std::array<bool, kSignedElementCount> referenced{};
    const auto refuse = [this] {
        m_logger.LogWarn() << "[Zorn_Mngr] Invalid reference index for a digest";
        m_logger.LogInfo() << "[Zorn_Mngr] Digests size:" << 0;
        return std::vector<std::string>();
    };
    for (const auto& [key, reference] : signed_info) {
        if (key != "ns4:Reference") {
            continue;
        }
        const std::optional<std::string> uri = only_attribute(reference, "URI");
        std::size_t slot = 0;
        while (slot < kSignedElementCount && (!uri || *uri != "#" + elements[slot].id)) {
            ++slot;
        }
        if (slot == kSignedElementCount || referenced[slot]) {
            return refuse();
        }
        referenced[slot] = true;
        // A Reference without a DigestValue still marks its slot as found, and the digest there
        // stays an empty string.
        if (const auto digest = reference.get_child_optional("ns4:DigestValue")) {
            digests[slot] = m_base64.Decode(digest->data());
        }
    }
    // Unknown and repeated References were refused above, so what is left to catch is an Id that
    // no Reference named.
    for (const bool found : referenced) {
        if (!found) {
            return refuse();
        }
    }
    m_logger.LogInfo() << "[Zorn_Mngr] Digests size:" << digests.size();
    return digests;
}

std::vector<std::string> CertificateInstallationResData::build_exi_fragments(
    const std::vector<SignedElement>& elements) const {
    std::vector<std::string> fragments;
    fragments.reserve(elements.size());
    for (const SignedElement& signed_element : elements) {
        fragments.push_back(AsText(pnc::pnc_common::SignedParts::encode_fragment(signed_element.key,
                                                                                 *signed_element.element)));
        // The fragment is already appended here, hence the minus one: the first is logged as index
        // 0.
        m_logger.LogWarn() << "[Zorn_Mngr] " << "Index: " << fragments.size() - 1
                           << " FRAGMENT SIZE: " << fragments.back().size() << " Id: " << signed_element.id;
    }
    return fragments;
}

// Any further attribute beside the named one also gives no value, so an element with "ns6:Id" and
// a second attribute counts as having no Id.
std::optional<std::string> CertificateInstallationResData::only_attribute(const ptree& element,
                                                                          const std::string& name) {
    const auto attributes = element.get_child_optional("<xmlattr>");
    if (!attributes || attributes->size() != 1 || attributes->front().first != name) {
        return std::nullopt;
    }
    return attributes->front().second.data();
}

}  // namespace pnc::pnc_zorn::pnc_certificate_administration
