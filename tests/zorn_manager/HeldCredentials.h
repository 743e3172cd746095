#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/certificate_handler/TokenListing.h"
#include "tests/crypto/OpensslCli.h"
#include "tools/pnc-provision/FreshToken.h"

namespace pnc::test {

// What a token holds of each credential, as pkcs11-tool lists it and
// OpenSSL checks it, read over connections of its own while nothing changes
// the token. A credential is judged again only once the token's object
// files changed (action_test::ObjectFilesState).
class HeldCredentials {
public:
    // What the token holds of one credential: nothing, all of it in working
    // order (with its identity: the EMAID of a contract, the label set of a
    // vehicle certificate), or anything else.
    struct Held {
        enum class State { Nothing, Whole, Broken } state = State::Broken;
        std::string id;
    };

    HeldCredentials(const provisioning::FreshToken& token, const pnc_common::OpensslCli& openssl);

    // The token's objects (pkcs11-tool).
    std::vector<action_test::ListedObject> Objects() const;
    // The DER of the certificate under the label; empty when there is none.
    std::vector<std::uint8_t> CertificateDer(const std::string& label) const;
    // OpenSSL verifies a signature made by the token key under `key` with the
    // certificate under `certificate`.
    bool KeySignsFor(const std::string& key, const std::string& certificate) const;
    // OpenSSL verifies the certificate under `label` up to the DER issuers
    // given, the last one taken as trusted; validity dates are not checked.
    bool ChainVerifies(const std::string& label, const std::vector<std::vector<std::uint8_t>>& issuers) const;

    // A whole contract: its four objects, the key signing for the contract
    // certificate, the chain leading from it to MO Sub-CA 1.
    Held Contract(int slot) const;
    // A whole vehicle certificate: the certificate and key of one label set
    // (nothing else of the vehicle's but a pending request's key pair), the
    // key signing for the certificate, the chain leading to the OEM root.
    Held Vehicle() const;
    // The root CA certificates of the ten slots, as "label:common name"
    // sorted; "label:broken" for one that does not verify as the self-signed
    // root it is.
    std::vector<std::string> Roots() const;
    // The objects without a label or under a staging label, as "kind label".
    std::vector<std::string> LeftOver() const;

    // What the contract elements show of what the token holds in contract
    // slot `slot`, as "slot state emaid".
    static std::vector<std::string> Shown(int slot, const Held& held);

private:
    // The listed objects whose label is a prefix and one more digit, as
    // "kind label".
    static std::vector<std::string> ObjectsOf(const std::vector<action_test::ListedObject>& listed,
                                              const std::vector<std::string>& prefixes);
    // What `judge` finds of the credential, or what it found while the
    // object files were as they are.
    Held Judged(const std::string& credential, const std::function<Held()>& judge) const;
    Held JudgeContract(int slot) const;
    Held JudgeVehicle() const;

    const provisioning::FreshToken& m_token;
    const pnc_common::OpensslCli& m_openssl;
    mutable std::mutex m_mutex;
    // By credential: the object files' state and what was found then.
    mutable std::map<std::string, std::pair<std::string, Held>> m_judged;
    // OpenSSL's verdict on each chain it was given (the leaf, then its
    // issuers, as DER): the same certificates verify alike wherever they are
    // read from.
    mutable std::map<std::vector<std::vector<std::uint8_t>>, bool> m_chain_verdicts;
};

}  // namespace pnc::test
