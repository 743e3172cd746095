#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "exi/Grammar.h"

namespace pnc::pnc_common {

// The ISO 15118-2 message grammar, reduced to a V2G_Message whose header holds
// SessionID, Notification and the XML signature and whose body holds a
// CertificateInstallationRes. Construct, initialize once, then only read:
// SharedGrammars holds the one the process uses.
class V2GGrammar : public Grammar {
public:
    // A message is an EXI document whose one root, V2G_Message, is global
    // element 76 of the schema, coded in 7 bits.
    static constexpr std::uint32_t kDocumentRootCode = 76;
    static constexpr std::uint32_t kDocumentRootWidth = 7;

    V2GGrammar();

    std::uint32_t get_elements_size() const override;
    std::uint32_t get_ed_idx() const override;

protected:
    // Namespace table positions.
    static constexpr std::int32_t NS4 = 0;
    static constexpr std::int32_t NS5 = 1;
    static constexpr std::int32_t NS6 = 2;
    static constexpr std::int32_t NS7 = 3;
    static constexpr std::int32_t NS8 = 4;
    // Type table positions that other entries refer to.
    static constexpr std::size_t STRING_TYPE = 19;
    static constexpr std::size_t EMAID_TYPE = 65;
    static constexpr std::size_t ID_TYPE = 68;
    static constexpr std::size_t ANY_URI_TYPE = 69;
    static constexpr std::size_t BASE64_BINARY_TYPE = 70;

    void generate_elements() override;
    // Runs the five parts in order; logs the outcome, throws nothing.
    void generate_types() override;
    void generate_namespaces() override;

    // Each part builds its share of the type table, but only when called by
    // generate_types in order; otherwise it logs and returns false.
    bool generate_types_misra_split_part_1(const std::string& caller);
    bool generate_types_misra_split_part_2(const std::string& caller);
    bool generate_types_misra_split_part_3(const std::string& caller);
    bool generate_types_misra_split_part_4(const std::string& caller);
    bool generate_types_misra_split_part_5(const std::string& caller);

    ElementType build_base64BinaryType(ElementType::configElement& scratch);
    ElementType build_sessionIDType(ElementType::configElement& scratch);
    ElementType build_DigestValueType(ElementType::configElement& scratch);
    ElementType build_string(ElementType::configElement& scratch);
    ElementType build_responseCodeType(ElementType::configElement& scratch);
    ElementType build_dHpublickeyType(ElementType::configElement& scratch);
    ElementType build_eMAIDType(ElementType::configElement& scratch);
    ElementType build_faultCodeType(ElementType::configElement& scratch);
    ElementType build_faultMsgType(ElementType::configElement& scratch);
    ElementType build_CertificateInstallationReqType(ElementType::configElement& scratch);
    ElementType build_Id(ElementType::configElement& scratch);
    ElementType build_AnyURI(ElementType::configElement& scratch);

    static void create_response_code_enumerations(std::vector<std::string>& names);

    // A type made from a filled record through the part's scratch record.
    static ElementType make_type(ElementType::configElement& scratch, ElementType::configElement filled);
    static ElementType::configElement record(std::int32_t namespace_ref, const std::string& name, ChType content,
                                             unsigned long flags, std::vector<const Element*> children = {},
                                             std::vector<Attribute> attributes = {},
                                             std::unique_ptr<Restrictions> restrictions = nullptr);
    // eMAID texts are 14 or 15 characters, on top of the string type.
    std::unique_ptr<Restrictions> emaid_restrictions() const;
    const Element* element(std::size_t index) const { return &m_elements[index]; }
    const ElementType* type_at(std::size_t index) const { return &m_types[index]; }

private:
    bool authorized(const std::string& caller, std::uint8_t part);
    template <typename Build>
    bool build_part(const std::string& caller, std::uint8_t part, Build build);

    std::string m_caller_token;
    std::uint8_t m_call_counter = 0;
    ara::log::Logger& m_logger;
};

}  // namespace pnc::pnc_common
