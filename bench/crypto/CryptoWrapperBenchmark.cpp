// The token and software costs of the crypto wrapper's main roads, on a
// SoftHSM2 token of its own, each beside the bare call it is built on (the
// token's C_Sign, Botan's verification and path validation), so that the
// wrapper's share is read as a ratio of one run.
#include <benchmark/benchmark.h>

#include <botan/certstor.h>
#include <botan/pubkey.h>
#include <botan/system_rng.h>
#include <botan/x509path.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "platform/pkcs11/Module.h"
#include "platform/pkcs11/Object.h"
#include "platform/pkcs11/ObjectFinder.h"
#include "platform/pkcs11/PKCS11_ReturnError.h"
#include "platform/pkcs11/Session.h"
#include "platform/pkcs11/Slot.h"
#include "platform/pkcs11/UserType.h"
#include "tests/crypto/FixedAuthenticTime.h"
#include "tools/pnc-exi/ContractKeyEncryption.h"
#include "tools/pnc-provision/FreshToken.h"

namespace {

using pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA;
using pnc::pnc_common::FixedAuthenticTime;
using pnc::provisioning::FreshToken;
using pnc::provisioning::PkiRole;
using Hash = pnc::pnc_utilities::cryptolib_objects::CRYPTO_HASH_ALGORITHM;
using Bytes = std::vector<std::uint8_t>;

// One token, trust anchor, vehicle key and V2G root for every benchmark.
struct Bench {
    // Seeding comes before Connect_tee, so the connection opens on a token that already holds the
    // vehicle key and the root. It then stays open for all benchmarks, which keeps connecting out
    // of every timed loop.
    Bench() {
        token.SeedVehicle(0);
        token.SeedRootCertificate(true, 0, token.Pki().Certificate(PkiRole::V2gRootCa));
        wrapper.Connect_tee();
    }
    // Runs before the members are destroyed, so the wrapper disconnects while the token still
    // exists.
    ~Bench() { wrapper.Disconnect_tee(); }

    // Declared first so that the level is set before the token and the wrapper are constructed.
    // The final 0 keeps a level already present in the environment, and quiet is true in that case
    // too.
    bool quiet = ::setenv("PNC_LOG_LEVEL", "error", 0) == 0;
    FreshToken token;
    std::shared_ptr<FixedAuthenticTime> time =
        FixedAuthenticTime::Install(FixedAuthenticTime::Time{2030, 6, 15, 12, 0, 0});
    CCryptoLibraryWrapperBotan_new_NUVA wrapper;
};

// Built on the first call, so a benchmark that calls this before its loop pays for the seeding
// untimed, and the later ones reuse the same token.
Bench& Shared() {
    static Bench bench;
    return bench;
}

// The chain and the path validation settings of the wrapper.
std::vector<Botan::X509_Certificate> ProvisioningChain(const FreshToken& token) {
    // Leaf first, then each issuer in turn. The root is left out because both validations get it
    // separately, one by label and one from a store in memory.
    const auto& pki = token.Pki();
    return {pki.Certificate(PkiRole::CpsLeaf), pki.Certificate(PkiRole::CpsSubCa2),
            pki.Certificate(PkiRole::CpsSubCa1)};
}
// Revocation data is not required, and keys estimated below 80 bits of strength are refused.
const Botan::Path_Validation_Restrictions kRestrictions(false, 80, false, std::chrono::seconds(0));

// A session of its own on the benchmark's token, logged in, with the handle
// of the vehicle key found once: the token's signing without any wrapper.
struct RawSigning {
    // Members are initialised in declaration order: module, slot, session, each needing the one
    // before. Only slots with a token present are listed, and at(0) throws if there is none.
    explicit RawSigning(const FreshToken& token)
        : slot(module, Botan::PKCS11::Slot::get_available_slots(module, true).at(0)), session(slot, false) {
        const std::string pin = token.Pin();
        session.login(Botan::PKCS11::UserType::User, Botan::secure_vector<uint8_t>(pin.begin(), pin.end()));
        bool converted = false;
        Botan::PKCS11::AttributeContainer search(Botan::PKCS11::ObjectClass::PrivateKey);
        // Class and label must both match, so a certificate under the same label is not taken for
        // the key.
        search.add_binary(CKA_LABEL, Botan::PKCS11::Object::parse_key_id("5_80", converted));
        Botan::PKCS11::ObjectFinder finder(session, search);
        // Throws if nothing matches, so a constructed object does not keep CK_INVALID_HANDLE as
        // its key.
        key = finder.find(1).at(0);
        // A PKCS#11 session allows one active search at a time; this ends it before the session is
        // used for signing.
        finder.finish();
    }

    // CKM_ECDSA signs the digest as given, without hashing. C_SignInit is repeated on each call
    // because a completed C_Sign ends the operation. The digest is taken by value since C_Sign
    // wants a non-const pointer.
    Bytes Sign(Bytes digest) {
        auto* functions = module.functions();
        CK_MECHANISM mechanism{CKM_ECDSA, nullptr, 0};
        Botan::PKCS11::PKCS11_ReturnError::check(functions->C_SignInit(session.handle(), &mechanism, key),
                                                 "C_SignInit");
        // Room for r and s of 32 octets each. The size passed to C_Sign is the capacity going in
        // and the length written coming out, hence the resize afterwards.
        Bytes signature(64);
        CK_ULONG size = signature.size();
        Botan::PKCS11::PKCS11_ReturnError::check(
            functions->C_Sign(session.handle(), digest.data(), digest.size(), signature.data(), &size), "C_Sign");
        signature.resize(size);
        return signature;
    }

    Botan::PKCS11::Module module{""};
    Botan::PKCS11::Slot slot;
    Botan::PKCS11::Session session;
    CK_OBJECT_HANDLE key = CK_INVALID_HANDLE;
};


void TokenSignatureOfA32OctetDigest(benchmark::State& state) {
    auto& bench = Shared();
    const Bytes digest(32, 0xA5);
    for (auto _ : state) {
        // SignData replaces its input with the signature, so each iteration needs a fresh copy;
        // otherwise the second one would sign the first one's signature instead of the 32-octet
        // digest.
        Bytes data = digest;
        if (!bench.wrapper.SignData(data, "5_80", false)) {
            state.SkipWithError("signing failed");
        }
    }
}
BENCHMARK(TokenSignatureOfA32OctetDigest)->Unit(benchmark::kMicrosecond);

void RawTokenSignatureWithTheHandleHeld(benchmark::State& state) {
    // Login and key search happen here, outside the loop, leaving only C_SignInit, C_Sign and the
    // buffers to be timed. Calling Shared() first ensures that the key has been seeded.
    RawSigning raw(Shared().token);
    const Bytes digest(32, 0xA5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(raw.Sign(digest));
    }
}
BENCHMARK(RawTokenSignatureWithTheHandleHeld)->Unit(benchmark::kMicrosecond);

void SoftwareVerification(benchmark::State& state) {
    auto& bench = Shared();
    const Bytes message(200, 0x5A);
    Bytes signature = message;
    // Signed once, untimed: the buffer goes in as the message and comes out as its signature. With
    // true the wrapper hashes the message itself, which matches the SHA-256 verification below.
    bench.wrapper.SignData(signature, "5_80", true);
    const auto key = bench.token.Pki().Certificate(PkiRole::Vehicle).load_subject_public_key();
    for (auto _ : state) {
        if (!bench.wrapper.SignatureValidation(*key, message, signature, Hash::E_HASH_EMSA1_SHA256,
                                               Botan::IEEE_1363)) {
            state.SkipWithError("verification failed");
        }
    }
}
BENCHMARK(SoftwareVerification)->Unit(benchmark::kMicrosecond);

void BotanVerificationWithTheKeyCheckedOnce(benchmark::State& state) {
    auto& bench = Shared();
    const Bytes message(200, 0x5A);
    Bytes signature = message;
    bench.wrapper.SignData(signature, "5_80", true);
    const auto key = bench.token.Pki().Certificate(PkiRole::Vehicle).load_subject_public_key();
    // Kept outside the loop, so the timed part is only the building of a verifier and the check of
    // one signature.
    if (!key->check_key(Botan::system_rng(), false)) {
        state.SkipWithError("key check failed");
    }
    for (auto _ : state) {
        Botan::PK_Verifier verifier(*key, "EMSA1(SHA-256)", Botan::IEEE_1363);
        if (!verifier.verify_message(message, signature)) {
            state.SkipWithError("verification failed");
        }
    }
}
BENCHMARK(BotanVerificationWithTheKeyCheckedOnce)->Unit(benchmark::kMicrosecond);

void PathValidationOfAThreeCertificateChain(benchmark::State& state) {
    auto& bench = Shared();
    const auto chain = ProvisioningChain(bench.token);
    for (auto _ : state) {
        // The trust anchor is named by its label on the token, whereas the Botan row below is
        // handed the certificate itself.
        if (!bench.wrapper.CheckCrtX509PathValidation("5_21", chain)) {
            state.SkipWithError("validation failed");
        }
    }
}
BENCHMARK(PathValidationOfAThreeCertificateChain)->Unit(benchmark::kMicrosecond);

void BotanPathValidationWithTheRootInMemory(benchmark::State& state) {
    auto& bench = Shared();
    const auto chain = ProvisioningChain(bench.token);
    Botan::Certificate_Store_In_Memory trusted;
    trusted.add_certificate(bench.token.Pki().Certificate(PkiRole::V2gRootCa));
    // The same instant as the fixed time installed in Bench; change both together, or the two path
    // validation rows no longer validate at the same time.
    const auto now = std::chrono::system_clock::from_time_t(1907755200);  // 2030-06-15 12:00:00 UTC
    for (auto _ : state) {
        // The zero timeout keeps Botan from making online OCSP requests, so no network time enters
        // the figure.
        const auto result = Botan::x509_path_validate(chain, kRestrictions, trusted, "", Botan::Usage_Type::UNSPECIFIED,
                                                      now, std::chrono::milliseconds(0), {});
        if (!result.successful_validation()) {
            state.SkipWithError("validation failed");
        }
    }
}
BENCHMARK(BotanPathValidationWithTheRootInMemory)->Unit(benchmark::kMicrosecond);

void ContractKeyAgreementAndUnwrap(benchmark::State& state) {
    auto& bench = Shared();
    // The backend's side in software: the test PKI's contract key encrypted for its vehicle key.
    const auto [peer, encrypted] = pnc::tools::ContractKeyEncryption::Encrypt(
        bench.token.Pki().Key(PkiRole::Vehicle), bench.token.Pki().Key(PkiRole::Contract), Botan::system_rng());
    for (auto _ : state) {
        unsigned long handle = 0;
        // The derived key's handle feeds the unwrap, which stores the contract key under 5_60. If
        // the derivation fails, the unwrap is not attempted.
        if (!bench.wrapper.DeriveSessionDiffieHellmanKey("5_80", peer, handle) ||
            !bench.wrapper.UnwrapAsymetricPrivateKey(encrypted, "5_60", handle)) {
            state.SkipWithError("unwrap failed");
        }
        // The unwrapped key is removed off the clock, so each iteration starts without a key left
        // under 5_60 by the previous one.
        state.PauseTiming();
        bench.wrapper.RemovePrivateKeyFromStore("5_60");
        state.ResumeTiming();
    }
}
BENCHMARK(ContractKeyAgreementAndUnwrap)->Unit(benchmark::kMicrosecond);

}  // namespace
