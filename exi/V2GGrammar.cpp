/*
 * Fills the element, type and namespace tables that describe a CertificateInstallationRes message
 * to the EXI codec. Elements point at type slots and types list pointers to elements, so a link
 * can be made before its target is filled, but neither table may be reallocated afterwards. The
 * types are built in five parts, whose order is checked with a token and a step counter kept in
 * the object. V2GFragmentGrammar runs the same steps and then overwrites single entries, so it
 * depends on the slot numbers used here.
 */
#include "exi/V2GGrammar.h"

#include <exception>
#include <utility>

#include "exi/EnumerationRestriction.h"
#include "exi/MaxLengthRestriction.h"
#include "exi/MinLengthRestriction.h"
#include "platform/log/Logging.h"

namespace pnc::pnc_common {
namespace {

// get_elements_size returns the same number as a literal, so the two have to change together. The
// highest slot that generate_elements fills is 60.
constexpr std::size_t kElementCount = 64;
// The highest type slot is BASE64_BINARY_TYPE at 70, so 71 is the smallest size that holds them
// all.
constexpr std::size_t kTypeCount = 71;
// Any non-empty text serves, as long as generate_types stores and passes the same.
const char* const kCallerToken = "V2GGrammar::generate_types";
// An element table entry that stays a placeholder; child lists point at it
// where the schema has an element this grammar leaves out.
constexpr std::size_t kPlaceholderEntry = 14;

// The list owns its restrictions through unique_ptr, which cannot be copied out of a braced list,
// so it is filled with push_back.
Restrictions::List max_length(std::uint32_t bytes) {
    Restrictions::List list;
    list.push_back(std::make_unique<MaxLengthRestriction>(bytes));
    return list;
}

}  // namespace

// Only the table sizes go to the base here. The generate functions are virtual, and a call from
// this constructor would not reach the overrides of V2GFragmentGrammar, so the tables are filled
// later, when the grammar is initialized.
V2GGrammar::V2GGrammar() : Grammar(kElementCount, kTypeCount), m_logger(ara::log::CreateLogger("VGGM", "V2GGrammar")) {}

std::uint32_t V2GGrammar::get_elements_size() const { return 64; }

// The largest 32-bit value, which is no index of the 64-entry table. The fragment grammar returns
// a real index, 244, instead.
std::uint32_t V2GGrammar::get_ed_idx() const { return 0xFFFFFFFF; }

// Up to 18, an element and its type have the same number; from 21 on they differ.
// V2GFragmentGrammar changes the index of entries 23, 24, 25 and 60 after this has run, so moving
// one of them means changing that class too.
void V2GGrammar::generate_elements() {
    const auto unbounded = static_cast<std::uint32_t>(m_unbounded);
    // One number sets both the table slot and the index stored in the element. The element keeps
    // the address of its type slot, not a copy, so it sees whatever generate_types puts there.
    const auto put = [this](std::uint32_t index, std::uint32_t min, std::uint32_t max, std::size_t type,
                            const char* name) { m_elements[index] = Element(min, max, index, type_at(type), name); };
    put(0, 1, 1, 0, "V2G_Message");
    put(1, 1, 1, 1, "Header");
    put(2, 1, 1, 2, "Body");
    put(3, 1, 1, 3, "SessionID");
    put(4, 0, 1, 4, "Notification");
    put(5, 0, 1, 5, "Signature");
    put(6, 1, 1, 6, "SignedInfo");
    put(7, 1, 1, 7, "SignatureValue");
    put(8, 0, 1, 8, "KeyInfo");
    put(9, 0, unbounded, 9, "Object");
    put(10, 1, 1, 10, "CanonicalizationMethod");
    put(11, 1, 1, 11, "SignatureMethod");
    put(12, 1, unbounded, 12, "Reference");
    put(13, 0, unbounded, 13, "AnyOther");
    // Slot 14 gets no entry between these two lines: kPlaceholderEntry relies on it staying as it
    // was constructed.
    put(15, 0, 1, 15, "Transforms");
    put(16, 1, 1, 16, "DigestMethod");
    put(17, 1, 1, 17, "DigestValue");
    put(18, 1, unbounded, 18, "Transform");
    put(21, 1, 1, 56, "ResponseCode");
    put(22, 1, 1, 57, "SAProvisioningCertificateChain");
    put(23, 1, 1, 61, "ContractSignatureEncryptedPrivateKey");
    put(24, 1, 1, 63, "DHpublickey");
    put(25, 1, 1, EMAID_TYPE, "eMAID");
    // 26 is the leaf of a chain, 27 a sub-CA certificate; by name the first wins.
    put(26, 1, 1, 58, "Certificate");
    // A separate entry is needed because the limits belong to the element, not the type: the leaf
    // occurs exactly once, a sub-CA certificate one to four times, and both use type 58.
    put(27, 1, 4, 58, "Certificate");
    put(28, 0, 1, 59, "SubCertificates");
    put(35, 0, 1, 27, "CertificateInstallationRes");
    // Uses type 57 like SAProvisioningCertificateChain, so a change to that type affects both
    // chains.
    put(60, 1, 1, 57, "ContractSignatureCertChain");
}

void V2GGrammar::generate_types() {
    // Both values are set anew on each run. Without the reset, a second run would enter part 1
    // with the counter at 6 and be refused.
    m_caller_token = kCallerToken;
    m_call_counter = 0;
    // The && stops at the first part that fails, so the later parts do not run and their slots
    // keep what they held before.
    const bool built =
        generate_types_misra_split_part_1(kCallerToken) && generate_types_misra_split_part_2(kCallerToken) &&
        generate_types_misra_split_part_3(kCallerToken) && generate_types_misra_split_part_4(kCallerToken) &&
        generate_types_misra_split_part_5(kCallerToken);
    if (built) {
        m_logger.LogInfo() << "V2GGrammar::generate_types SUCCESSFULLY! ";
    } else {
        m_logger.LogInfo() << "V2GGrammar::generate_types FAILED! ";
    }
}

// The order is fixed by the constants NS4 to NS8, which are positions in this list: NS5 is 1, the
// second line. The entries are appended, so the list must be empty beforehand or every position
// shifts. The prefixes also end up in the tree keys, such as "ns5:eMAID", which SignedParts looks
// up by text.
void V2GGrammar::generate_namespaces() {
    namespaces.emplace_back("xmlns:ns4=\"http://www.w3.org/2000/09/xmldsig#\"");
    namespaces.emplace_back("xmlns:ns5=\"urn:iso:15118:2:2013:MsgBody\"");
    namespaces.emplace_back("xmlns:ns6=\"urn:iso:15118:2:2013:MsgDataTypes\"");
    namespaces.emplace_back("xmlns:ns7=\"urn:iso:15118:2:2013:MsgDef\"");
    namespaces.emplace_back("xmlns:ns8=\"urn:iso:15118:2:2013:MsgHeader\"");
    namespaces.emplace_back("xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"");
    namespaces.emplace_back("xmlns:ns3=\"http://www.w3.org/2001/XMLSchema\"");
}

// Accepts a part only if the caller passes the stored token and the part is next in line. An empty
// token, as before the first generate_types, is refused.
bool V2GGrammar::authorized(const std::string& caller, std::uint8_t part) {
    // The step is counted before the check, so a refused call uses it up too. If part 2 is called
    // first, the counter is 1 and the call fails; part 1 called next meets a counter of 2 and
    // fails as well.
    ++m_call_counter;
    if (m_caller_token.empty() || m_caller_token != caller || m_call_counter != part) {
        m_logger.LogError() << "Caller of generate_types_misra_split_part_" << part
                            << " not authorized or the order of calls are wrong! ";
        return false;
    }
    return true;
}

// The frame shared by the five parts: check the order, run the builder with a scratch record that
// lives for this part only, and turn a standard exception into a logged false. Slots assigned
// before the exception keep their new types.
template <typename Build>
bool V2GGrammar::build_part(const std::string& caller, std::uint8_t part, Build build) {
    if (!authorized(caller, part)) {
        return false;
    }
    try {
        ElementType::configElement scratch;
        build(scratch);
    } catch (const std::exception&) {
        m_logger.LogError() << "Routine generate_types_misra_split_part_" << part << " failed for an exception! ";
        return false;
    }
    return true;
}

bool V2GGrammar::generate_types_misra_split_part_1(const std::string& caller) {
    return build_part(caller, 1, [this](ElementType::configElement& scratch) {
        // Parts 4 and 5 use this slot as the base type of their restrictions, so it is filled
        // ahead of them.
        m_types[BASE64_BINARY_TYPE] = build_base64BinaryType(scratch);
        m_types[0] = make_type(
            scratch, record(NS7, "V2G_MessageType", ChType::CH_NONE, ElementType::kNoFlag, {element(1), element(2)}));
        m_types[1] = make_type(scratch, record(NS7, "MessageHeaderType", ChType::CH_NONE, ElementType::kNoFlag,
                                               {element(3), element(4), element(5)}));
        // The message element is child 6 of 34, which fixes its 6-bit code.
        std::vector<const Element*> messages(34, element(kPlaceholderEntry));
        // The other 33 children point at the placeholder and have to stay in the list: 34 children
        // need 6 bits because 5 bits reach only 32, and a shorter list would also move the message
        // away from position 6.
        messages[6] = element(35);
        m_types[2] =
            make_type(scratch, record(NS7, "BodyType", ChType::CH_NONE, ElementType::kAbstract, std::move(messages)));
        m_types[3] = build_sessionIDType(scratch);
    });
}

bool V2GGrammar::generate_types_misra_split_part_2(const std::string& caller) {
    return build_part(caller, 2, [this](ElementType::configElement& scratch) {
        // Part 5 fills the ID_TYPE and ANY_URI_TYPE slots, so these attributes point at types that
        // are not built yet. Algorithm carries the required flag, Id does not.
        const Attribute id(0, "Id", type_at(ID_TYPE), false);
        const Attribute algorithm(0, "Algorithm", type_at(ANY_URI_TYPE), m_required);
        m_types[5] = make_type(scratch, record(NS4, "SignatureType", ChType::CH_NONE, ElementType::kNoFlag,
                                               {element(6), element(7), element(8), element(9)}, {id}));
        m_types[6] = make_type(scratch, record(NS4, "SignedInfoType", ChType::CH_NONE, ElementType::kNoFlag,
                                               {element(10), element(11), element(12)}, {id}));
        m_types[10] = make_type(scratch, record(NS4, "CanonicalizationMethodType", ChType::CH_NONE,
                                                ElementType::kNoFlag, {element(13)}, {algorithm}));
        // The placeholder comes first here and keeps AnyOther at child position 1. TransformType
        // in part 3 has the two the other way round, so the lists are not interchangeable.
        m_types[11] = make_type(scratch, record(NS4, "SignatureMethodType", ChType::CH_NONE, ElementType::kMixed,
                                                {element(kPlaceholderEntry), element(13)}, {algorithm}));
    });
}

bool V2GGrammar::generate_types_misra_split_part_3(const std::string& caller) {
    return build_part(caller, 3, [this](ElementType::configElement& scratch) {
        const Attribute id(0, "Id", type_at(ID_TYPE), false);
        const Attribute algorithm(0, "Algorithm", type_at(ANY_URI_TYPE), m_required);
        // The attributes stand in name order, Id, Type, URI, which is the order in which
        // schema-informed EXI codes them. A new one has to go in at its sorted place.
        m_types[12] = make_type(scratch, record(NS4, "ReferenceType", ChType::CH_NONE, ElementType::kNoFlag,
                                                {element(15), element(16), element(17)},
                                                {id, Attribute(0, "Type", type_at(ANY_URI_TYPE), false),
                                                 Attribute(0, "URI", type_at(ANY_URI_TYPE), false)}));
        m_types[15] =
            make_type(scratch, record(NS4, "TransformsType", ChType::CH_NONE, ElementType::kNoFlag, {element(18)}));
        m_types[16] = make_type(
            scratch, record(NS4, "DigestMethodType", ChType::CH_NONE, ElementType::kMixed, {element(13)}, {algorithm}));
        m_types[17] = build_DigestValueType(scratch);
        m_types[18] = make_type(scratch, record(NS4, "TransformType", ChType::CH_NONE, ElementType::kMixed,
                                                {element(13), element(kPlaceholderEntry)}, {algorithm}));
        m_types[STRING_TYPE] = build_string(scratch);
        // SignatureType from part 2 already leads here through element 7. That works because the
        // element holds the slot's address, and assigning to the slot leaves the address
        // unchanged.
        m_types[7] = make_type(
            scratch, record(NS4, "SignatureValueType", ChType::CH_BASE64_BINARY, ElementType::kSimple, {}, {id}));
    });
}

bool V2GGrammar::generate_types_misra_split_part_4(const std::string& caller) {
    return build_part(caller, 4, [this](ElementType::configElement& scratch) {
        // The list, not the table number, sets the order of the children, which is why 60 stands
        // between 22 and 23: the contract chain follows the provisioning chain and precedes the
        // private key.
        m_types[27] =
            make_type(scratch, record(NS5, "CertificateInstallationResType", ChType::CH_NONE, ElementType::kNoFlag,
                                      {element(21), element(22), element(60), element(23), element(24), element(25)}));
        m_types[56] = build_responseCodeType(scratch);
        // The Id is not required because both chains share this type: requiring it would also
        // demand one of SAProvisioningCertificateChain, which SignedParts counts as unsigned.
        m_types[57] =
            make_type(scratch, record(NS5, "CertificateChainType", ChType::CH_NONE, ElementType::kNoFlag,
                                      {element(26), element(28)}, {Attribute(0, "ns6:Id", type_at(ID_TYPE), false)}));
        // Serves leaf and sub-CA certificates alike, so the limit of 800 bytes holds for each
        // certificate, not for the chain.
        m_types[58] =
            make_type(scratch, record(NS6, "certificateType", ChType::CH_BASE64_BINARY, ElementType::kSimple, {}, {},
                                      std::make_unique<Restrictions>(type_at(BASE64_BINARY_TYPE), max_length(800))));
        // Takes element 27, not 26, though both are named "Certificate": only 27 allows up to four
        // in a row.
        m_types[59] = make_type(
            scratch, record(NS6, "SubCertificatesType", ChType::CH_NONE, ElementType::kNoFlag, {element(27)}));
    });
}

bool V2GGrammar::generate_types_misra_split_part_5(const std::string& caller) {
    return build_part(caller, 5, [this](ElementType::configElement& scratch) {
        // Unlike the chains in part 4, the private key, the DH public key and the eMAID each have
        // a type of their own, so the Id can be required for them.
        const Attribute required_id(0, "ns6:Id", type_at(ID_TYPE), m_required);
        m_types[20] =
            make_type(scratch, record(NS5, "privateKeyType", ChType::CH_BASE64_BINARY, ElementType::kSimple, {}, {},
                                      std::make_unique<Restrictions>(type_at(BASE64_BINARY_TYPE), max_length(48))));
        m_types[61] = make_type(scratch, record(NS5, "ContractSignatureEncryptedPrivateKeyType",
                                                ChType::CH_BASE64_BINARY, ElementType::kSimple, {}, {required_id}));
        m_types[62] = build_dHpublickeyType(scratch);
        // The empty list adds no limit here; the bound of 65 bytes sits in slot 62, which this
        // type names as its base and which is filled just before.
        m_types[63] = make_type(
            scratch, record(NS5, "DiffieHellmanPublickeyType", ChType::CH_BASE64_BINARY, ElementType::kSimple, {},
                            {required_id}, std::make_unique<Restrictions>(type_at(62), Restrictions::List{})));
        m_types[64] = build_eMAIDType(scratch);
        // V2GFragmentGrammar replaces this slot after the base run with a type that has many more
        // attribute and child slots. The length limits are the same in both, since each calls
        // emaid_restrictions.
        m_types[EMAID_TYPE] = make_type(scratch, record(NS5, "EMAIDType", ChType::CH_STRING, ElementType::kSimple, {},
                                                        {required_id}, emaid_restrictions()));
        m_types[66] = build_faultCodeType(scratch);
        m_types[67] = build_faultMsgType(scratch);
        m_types[26] = build_CertificateInstallationReqType(scratch);
        // The Id and URI attributes of parts 2 to 5 already point at these last two slots, so the
        // type table is usable only after all five parts have succeeded.
        m_types[ID_TYPE] = build_Id(scratch);
        m_types[ANY_URI_TYPE] = build_AnyURI(scratch);
    });
}

ElementType V2GGrammar::build_base64BinaryType(ElementType::configElement& scratch) {
    return make_type(scratch, record(NS7, "base64BinaryType", ChType::CH_BASE64_BINARY, ElementType::kSimple));
}

// Up to 8 bytes, with no lower limit and no base type, so a shorter session ID is within the
// bound.
ElementType V2GGrammar::build_sessionIDType(ElementType::configElement& scratch) {
    return make_type(scratch, record(NS8, "sessionIDType", ChType::CH_HEX_BINARY, ElementType::kSimple, {}, {},
                                     std::make_unique<Restrictions>(max_length(8))));
}

ElementType V2GGrammar::build_DigestValueType(ElementType::configElement& scratch) {
    return make_type(scratch, record(NS4, "DigestValueType", ChType::CH_BASE64_BINARY, ElementType::kSimple));
}

ElementType V2GGrammar::build_string(ElementType::configElement& scratch) {
    return make_type(scratch, record(NS4, "string", ChType::CH_STRING, ElementType::kSimple));
}

// The names are filled in first because the bound is taken from their number, 26. Taken earlier,
// it would be 0.
ElementType V2GGrammar::build_responseCodeType(ElementType::configElement& scratch) {
    ElementType::configElement filled = record(NS5, "responseCodeType", ChType::CH_ENUMERATION, ElementType::kSimple);
    create_response_code_enumerations(filled.enumeration);
    Restrictions::List bound;
    bound.push_back(std::make_unique<EnumerationRestriction>(static_cast<std::uint32_t>(filled.enumeration.size())));
    filled.restrictions = std::make_unique<Restrictions>(std::move(bound));
    return make_type(scratch, std::move(filled));
}

ElementType V2GGrammar::build_dHpublickeyType(ElementType::configElement& scratch) {
    return make_type(scratch, record(NS5, "dHpublickeyType", ChType::CH_BASE64_BINARY, ElementType::kSimple, {}, {},
                                     std::make_unique<Restrictions>(max_length(65))));
}

// A plain string without length limits. The 14 to 15 characters belong to the type in slot
// EMAID_TYPE, whose name differs from this one only in the case of its first letter.
ElementType V2GGrammar::build_eMAIDType(ElementType::configElement& scratch) {
    return make_type(scratch, record(NS5, "eMAIDType", ChType::CH_STRING, ElementType::kSimple));
}

ElementType V2GGrammar::build_faultCodeType(ElementType::configElement& scratch) {
    return make_type(scratch, record(NS8, "faultCodeType", ChType::CH_STRING_LOOKUP, ElementType::kSimple));
}

ElementType V2GGrammar::build_faultMsgType(ElementType::configElement& scratch) {
    return make_type(scratch, record(NS8, "faultMsgType", ChType::CH_STRING, ElementType::kSimple, {}, {},
                                     std::make_unique<Restrictions>(max_length(64))));
}

ElementType V2GGrammar::build_CertificateInstallationReqType(ElementType::configElement& scratch) {
    return make_type(scratch, record(NS8, "CertificateInstallationReqType", ChType::CH_STRING, ElementType::kSimple));
}

ElementType V2GGrammar::build_Id(ElementType::configElement& scratch) {
    return make_type(scratch, record(NS4, "Id", ChType::CH_STRING, ElementType::kSimple));
}

ElementType V2GGrammar::build_AnyURI(ElementType::configElement& scratch) {
    return make_type(scratch, record(NS4, "AnyURI", ChType::CH_STRING, ElementType::kSimple));
}

// The place of a name in the list is its code: "OK" is 0, "FAILED" is 4 and
// "FAILED_CertificateRevoked" is 25. A name inserted in the middle would shift all codes after it,
// and a 33rd name would no longer fit in 5 bits. The names are appended, so the vector passed in
// has to be empty.
void V2GGrammar::create_response_code_enumerations(std::vector<std::string>& names) {
    // Wire indexes follow the published enumeration; all 26 fit in 5 bits.
    for (const char* name : {"OK",
                             "OK_NewSessionEstablished",
                             "OK_OldSessionJoined",
                             "OK_CertificateExpiresSoon",
                             "FAILED",
                             "FAILED_SequenceError",
                             "FAILED_ServiceIDInvalid",
                             "FAILED_UnknownSession",
                             "FAILED_ServiceSelectionInvalid",
                             "FAILED_PaymentSelectionInvalid",
                             "FAILED_CertificateExpired",
                             "FAILED_SignatureError",
                             "FAILED_NoCertificateAvailable",
                             "FAILED_CertChainError",
                             "FAILED_ChallengeInvalid",
                             "FAILED_ContractCanceled",
                             "FAILED_WrongChargeParameter",
                             "FAILED_PowerDeliveryNotApplied",
                             "FAILED_TariffSelectionInvalid",
                             "FAILED_ChargingProfileInvalid",
                             "FAILED_MeteringSignatureNotValid",
                             "FAILED_NoChargeServiceSelected",
                             "FAILED_WrongEnergyTransferMode",
                             "FAILED_ContactorError",
                             "FAILED_CertificateNotAllowedAtThisEVSE",
                             "FAILED_CertificateRevoked"}) {
        names.emplace_back(name);
    }
}

// Builds a new object on each call because every type owns its restrictions. The base is the
// address of the string slot, which part 3 fills before part 5 calls this.
std::unique_ptr<Restrictions> V2GGrammar::emaid_restrictions() const {
    Restrictions::List length;
    length.push_back(std::make_unique<MinLengthRestriction>(14));
    length.push_back(std::make_unique<MaxLengthRestriction>(15));
    return std::make_unique<Restrictions>(type_at(STRING_TYPE), std::move(length));
}

// The record passes through scratch and is moved out again, so scratch holds nothing usable
// afterwards. The next call assigns it as a whole before reading it, so nothing carries over from
// one type to the next.
ElementType V2GGrammar::make_type(ElementType::configElement& scratch, ElementType::configElement filled) {
    scratch = std::move(filled);
    return ElementType(std::move(scratch));
}

// Lists and restrictions are taken by value and moved in, so a caller's named attribute, such as
// id in part 2, is copied and can be used again. A null restrictions pointer means the type has no
// limits. The enumeration stays empty here; build_responseCodeType fills it in afterwards.
ElementType::configElement V2GGrammar::record(std::int32_t namespace_ref, const std::string& name, ChType content,
                                              unsigned long flags, std::vector<const Element*> children,
                                              std::vector<Attribute> attributes,
                                              std::unique_ptr<Restrictions> restrictions) {
    ElementType::configElement filled;
    filled.namespace_ref = namespace_ref;
    filled.name = name;
    filled.elements = std::move(children);
    filled.attributes = std::move(attributes);
    filled.CH = content;
    filled.flags = flags;
    filled.restrictions = std::move(restrictions);
    return filled;
}

}  // namespace pnc::pnc_common
