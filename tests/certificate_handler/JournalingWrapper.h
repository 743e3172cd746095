#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "tests/common/Journal.h"

namespace pnc::action_test {

// The real crypto wrapper, noting "<name> connect", "<name> disconnect" and
// "<name> fragment" in a journal; a test may hold the fragment check on a
// hook to see what else happens meanwhile, or have key pair creations fail
// before they reach the token.
class JournalingWrapper : public pnc_common::CCryptoLibraryWrapperBotan_new_NUVA {
public:
    JournalingWrapper(test::Journal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}

    bool Connect_tee() const override;
    void Disconnect_tee() override;
    bool ValidateFragmentsWithDigest(const FragmentData_& fragment) const override;
    bool CreateNewPKeyPair(const std::string& private_key_label, const std::string& public_key_label) override;

    // Runs before every fragment check, on the checking thread.
    std::function<void()> on_fragment;
    std::atomic<bool> refuse_key_pairs{false};

private:
    test::Journal& m_journal;
    std::string m_name;
};

}  // namespace pnc::action_test
