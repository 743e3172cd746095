#include "exi/V2GFragmentGrammar.h"

#include <utility>
#include <vector>

namespace pnc::pnc_common {
namespace {

// The fragment grammar's eMAID type lists 11 attribute and 244 child slots of
// which only "ns6:Id" is real; the slots still count in its event codes.
constexpr std::size_t kEmaidAttributeSlots = 11;
constexpr std::size_t kEmaidIdPosition = 4;
constexpr std::size_t kEmaidChildSlots = 244;

}  // namespace

std::uint32_t V2GFragmentGrammar::get_elements_size() const { return 245; }

std::uint32_t V2GFragmentGrammar::get_ed_idx() const { return 244; }

void V2GFragmentGrammar::generate_elements() {
    V2GGrammar::generate_elements();
    m_elements[60].index = 33;   // ContractSignatureCertChain
    m_elements[23].index = 34;   // ContractSignatureEncryptedPrivateKey
    m_elements[24].index = 45;   // DHpublickey
    m_elements[25].index = 236;  // eMAID
}

void V2GFragmentGrammar::generate_types() {
    V2GGrammar::generate_types();
    std::vector<Attribute> attributes(kEmaidAttributeSlots, Attribute(0xFFFFFFFF, "", nullptr, false));
    attributes[kEmaidIdPosition] = Attribute(0, "ns6:Id", type_at(ID_TYPE), false);
    ElementType::configElement scratch;
    m_types[EMAID_TYPE] = make_type(
        scratch,
        record(NS5, "EMAIDType", ChType::CH_STRING, ElementType::kSimple | ElementType::kAmbiguousQname,
               std::vector<const Element*>(kEmaidChildSlots, nullptr), std::move(attributes), emaid_restrictions()));
}

}  // namespace pnc::pnc_common
