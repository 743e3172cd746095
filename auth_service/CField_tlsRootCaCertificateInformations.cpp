/*
 * Builds one record that sums up the installed root CAs and uses its Get as the start signal of
 * the authentication sequence. FieldGetterHandle checks the step, fills m_value through
 * Field_FillData and raises either the start or the sequence-error event. The start event is
 * wrapped so that a successful start also resets the handler's authentication data and marks the
 * first certificate to send. Filling and dumping share one table of hash members, whose order ties
 * slots to record members.
 */
#include "auth_service/CField_tlsRootCaCertificateInformations.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/log/Logging.h"

namespace pnc::pnc_service::pnc_auth {
namespace {

using Message = CFieldBase::ESMAuthenticationMessageType;
using pnc::pnc_utilities::ECertificateEnvironmetType;
using pnc::pnc_utilities::ECertificateSlotIdx_PE;
using pnc::pnc_utilities::ECertificateSlotIdx_V2G;
using InformationRecord = orvel::services::plugandchargeauth::datatypes::DT_tlsRootCaCertificateInformations_struct;
using Hash = nuva::com::optional<std::vector<std::uint8_t>>;

constexpr Message kInformationsMessage = Message::ESMAuthMsgType_tlsRootCaCertificateInformations;
constexpr std::uint8_t kIdByte = 6;
// The parentheses matter: with braces std::string would take the two values as a character list
// and hold two characters instead of 85 dots.
const std::string kDumpRule(85, '.');

// The hash members of V2G slots 1 to 5, then of PE slots 1 to 5, with their names.
struct Hash_member {
    // A pointer to member, so that one loop can reach the separately named members of a record.
    Hash InformationRecord::*member;
    const char* name;
};
// The order is relied on by Field_FillData: entries 0 to 4 are the V2G slots and 5 to 9 the PE
// slots. PE slot index 2, for example, is entry 5 + 2 = 7, tlsPeRootCaCertificateHash03. Moving an
// entry would put a hash under another slot's member.
const Hash_member kHashMembers[] = {
    {&InformationRecord::tlsv2gRootCaCertificateHash01, "tlsv2gRootCaCertificateHash01"},
    {&InformationRecord::tlsv2gRootCaCertificateHash02, "tlsv2gRootCaCertificateHash02"},
    {&InformationRecord::tlsV2gRootCaCertificateHash03, "tlsV2gRootCaCertificateHash03"},
    {&InformationRecord::tlsV2gRootCaCertificateHash04, "tlsV2gRootCaCertificateHash04"},
    {&InformationRecord::tlsV2gRootCaCertificateHash05, "tlsV2gRootCaCertificateHash05"},
    {&InformationRecord::tlsPeRootCaCertificateHash01, "tlsPeRootCaCertificateHash01"},
    {&InformationRecord::tlsPeRootCaCertificateHash02, "tlsPeRootCaCertificateHash02"},
    {&InformationRecord::tlsPeRootCaCertificateHash03, "tlsPeRootCaCertificateHash03"},
    {&InformationRecord::tlsPeRootCaCertificateHash04, "tlsPeRootCaCertificateHash04"},
    {&InformationRecord::tlsPeRootCaCertificateHash05, "tlsPeRootCaCertificateHash05"},
};
// Serves both as the loop bound and as the offset of the first PE entry, so it has to match the
// layout of kHashMembers.
constexpr std::size_t kSlotsPerEnvironment = 5;

// Each byte as the character of that value, followed by a blank.
template <typename Bytes>
std::string DumpBytes(const Bytes& bytes) {
    std::string text;
    for (const auto byte : bytes) {
        // Writes the raw character, not its number: the bytes 65 and 66 become "A B ", while a
        // byte such as 6 puts a control character into the log.
        text += static_cast<char>(byte);
        text += ' ';
    }
    return text;
}

}  // namespace

// The wrapper around the start event keeps the plain event function as its own capture and reads
// the certificate handler when it is called, not when it is built. Just a Get handler is
// registered, in line with HasSetter() being false.
CField_tlsRootCaCertificateInformations::CField_tlsRootCaCertificateInformations(
    SkeletonField& skeletonField, std::shared_ptr<CStateMachineAuthentication> stateMachine,
    std::shared_ptr<CCH_AbstractInterface> certificateHandler)
    : CFieldBase(std::move(stateMachine), std::move(certificateHandler)),
      FProcessEvent_sequence_error(
          MakeEventFunction(ESMAuthenticationEventType::ESMAuthEvent_sequence_error, kInformationsMessage)),
      FProcessEvent_start_auth_process([this, start = MakeEventFunction(
                                                  ESMAuthenticationEventType::ESMAuthEvent_start_authentication_process,
                                                  kInformationsMessage)](SMAProcessResult& result) {
          // A refused start returns before the handler is touched, so the marks of a running
          // sequence stay as they are. After that the order is reset, then mark, and the && chain
          // skips marking when the reset fails.
          if (!start(result)) {
              return false;
          }
          // A new sequence hands the root CAs out from the first valid slot on.
          return m_contracts_certificates_handler && m_contracts_certificates_handler->ResetAuthenticationDataRef() &&
                 m_contracts_certificates_handler->MarkFirstCertificateToSend();
      }),
      m_skeleton_field(skeletonField),
      m_logger(ara::log::CreateLogger("FINF", "PnC Auth Field - tlsRootCaCertificateInformations")) {
    m_skeleton_field.RegisterGetHandler([this] { return FieldGetterHandle(); });
    m_value.emplace_back();
}

void CField_tlsRootCaCertificateInformations::Update() {
    // Rebuilds m_value first, so the published record has empty masks and no hashes even if a Get
    // had filled in the real slots.
    FillDefaultInformations();
    m_skeleton_field.Update(m_value);
}

nuva::com::Future<CField_tlsRootCaCertificateInformations::FieldType>
CField_tlsRootCaCertificateInformations::FieldGetterHandle() {
    return HandleRequest<FieldType>(m_logger, "CField_tlsRootCaCertificateInformations::FieldGetterHandle() call",
                                    [this] {
                                        SMAProcessResult result;
                                        if (IsExecutable(kInformationsMessage)) {
                                            // The reply shows the slots as they were when the Get arrived.
                                            Field_FillData(false);
                                            // Comes after the fill because the event resets
                                            // handler data. The record is complete by now, so the
                                            // event's return value does not change the reply.
                                            FProcessEvent_start_auth_process(result);
                                        } else {
                                            // A Get at the wrong step receives the default record,
                                            // so the sender sees masks of 0 and not the real
                                            // slots.
                                            FillDefaultInformations();
                                            FProcessEvent_sequence_error(result);
                                        }
                                        return m_value;
                                    });
}

void CField_tlsRootCaCertificateInformations::Field_FillData(bool defaults) {
    InformationRecord record;
    record.id = MessageId(kIdByte);
    // The hash members are left unset on this path, which distinguishes the default record from a
    // filled one, where a slot's hash member is assigned even if the hash is empty.
    if (defaults || !m_contracts_certificates_handler) {
        record.bitIndexOfValidV2gRootCaCertificates = 0;
        record.bitIndexOfValidPeRootCaCertificates = 0;
    } else {
        const auto& handler = *m_contracts_certificates_handler;
        record.bitIndexOfValidV2gRootCaCertificates =
            handler.GetSlotBitIndexes_UInt8(ECertificateEnvironmetType::E_CET_V2G);
        record.bitIndexOfValidPeRootCaCertificates =
            handler.GetSlotBitIndexes_UInt8(ECertificateEnvironmetType::E_CET_PE);
        for (std::size_t slot = 0; slot < kSlotsPerEnvironment; ++slot) {
            // The loop index is cast straight to the slot type, so slot values have to run from 0
            // to 4 in table order. The PE loop below relies on the same and adds the offset on the
            // table side only.
            record.*kHashMembers[slot].member =
                handler.GetCertificateHashValue_V2G(static_cast<ECertificateSlotIdx_V2G>(slot));
        }
        for (std::size_t slot = 0; slot < kSlotsPerEnvironment; ++slot) {
            record.*kHashMembers[kSlotsPerEnvironment + slot].member =
                handler.GetCertificateHashValue_PE(static_cast<ECertificateSlotIdx_PE>(slot));
        }
    }
    // Replaces the whole list, so the value has exactly one record however often it is filled.
    m_value.assign(1, record);
}

void CField_tlsRootCaCertificateInformations::FillDefaultInformations() {
    Field_FillData(true);
}

void CField_tlsRootCaCertificateInformations::Dump_data_sent_unit_test() {
    constexpr const char* kPrefix = "CField_tlsRootCaCertificateInformations::Dump: ";
    for (const auto& record : m_value) {
        m_logger.LogInfo() << kDumpRule;
        // Members are optional and reading an unset one is not allowed, hence a test before each.
        // For a default record the log shows the id and the two masks, both 0, and no hash lines.
        if (record.id) {
            m_logger.LogInfo() << kPrefix << "id = " << DumpBytes(*record.id);
        }
        if (record.bitIndexOfValidV2gRootCaCertificates) {
            m_logger.LogInfo() << kPrefix << "bitIndexOfValidV2gRootCaCertificates = "
                               << static_cast<unsigned>(*record.bitIndexOfValidV2gRootCaCertificates);
        }
        if (record.bitIndexOfValidPeRootCaCertificates) {
            m_logger.LogInfo() << kPrefix << "bitIndexOfValidPeRootCaCertificates = "
                               << static_cast<unsigned>(*record.bitIndexOfValidPeRootCaCertificates);
        }
        for (const auto& hash : kHashMembers) {
            if (record.*hash.member) {
                m_logger.LogInfo() << kPrefix << hash.name << " = " << DumpBytes(*(record.*hash.member));
            }
        }
        m_logger.LogInfo() << kDumpRule;
    }
}

}  // namespace pnc::pnc_service::pnc_auth
