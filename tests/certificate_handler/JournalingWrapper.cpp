#include "tests/certificate_handler/JournalingWrapper.h"

namespace pnc::action_test {

bool JournalingWrapper::Connect_tee() const {
    m_journal.Add(m_name + " connect");
    return CCryptoLibraryWrapperBotan_new_NUVA::Connect_tee();
}

void JournalingWrapper::Disconnect_tee() {
    m_journal.Add(m_name + " disconnect");
    CCryptoLibraryWrapperBotan_new_NUVA::Disconnect_tee();
}

bool JournalingWrapper::ValidateFragmentsWithDigest(const FragmentData_& fragment) const {
    m_journal.Add(m_name + " fragment");
    if (on_fragment) {
        on_fragment();
    }
    return CCryptoLibraryWrapperBotan_new_NUVA::ValidateFragmentsWithDigest(fragment);
}

bool JournalingWrapper::CreateNewPKeyPair(const std::string& private_key_label, const std::string& public_key_label) {
    return !refuse_key_pairs && CCryptoLibraryWrapperBotan_new_NUVA::CreateNewPKeyPair(private_key_label, public_key_label);
}

}  // namespace pnc::action_test
