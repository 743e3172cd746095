/*
 * Puts test controls in front of a real crypto wrapper: calls are noted in a journal, can be held
 * on hooks or made to fail, and otherwise go on to the base class. Removals and relabellings of
 * single objects pass through one shared counter, which decides by their position in the sequence
 * whether they reach the token. The other faults are plain switches that stay in force until the
 * test clears them. A refused call returns before the base class is entered, so it leaves the
 * token as it was.
 */
#include "tests/certificate_handler/JournalingWrapper.h"

namespace pnc::action_test {

bool JournalingWrapper::Connect_tee() const {
    // Noted before the attempt, so the journal also holds a connect that then fails.
    m_journal.Add(m_name + " connect");
    return CCryptoLibraryWrapperBotan_new_NUVA::Connect_tee();
}

void JournalingWrapper::Disconnect_tee() {
    m_journal.Add(m_name + " disconnect");
    CCryptoLibraryWrapperBotan_new_NUVA::Disconnect_tee();
}

bool JournalingWrapper::ValidateFragmentsWithDigest(const FragmentData_& fragment) const {
    m_journal.Add(m_name + " fragment");
    // Runs after the journal entry and before the check, so a test that blocks here already finds
    // the fragment noted.
    if (on_fragment) {
        on_fragment();
    }
    return CCryptoLibraryWrapperBotan_new_NUVA::ValidateFragmentsWithDigest(fragment);
}

bool JournalingWrapper::CreateNewPKeyPair(const std::string& private_key_label, const std::string& public_key_label) {
    const bool created = !refuse_key_pairs &&
                         CCryptoLibraryWrapperBotan_new_NUVA::CreateNewPKeyPair(private_key_label, public_key_label);
    // Unlike the connect entries, this one follows the call: a refused or failed creation leaves
    // no entry.
    if (created) {
        m_journal.Add(m_name + " key pair");
    }
    return created;
}

bool JournalingWrapper::RemovePrivateKeyFromStore(const std::string& label) {
    return !Refused() && CCryptoLibraryWrapperBotan_new_NUVA::RemovePrivateKeyFromStore(label);
}

bool JournalingWrapper::RemovePublicKeyFromStore(const std::string& label) {
    return !Refused() && CCryptoLibraryWrapperBotan_new_NUVA::RemovePublicKeyFromStore(label);
}

bool JournalingWrapper::RemoveCrtX509FromStore(const std::string& label) {
    return !Refused() && CCryptoLibraryWrapperBotan_new_NUVA::RemoveCrtX509FromStore(label);
}

bool JournalingWrapper::RemoveListOfCrtX509FromStore_ByLabel(const std::forward_list<std::string>& labels) {
    return !refuse_certificate_lists &&
           CCryptoLibraryWrapperBotan_new_NUVA::RemoveListOfCrtX509FromStore_ByLabel(labels);
}

bool JournalingWrapper::RemoveListOfCrtX509FromStore_ByObjType(const std::forward_list<std::string>& labels) {
    return !refuse_certificate_lists &&
           CCryptoLibraryWrapperBotan_new_NUVA::RemoveListOfCrtX509FromStore_ByObjType(labels);
}

bool JournalingWrapper::RelabelPrivateKeyInStore(const std::string& label, const std::string& new_label) {
    // Refused() comes first so that a relabelling is counted and reported to on_change even while
    // refuse_relabellings turns it down.
    return !Refused() && !refuse_relabellings &&
           CCryptoLibraryWrapperBotan_new_NUVA::RelabelPrivateKeyInStore(label, new_label);
}

bool JournalingWrapper::RelabelCrtX509InStore(const std::string& label, const std::string& new_label) {
    return !Refused() && !refuse_relabellings &&
           CCryptoLibraryWrapperBotan_new_NUVA::RelabelCrtX509InStore(label, new_label);
}

// A failed search reads as the real wrapper reports it: not found, or
// nothing where absence must be known.
bool JournalingWrapper::CheckIfCertificatePresentInStore_ByLabel(const std::string& label) const {
    return !fail_searches && CCryptoLibraryWrapperBotan_new_NUVA::CheckIfCertificatePresentInStore_ByLabel(label);
}

bool JournalingWrapper::CheckIfPrivateKeyPresentInStore_ByLabel(const std::string& label) const {
    return !fail_searches && CCryptoLibraryWrapperBotan_new_NUVA::CheckIfPrivateKeyPresentInStore_ByLabel(label);
}

bool JournalingWrapper::CheckIfPublicKeyPresentInStore_ByLabel(const std::string& label) const {
    return !fail_searches && CCryptoLibraryWrapperBotan_new_NUVA::CheckIfPublicKeyPresentInStore_ByLabel(label);
}

std::optional<bool> JournalingWrapper::CertificatePresence(const std::string& label) const {
    // An empty result keeps a failed search apart from false, which would state that the object is
    // absent.
    return fail_searches ? std::nullopt : CCryptoLibraryWrapperBotan_new_NUVA::CertificatePresence(label);
}

std::optional<bool> JournalingWrapper::PrivateKeyPresence(const std::string& label) const {
    return fail_searches ? std::nullopt : CCryptoLibraryWrapperBotan_new_NUVA::PrivateKeyPresence(label);
}

std::optional<bool> JournalingWrapper::PublicKeyPresence(const std::string& label) const {
    return fail_searches ? std::nullopt : CCryptoLibraryWrapperBotan_new_NUVA::PublicKeyPresence(label);
}

void JournalingWrapper::RefuseChange(unsigned number, bool later_ones) {
    // Counting restarts here, so the number is relative to this call; RefuseChange(0, false) also
    // serves to reset the count.
    m_changes = 0;
    m_refused_change = number;
    m_refuse_later_changes = later_ones;
}

bool JournalingWrapper::Refused() {
    const unsigned number = ++m_changes;
    if (on_change) {
        on_change(number);
    }
    const unsigned refused = m_refused_change;
    // With RefuseChange(4, true), changes 1 to 3 pass and 4, 5 and later are refused; with false
    // only 4 is. The test for 0 is needed because every number is greater than 0.
    return refused != 0 && (number == refused || (m_refuse_later_changes && number > refused));
}

}  // namespace pnc::action_test
