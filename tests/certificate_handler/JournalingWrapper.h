#pragma once

#include <atomic>
#include <forward_list>
#include <functional>
#include <optional>
#include <string>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "tests/common/Journal.h"

namespace pnc::action_test {

// The real crypto wrapper, noting "<name> connect", "<name> disconnect",
// "<name> fragment" and "<name> key pair" (one created) in a journal; a test may hold the fragment check on a
// hook to see what else happens meanwhile, have key pair creations fail
// before they reach the token, have the token refuse a removal or
// relabelling of a single object, every relabelling or the removal of a list
// of certificates, or have its searches for an object by label fail, as a
// token that throws there does.
class JournalingWrapper : public pnc_common::CCryptoLibraryWrapperBotan_new_NUVA {
public:
    JournalingWrapper(test::Journal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}

    bool Connect_tee() const override;
    void Disconnect_tee() override;
    bool ValidateFragmentsWithDigest(const FragmentData_& fragment) const override;
    bool CreateNewPKeyPair(const std::string& private_key_label, const std::string& public_key_label) override;
    bool RemovePrivateKeyFromStore(const std::string& label) override;
    bool RemovePublicKeyFromStore(const std::string& label) override;
    bool RemoveCrtX509FromStore(const std::string& label) override;
    bool RelabelPrivateKeyInStore(const std::string& label, const std::string& new_label) override;
    bool RelabelCrtX509InStore(const std::string& label, const std::string& new_label) override;
    bool RemoveListOfCrtX509FromStore_ByLabel(const std::forward_list<std::string>& labels) override;
    bool RemoveListOfCrtX509FromStore_ByObjType(const std::forward_list<std::string>& labels) override;
    bool CheckIfCertificatePresentInStore_ByLabel(const std::string& label) const override;
    bool CheckIfPrivateKeyPresentInStore_ByLabel(const std::string& label) const override;
    bool CheckIfPublicKeyPresentInStore_ByLabel(const std::string& label) const override;
    std::optional<bool> CertificatePresence(const std::string& label) const override;
    std::optional<bool> PrivateKeyPresence(const std::string& label) const override;
    std::optional<bool> PublicKeyPresence(const std::string& label) const override;

    // Counts the removals and relabellings of single objects from 1 on and
    // refuses the one numbered `refused_change` (0: none) before it reaches
    // the token; with `refuse_later_changes` every one after it as well.
    void RefuseChange(unsigned number, bool later_ones);
    // Runs with the number of each removal or relabelling counted, before it
    // reaches the token.
    std::function<void(unsigned)> on_change;
    // Counted so far.
    unsigned Changes() const { return m_changes; }

    // Runs before every fragment check, on the checking thread.
    std::function<void()> on_fragment;
    std::atomic<bool> refuse_key_pairs{false};
    // Refuses every removal of a list of certificates (those of all
    // contracts, of all root CAs), which RefuseChange does not count.
    std::atomic<bool> refuse_certificate_lists{false};
    std::atomic<bool> refuse_relabellings{false};
    std::atomic<bool> fail_searches{false};

private:
    bool Refused();

    std::atomic<unsigned> m_changes{0};
    std::atomic<unsigned> m_refused_change{0};
    std::atomic<bool> m_refuse_later_changes{false};
    test::Journal& m_journal;
    std::string m_name;
};

}  // namespace pnc::action_test
