#pragma once

#include <boost/property_tree/ptree.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/Base64Interface.h"
#include "platform/log/Logger.h"
#include "zorn_manager/CertificateInstallationResDataInterface.h"

namespace pnc::pnc_zorn::pnc_certificate_administration {

// Reads one CertificateInstallationRes that the EXI codec decoded into a
// tree. Holds references to the tree and the Base64 coder, which the caller
// keeps alive; one object serves one installation on one thread.
//
// Signed body elements are paired with digests by their Ids: slot i is the
// i-th body element other than ResponseCode and SAProvisioningCertificateChain,
// and its digest is that of the one Reference whose URI is "#" followed by its
// Id, whatever the Ids are called ("id1", "ID1", ...) and in whatever order
// the References stand.
class CertificateInstallationResData : public CertificateInstallationResDataInterface {
public:
    CertificateInstallationResData(const boost::property_tree::ptree& tree,
                                   const pnc::pnc_common::Base64Interface& base64);

    // Built on the first call and kept; a failed build is tried again on the
    // next call.
    const std::optional<CertInstResData>& get_cert_inst_res_data() const override;
    FragmentsData build_fragments_data() const override;

private:
    // One signed body element: its key in the tree, its Id and its subtree.
    struct SignedElement {
        std::string key;
        std::string id;
        const boost::property_tree::ptree* element;
    };

    // Certificate, then the SubCertificates, of the response's chain.
    std::vector<std::string> build_certificate_chain_binary(const boost::property_tree::ptree& response,
                                                            const std::string& chain_name) const;
    // Four elements with four distinct Ids, or none.
    static std::vector<SignedElement> signed_elements(const boost::property_tree::ptree& response);
    // The digests for the Ids, in their order: one Reference for each Id and
    // no other Reference, or none.
    std::vector<std::string> build_digests(const boost::property_tree::ptree& signed_info,
                                           const std::vector<SignedElement>& elements) const;
    std::vector<std::string> build_exi_fragments(const std::vector<SignedElement>& elements) const;
    // The value of the element's only attribute when it has that name.
    static std::optional<std::string> only_attribute(const boost::property_tree::ptree& element,
                                                     const std::string& name);

    ara::log::Logger& m_logger;
    const pnc::pnc_common::Base64Interface& m_base64;
    const boost::property_tree::ptree& m_tree;
    mutable std::optional<CertInstResData> m_cert_inst_res_data;
};

}  // namespace pnc::pnc_zorn::pnc_certificate_administration
