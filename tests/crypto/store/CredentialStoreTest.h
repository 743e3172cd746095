#pragma once

#include <botan/x509cert.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "crypto/CCH_ImplementationApi_BotanNUVA.h"
#include "crypto/CCryptoLibraryWrapperBotan_new_NUVA.h"
#include "platform/log/CaptureSink.h"
#include "tests/crypto/CertificateFactory.h"
#include "tests/crypto/FixedAuthenticTime.h"
#include "tools/pnc-provision/FreshToken.h"

namespace pnc::store_test {

using Store = pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_impl_botan_nuva::CCH_ImplementationApi_BotanNUVA;
using AuthenticTime = pnc::pnc_common::FixedAuthenticTime::Time;

// A fresh SoftHSM2 token with the initial trust anchor and the test PKI, a
// real crypto wrapper over it, authentic time inside the PKI's validity, and
// a store that is built but not yet refreshed.
class CredentialStoreTest : public ::testing::Test {
protected:
    static const AuthenticTime kInsideValidity;  // 2030-06-01 12:00:00
    static const AuthenticTime kAfterValidity;   // 2055-01-01 00:00:00

    CredentialStoreTest();
    ~CredentialStoreTest() override;

    // What the contract certificate handler does before the store is used:
    // labels, then every group refreshed (one inventory read), then the marks
    // cleared.
    static void StartUp(Store& store);

    // Every later authentic-time request answers this (none: unavailable).
    void SetAuthenticTime(std::optional<AuthenticTime> time);
    // Makes every Connect_tee of the wrapper fail, or work again.
    static void MakeTokenUnreachable();
    static void MakeTokenReachable();

    // The DER of a test PKI certificate.
    std::vector<std::uint8_t> Der(provisioning::PkiRole role) const;
    // Seeds a root CA slot with a certificate of its own (one per slot, so
    // that slots can be told apart by their DER).
    Botan::X509_Certificate SeedDistinctRoot(bool v2g, int slot_index) const;
    // Valid in 2020 only.
    Botan::X509_Certificate ExpiredCertificate(const std::string& common_name) const;
    // Valid like the test PKI, but its DER is longer than the 800 octets the
    // store reads.
    Botan::X509_Certificate OversizedCertificate(const std::string& common_name) const;
    // SHA-1 of the DER encoding.
    static std::vector<std::uint8_t> Fingerprint(const Botan::X509_Certificate& certificate);

    provisioning::FreshToken token;
    pnc::pnc_common::CertificateFactory certificates{token.Pki()};
    ara::log::CaptureSink capture;
    std::shared_ptr<pnc::pnc_common::FixedAuthenticTime> authentic_time;
    std::shared_ptr<pnc::pnc_common::CCryptoLibraryWrapperBotan_new_NUVA> wrapper;
    std::unique_ptr<Store> store;
};

}  // namespace pnc::store_test
