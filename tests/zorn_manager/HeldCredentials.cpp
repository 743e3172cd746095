/*
 * Judges credentials by listing the token's objects, signing with a token key and handing
 * certificates to OpenSSL as PEM files. Contract and Vehicle go through Judged, which reuses a
 * stored result while the token's object files are unchanged and otherwise runs the matching
 * judge. The judges compare labels first, then prove the key with KeySignsFor and the chain with
 * ChainVerifies. One mutex guards both caches and is not held while a judge or OpenSSL runs.
 */
#include "tests/zorn_manager/HeldCredentials.h"

#include <botan/auto_rng.h>
#include <botan/pem.h>
#include <botan/x509cert.h>

#include <algorithm>
#include <memory>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "crypto/TeeConnectionScope.h"
#include "tools/pnc-provision/PkiRole.h"

namespace pnc::test {
namespace {

using pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva::TeeConnectionScope;
using Bytes = std::vector<std::uint8_t>;
using provisioning::PkiRole;

// A staging label: category 5 and a three-digit id beginning with 1.
bool Staged(const std::string& label) {
    // The digit search starts at index 2, after the underscore: "5_170" is staged, while the
    // four-character "5_17" is not.
    return label.size() == 5 && label.compare(0, 3, "5_1") == 0 &&
           label.find_first_not_of("0123456789", 2) == std::string::npos;
}

std::string Pem(const Bytes& der) { return Botan::PEM_Code::encode(der, "CERTIFICATE"); }

}  // namespace

// Both arguments are kept as references, so they must outlive this object.
HeldCredentials::HeldCredentials(const provisioning::FreshToken& token, const pnc_common::OpensslCli& openssl)
    : m_token(token), m_openssl(openssl) {}

std::vector<action_test::ListedObject> HeldCredentials::Objects() const {
    return action_test::Pkcs11ToolObjects(m_token);
}

Bytes HeldCredentials::CertificateDer(const std::string& label) const {
    const auto wrapper = std::make_shared<pnc_common::CCryptoLibraryWrapperBotan_new_NUVA>();
    const TeeConnectionScope connection(wrapper);
    Bytes der;
    Bytes fingerprint;
    wrapper->GetX509CrtDataAndHashValue(label, der, fingerprint);
    return der;
}

// Signs 64 fresh random bytes, so a signature from an earlier call cannot pass for this one.
bool HeldCredentials::KeySignsFor(const std::string& key, const std::string& certificate) const {
    Bytes message(64);
    Botan::AutoSeeded_RNG().randomize(message.data(), message.size());
    // SignData works in place: the buffer goes in holding the message and comes back holding the
    // signature, so the message needs its own copy for the check.
    Bytes signature = message;
    {
        const auto wrapper = std::make_shared<pnc_common::CCryptoLibraryWrapperBotan_new_NUVA>();
        const TeeConnectionScope connection(wrapper);
        if (!connection.Connected() || !wrapper->SignData(signature, key, true)) {
            return false;
        }
    }
    return m_openssl.VerifiesMessage(CertificateDer(certificate), message, signature);
}

bool HeldCredentials::ChainVerifies(const std::string& label, const std::vector<Bytes>& issuers) const {
    const Bytes leaf = CertificateDer(label);
    if (leaf.empty() || issuers.empty()) {
        return false;
    }
    // The leaf and its issuers in order form the cache key, so the same leaf under other issuers
    // is verified anew.
    std::vector<Bytes> chain{leaf};
    chain.insert(chain.end(), issuers.begin(), issuers.end());
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (const auto verdict = m_chain_verdicts.find(chain); verdict != m_chain_verdicts.end()) {
            return verdict->second;
        }
    }
    std::string untrusted;
    // All issuers but the last are intermediates: for {5_4x, 5_3x} the untrusted file holds 5_4x
    // and the trusted one 5_3x.
    for (std::size_t i = 0; i + 1 < issuers.size(); ++i) {
        untrusted += Pem(issuers[i]);
    }
    m_openssl.Write("leaf.pem", Pem(leaf));
    m_openssl.Write("trusted.pem", Pem(issuers.back()));
    // With a single issuer there are no intermediates; the trusted certificate then fills this
    // file so that it is not empty.
    m_openssl.Write("untrusted.pem", untrusted.empty() ? Pem(issuers.back()) : untrusted);
    // -partial_chain lets the chain end at a trusted certificate that is not self-signed, as a
    // contract's sub-CA.
    const bool verifies =
        m_openssl.Run("verify -no_check_time -partial_chain -CAfile trusted.pem -untrusted untrusted.pem leaf.pem")
            .exit_code == 0;
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_chain_verdicts[chain] = verifies;
    return verifies;
}

std::vector<std::string> HeldCredentials::ObjectsOf(const std::vector<action_test::ListedObject>& listed,
                                                   const std::vector<std::string>& prefixes) {
    std::vector<std::string> objects;
    for (const auto& object : listed) {
        for (const auto& prefix : prefixes) {
            // Exactly one character may follow the prefix: "5_1" takes "5_17" but not "5_170",
            // which "5_17" takes. Results keep the order of the listing, not of the prefixes.
            if (object.label.rfind(prefix, 0) == 0 && object.label.size() == prefix.size() + 1) {
                objects.push_back(object.kind + " " + object.label);
            }
        }
    }
    return objects;
}

HeldCredentials::Held HeldCredentials::Judged(const std::string& credential, const std::function<Held()>& judge) const {
    // Read before judging: if the files change meanwhile, the result is stored under the older
    // state and the next call judges again.
    const std::string state = action_test::ObjectFilesState(m_token);
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto judged = m_judged.find(credential);
        if (judged != m_judged.end() && judged->second.first == state) {
            return judged->second.second;
        }
    }
    // Runs without the lock, because the judges reach ChainVerifies, which takes the same
    // non-recursive mutex.
    const Held held = judge();
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_judged[credential] = {state, held};
    return held;
}

HeldCredentials::Held HeldCredentials::Contract(int slot) const {
    return Judged("contract " + std::to_string(slot), [&] { return JudgeContract(slot); });
}

HeldCredentials::Held HeldCredentials::Vehicle() const {
    return Judged("vehicle", [&] { return JudgeVehicle(); });
}

HeldCredentials::Held HeldCredentials::JudgeContract(int slot) const {
    const std::string digit = std::to_string(slot);
    const auto listed = Objects();
    std::vector<std::string> in_slot;
    for (const auto& object : ObjectsOf(listed, {"5_3", "5_4", "5_5", "5_6"})) {
        if (object.back() == digit.back()) {
            in_slot.push_back(object);
        }
    }
    if (in_slot.empty()) {
        return {Held::State::Nothing, ""};
    }
    const std::vector<std::string> whole = {"Certificate 5_3" + digit, "Certificate 5_4" + digit,
                                            "Certificate 5_5" + digit, "Private Key 5_6" + digit};
    std::string emaid;
    for (const auto& object : listed) {
        if (object.kind == "Certificate" && object.label == "5_5" + digit) {
            emaid = object.id;
        }
    }
    // The comparison is exact, order included: a missing, extra or duplicate object in the slot
    // makes the contract Broken before any signature is tried.
    const bool works = in_slot == whole && KeySignsFor("5_6" + digit, "5_5" + digit) &&
                       ChainVerifies("5_5" + digit, {CertificateDer("5_4" + digit), CertificateDer("5_3" + digit)});
    return {works ? Held::State::Whole : Held::State::Broken, emaid};
}

HeldCredentials::Held HeldCredentials::JudgeVehicle() const {
    std::vector<std::string> certificates;
    std::vector<std::string> keys;
    for (const auto& object : ObjectsOf(Objects(), {"5_7", "5_8", "5_9", "5_17"})) {
        (object.rfind("Certificate", 0) == 0 ? certificates : keys).push_back(object);
    }
    // Keys without a certificate count as Nothing, since a pending request leaves a key pair
    // behind.
    if (certificates.empty()) {
        return {Held::State::Nothing, ""};
    }
    // The last character of the label names the set: "5_71" gives "1", and the key must then be
    // "5_81".
    const std::string set(1, certificates.front().back());
    const auto& pki = m_token.Pki();
    // A second certificate, or one under a "5_17" label, makes this Broken. The public key 5_9
    // must be gone from the certificate's own set; in another set it is tolerated. The issuers
    // come from the test PKI, not from the token.
    const bool works = certificates == std::vector<std::string>{"Certificate 5_7" + set} &&
                       std::find(keys.begin(), keys.end(), "Private Key 5_8" + set) != keys.end() &&
                       std::find(keys.begin(), keys.end(), "Public Key 5_9" + set) == keys.end() &&
                       KeySignsFor("5_8" + set, "5_7" + set) &&
                       ChainVerifies("5_7" + set, {pki.Certificate(PkiRole::OemSubCa2).BER_encode(),
                                                   pki.Certificate(PkiRole::OemSubCa1).BER_encode(),
                                                   pki.Certificate(PkiRole::OemRootCa).BER_encode()});
    return {works ? Held::State::Whole : Held::State::Broken, set};
}

std::vector<std::string> HeldCredentials::Roots() const {
    std::vector<std::string> roots;
    for (const auto& object : ObjectsOf(Objects(), {"5_1", "5_2"})) {
        const std::string label = object.substr(object.find(' ') + 1);
        const auto der = CertificateDer(label);
        // The certificate is passed as its own only issuer, so it is both leaf and trusted end.
        const bool whole = !der.empty() && ChainVerifies(label, {der});
        roots.push_back(label + ":" +
                        (whole ? Botan::X509_Certificate(der).subject_dn().get_first_attribute("CN") : "broken"));
    }
    // Sorted so that callers can compare the result whatever order the token lists its objects in.
    std::sort(roots.begin(), roots.end());
    return roots;
}

std::vector<std::string> HeldCredentials::LeftOver() const {
    std::vector<std::string> left;
    for (const auto& object : Objects()) {
        if (object.label.empty() || Staged(object.label)) {
            left.push_back(object.kind + " " + object.label);
        }
    }
    return left;
}

std::vector<std::string> HeldCredentials::Shown(int slot, const Held& held) {
    // Broken is shown as present too: slot 3 gives "3 present " and the EMAID, which is empty if
    // the contract certificate is missing.
    return held.state == Held::State::Nothing ? std::vector<std::string>{}
                                              : std::vector<std::string>{std::to_string(slot) + " present " + held.id};
}

}  // namespace pnc::test
