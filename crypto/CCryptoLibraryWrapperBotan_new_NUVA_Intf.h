#pragma once

#include <botan/asn1_obj.h>
#include <botan/pk_keys.h>
#include <botan/x509cert.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <forward_list>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "crypto/CryptoHashAlgorithm.h"
#include "crypto/CsrOptionType.h"
#include "crypto/FragmentData.h"
#include "crypto/TimeConversionType.h"

namespace pnc::pnc_common {

// The only door to the PKCS#11 token. Callers bracket their work with
// Connect_tee and Disconnect_tee (Disconnect_tee also after a failed
// Connect_tee). Every operation reports failure by its result (false, an
// empty output or the 1980 fallback time) and a log line; none throws.
// The bodies given here ignore their arguments, change no output and report
// failure, so a partial implementation fails safe.
class CCryptoLibraryWrapperBotan_new_NUVA_Intf {
public:
    using CRYPTO_HASH_ALGORITHM = pnc_utilities::cryptolib_objects::CRYPTO_HASH_ALGORITHM;
    using FragmentData_ = pnc_utilities::cryptolib_objects::FragmentData_;
    using CsrOptions = std::unordered_map<pnc_utilities::ACT_CREATE_VEH_CSR_OPTION_TYPE, std::string>;

    virtual ~CCryptoLibraryWrapperBotan_new_NUVA_Intf() = default;

    // Token connection: true when the connection is usable.
    virtual bool Connect_tee() const { return false; }
    virtual void Disconnect_tee() {}
    // Builds the connection anew, its uses kept, so that the token's objects
    // are read again from the files that outlast the process: the token
    // library keeps its own view of them, which a write it fails may leave
    // different from its files (SoftHSM2 hides an object before it removes
    // the object's file). The removals, relabellings and creations below do
    // this themselves after a failure. False when the connection fails or
    // the token could not be read again (another user kept the library
    // loaded): what the token shows then proves nothing about its files.
    virtual bool ReadTokenAgain() { return false; }

    // Presence of an object of the class by its label.
    virtual bool CheckIfCertificatePresentInStore_ByLabel(const std::string& /*label*/) const { return false; }
    virtual bool CheckIfPrivateKeyPresentInStore_ByLabel(const std::string& /*label*/) const { return false; }
    virtual bool CheckIfPublicKeyPresentInStore_ByLabel(const std::string& /*label*/) const { return false; }
    // The same where "absent" must be known: nothing when the token cannot be
    // searched (no connection, a failed search), which is not absent.
    virtual std::optional<bool> CertificatePresence(const std::string& /*label*/) const { return std::nullopt; }
    virtual std::optional<bool> PrivateKeyPresence(const std::string& /*label*/) const { return std::nullopt; }
    virtual std::optional<bool> PublicKeyPresence(const std::string& /*label*/) const { return std::nullopt; }

    // Validates `chain` (end entity first) against the root stored under the
    // label, at authentic time.
    virtual bool CheckCrtX509PathValidation(const std::string& /*root_label*/,
                                            const std::vector<Botan::X509_Certificate>& /*chain*/) {
        return false;
    }

    // Validity at authentic time; false whenever authentic time is missing.
    virtual bool CheckX509CrtValidity(const std::string& /*label*/) { return false; }
    virtual bool CheckX509CrtValidity(const Botan::X509_Certificate& /*certificate*/) const { return false; }
    virtual bool CheckX509CrtValidity(const std::vector<Botan::X509_Certificate>& /*certificates*/) const {
        return false;
    }

    // DER of the stored certificate and its 20-octet SHA-1 fingerprint.
    virtual bool GetX509CrtDataAndHashValue(const std::string& /*label*/, std::vector<std::uint8_t>& /*encoded*/,
                                            std::vector<std::uint8_t>& /*hash*/) {
        return false;
    }

    // Removal of every object of the class with the label; nothing found is
    // a success, and so is a removal the token reports failed after it was
    // made: the token read again (ReadTokenAgain) decides.
    virtual bool RemovePrivateKeyFromStore(const std::string& /*label*/) { return false; }
    virtual bool RemovePublicKeyFromStore(const std::string& /*label*/) { return false; }
    virtual bool RemoveCrtX509FromStore(const std::string& /*label*/) { return false; }
    virtual bool RemoveListOfPrivateKeyFromStore_ByLabel(const std::forward_list<std::string>& /*labels*/) {
        return false;
    }
    virtual bool RemoveListOfPublicKeyFromStore_ByLabel(const std::forward_list<std::string>& /*labels*/) {
        return false;
    }
    virtual bool RemoveListOfCrtX509FromStore_ByLabel(const std::forward_list<std::string>& /*labels*/) {
        return false;
    }
    // The object of the class with the label takes the new label: a copy is
    // made under the new label, then, once the copy is whole on the disk,
    // every object with the old label goes, so that an interruption leaves
    // the original whole. False when there is none, the token refuses, or
    // the token read again still holds the original.
    virtual bool RelabelPrivateKeyInStore(const std::string& /*label*/, const std::string& /*new_label*/) {
        return false;
    }
    virtual bool RelabelCrtX509InStore(const std::string& /*label*/, const std::string& /*new_label*/) {
        return false;
    }

    // Replaces `data` by its signature (IEEE 1363 r||s) made with the token
    // key; with hashing, SHA-256 is applied first. `data` is unchanged on
    // failure.
    virtual bool SignData(std::vector<std::uint8_t>& /*data*/, const std::string& /*private_key_label*/,
                          bool&& /*with_hashing*/) const {
        return false;
    }

    // DER, EMAID, subject common name and serial number of a stored
    // certificate; a non-empty text output is left as it is (not read).
    virtual bool GetX509CrtData_byLabel(const std::string& /*label*/, std::vector<std::uint8_t>& /*encoded*/,
                                        std::string& /*emaid*/, std::string& /*subject_common_name*/,
                                        std::string& /*serial_number*/) {
        return false;
    }

    // Decodes DER certificates in list order; the output is cleared first.
    virtual bool BuildX509CrtFromDataSource(const std::forward_list<std::vector<std::uint8_t>>& /*encoded*/,
                                            std::vector<Botan::X509_Certificate>& /*certificates*/) const {
        return false;
    }

    virtual bool SignatureValidation(const std::vector<std::uint8_t>& /*encoded_certificate*/,
                                     const std::vector<std::uint8_t>& /*message*/,
                                     const std::vector<std::uint8_t>& /*signature*/, bool&& /*with_hashing*/) const {
        return false;
    }
    virtual bool SignatureValidation(const Botan::X509_Certificate& /*certificate*/,
                                     const std::vector<std::uint8_t>& /*message*/,
                                     const std::vector<std::uint8_t>& /*signature*/, bool&& /*with_hashing*/) const {
        return false;
    }
    // The only verification the system calls; takes no operation lock.
    virtual bool SignatureValidation(const Botan::Public_Key& /*key*/, const std::vector<std::uint8_t>& /*message*/,
                                     const std::vector<std::uint8_t>& /*signature*/,
                                     CRYPTO_HASH_ALGORITHM&& /*padding*/, Botan::Signature_Format&& /*format*/) const {
        return false;
    }

    // Stores the certificates under the labels, in order; needs at least one
    // certificate and no more certificates than labels.
    virtual bool InstallCARootCertififcates(const std::vector<Botan::X509_Certificate>& /*certificates*/,
                                            const std::forward_list<std::string>& /*labels*/) {
        return false;
    }

    // Completes the five vehicle labels (certificate, private key, temporary
    // certificate, temporary private key, temporary public key) with their
    // label set digits.
    virtual void GetVehicleElementsLabelsSuffixIdx(std::string& /*crt*/, std::string& /*priv_key*/,
                                                   std::string& /*temp_crt*/, std::string& /*temp_priv_key*/,
                                                   std::string& /*temp_pub_key*/) {}

    // Generates a P-256 key pair in the token. A new object counts, here and
    // in the other creations below, only once its file reads back whole:
    // SoftHSM2 does not see a write that a full disk lost.
    virtual bool CreateNewPKeyPair(const std::string& /*private_key_label*/,
                                   const std::string& /*public_key_label*/) {
        return false;
    }

    // DER PKCS#10 request signed by the token key; the output is cleared first.
    virtual bool CreateVehicleCSR(const CsrOptions& /*options*/, const std::string& /*private_key_label*/,
                                  const std::string& /*public_key_label*/, std::vector<std::uint8_t>& /*request*/) {
        return false;
    }

    // The certificates of a PKCS#7 structure, in its order.
    virtual bool ExtractPKCS7CertificateChain(const std::string& /*pkcs7*/,
                                              std::vector<Botan::X509_Certificate>& /*certificates*/) {
        return false;
    }

    // Stores a certificate under the label; a non-empty EMAID goes to CKA_ID.
    virtual bool AddNewCrtX509ToStore(const Botan::X509_Certificate& /*certificate*/, const std::string& /*label*/,
                                      const std::string& /*emaid*/) {
        return false;
    }

    // ECDH with the token key and the ISO 15118-2 KDF; yields the handle of a
    // session AES key that UnwrapAsymetricPrivateKey consumes.
    virtual bool DeriveSessionDiffieHellmanKey(const std::string& /*private_key_label*/,
                                               const std::vector<std::uint8_t>& /*peer_public_key*/,
                                               unsigned long& /*key_handle*/) {
        return false;
    }
    // What an unwrapping came to: the key stored; refused (no label, an
    // encrypted key or derived key the token refuses); or decrypted but not
    // stored, since the token could not make its object (a full disk).
    enum class Unwrapping : std::uint8_t { Stored, Refused, NotStored };
    // Decrypts IV || ciphertext with the derived key into a new token
    // private key stored under the label.
    virtual Unwrapping UnwrapPrivateKey(const std::vector<std::uint8_t>& /*encrypted_key*/,
                                        const std::string& /*new_label*/, const unsigned long& /*key_handle*/) {
        return Unwrapping::Refused;
    }
    bool UnwrapAsymetricPrivateKey(const std::vector<std::uint8_t>& encrypted_key, const std::string& new_label,
                                   const unsigned long& key_handle) {
        return UnwrapPrivateKey(encrypted_key, new_label, key_handle) == Unwrapping::Stored;
    }

    virtual bool ComparePublicKeys(const Botan::X509_Certificate& /*certificate*/,
                                   const std::string& /*private_key_label*/, bool&& /*compare_fingerprints*/) {
        return false;
    }
    // Signs a random message with the token key and verifies it with the
    // certificate's public key.
    virtual bool VerifyPublicContractKey(const Botan::X509_Certificate& /*certificate*/,
                                         const std::string& /*private_key_label*/) {
        return false;
    }

    virtual bool GetX509TimeFromCertificateByLabel(Botan::X509_Time& /*not_before*/, Botan::X509_Time& /*not_after*/,
                                                   const std::string& /*label*/) {
        return false;
    }

    // Breaks a time point down with the month 1 to 12 and the full year.
    virtual std::tm ConvertTimePointToTime(const std::chrono::system_clock::time_point& /*time_point*/,
                                           pnc_time_conversion::TIME_CONVERSION_TYPE&& /*kind*/) const {
        return FallbackBrokenDownTime();
    }

    // `public_environment` is true when the issuer or the subject carries
    // domainComponent "CPO".
    virtual bool GetEnvironmentTypeFromX509(const std::vector<std::uint8_t>& /*encoded_certificate*/,
                                            bool& /*public_environment*/) const {
        return false;
    }

    // Upper-case hexadecimal subject key identifier of a stored certificate.
    virtual bool GetX509Attribute_SubjectKeyIdentifier(const std::string& /*label*/, std::string& /*out*/) const {
        return false;
    }

    // True when the fragment's SHA-256 equals its 32-octet digest value.
    virtual bool ValidateFragmentsWithDigest(const FragmentData_& /*fragment*/) const { return false; }

    // Labels of every certificate, private key and public key object except
    // those of the initial trust anchor.
    virtual bool GetLablesForAllInstalledObjects(std::forward_list<std::string>& /*certificates*/,
                                                 std::forward_list<std::string>& /*private_keys*/,
                                                 std::forward_list<std::string>& /*public_keys*/) {
        return false;
    }
    // Destroys every certificate, public key and private key object except
    // those of the initial trust anchor.
    virtual bool RemoveAllInstalledObjectsExceptORTA() { return false; }
    // Destroys every object without a label or without a class: remnants of
    // a creation the token did not finish. Gives how many it found.
    virtual std::size_t RemoveObjectsWithoutLabel() { return 0; }
    virtual void TEE_RemoveReportAllInstalledObjects(bool&& /*remove*/) {}

    // Destroy the objects of the class whose labels are in the list, with
    // one search for the whole list.
    virtual bool RemoveListOfCrtX509FromStore_ByObjType(const std::forward_list<std::string>& /*labels*/) {
        return false;
    }
    virtual bool RemoveListOfPublicKeyFromStore_ByObjType(const std::forward_list<std::string>& /*labels*/) {
        return false;
    }
    virtual bool RemoveListOfPrivateKeyFromStore_ByObjType(const std::forward_list<std::string>& /*labels*/) {
        return false;
    }

    virtual void Test() {}
    virtual void DumpTotalNrOfObjectsByType() {}

protected:
    // 1 January 1980 00:00:00 in the month 1 to 12 / full year convention.
    static std::tm FallbackBrokenDownTime() {
        std::tm fallback{};
        fallback.tm_mday = 1;
        fallback.tm_mon = 1;
        fallback.tm_year = 1980;
        fallback.tm_isdst = -1;
        fallback.tm_gmtoff = 0;
        fallback.tm_zone = "";
        return fallback;
    }
};

}  // namespace pnc::pnc_common
