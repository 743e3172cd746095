/*
 * Answers certificate questions from plain public fields, so that code needing a certificate
 * handler can be tested without a token. The contract slots and the vehicle flag drive most
 * answers, and a factory reset changes these same fields, so questions asked after it show its
 * effect. Lookups with no field behind them report failure or nothing found. Nothing is locked, so
 * a test should set fields only while no other thread is asking.
 */
#pragma once

#include <set>
#include <string>

#include "app/CPnCFacadeElement.h"
#include "certificate_handler/CCH_ManagerInterface.h"

namespace pnc::test {

// Stands for the contract certificate handler (element 2): answers from the
// fields a test sets; a factory reset keeps the values it was given and
// revokes everything when `revocationSucceeds`, else nothing.
class FakeCertificateHandler : public CPnCFacadeElement,
                               public pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ManagerInterface {
public:
    // A slot in this set counts as both installed and valid, because both contract questions below
    // only test whether the set is empty. A contract that is installed but expired cannot be
    // expressed here.
    std::set<std::uint8_t> contractSlots;
    bool vehicleData = false;
    bool rootCaInstalled = false;
    std::string subjectKeyIdentifier;
    bool revocationSucceeds = true;
    int factoryResets = 0;
    // Holds the values of the latest reset only; factoryResets tells how many there were.
    pnc::pnc_common::TokenChangeRecords::Values resetValues;

    bool Get_InitTrustAnchorCrt_by_KeyId(pnc_utilities::INIT_TRUST_ANCH_ELEMENT_KEY_ID&&,
                                         std::vector<std::uint8_t>&) const override {
        return false;
    }
    // Checks the range 0 to 9 and nothing else: index 7 is valid even when contractSlots has no 7.
    bool ContractMemoryIdx_IsValid(std::uint8_t index) const override { return index < 10; }
    // All three overloads return false and leave the output arguments as the caller passed them.
    bool GetTeeObjPeriodValidity(CalendarTime&, CalendarTime&, pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE&&,
                                 std::uint8_t) const override {
        return false;
    }
    bool GetTeeObjPeriodValidity(std::chrono::system_clock::time_point&, std::chrono::system_clock::time_point&,
                                 pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE&&, std::uint8_t) const override {
        return false;
    }
    bool GetTeeObjPeriodValidity(std::string&, std::string&, pnc_utilities::AUTH_CATEGORY_ELEMENT_TYPE&&,
                                 std::uint8_t) const override {
        return false;
    }
    // The text is written even when the answer is false, so a caller's earlier value is replaced
    // by an empty one.
    bool GetOEMRootCACrt_SubjectKeyIdentifier(std::string& text) const override {
        text = subjectKeyIdentifier;
        return !subjectKeyIdentifier.empty();
    }
    bool TEEExist_AtLeastOneValidContract() const override { return !contractSlots.empty(); }
    bool TEEExist_AtLeastOneInstalledContract() const override { return !contractSlots.empty(); }
    bool TEEExist_AtLeastOneRootCACertificatesInstalled_V2G_PE() const override { return rootCaInstalled; }
    bool TEEExist_ValidVehicleData() const override { return vehicleData; }
    bool TEEExist_InstalledVehicleData() const override { return vehicleData; }
    bool FactoryResetData(const pnc::pnc_common::TokenChangeRecords::Values& values, bool& factoryState) override {
        // The count and the values are noted before the outcome is decided, so a reset that fails
        // is recorded as well.
        ++factoryResets;
        resetValues = values;
        if (revocationSucceeds) {
            contractSlots.clear();
            vehicleData = false;
        }
        // Worked out from what is left, separately from the return value. With slots {0, 3} and a
        // refused revocation, both results are false; with no slots and no vehicle data, a refused
        // revocation still reports the factory state as true. rootCaInstalled plays no part and
        // survives the reset.
        factoryState = contractSlots.empty() && !vehicleData;
        return revocationSucceeds;
    }
    std::optional<pnc::pnc_common::TokenChangeRecords::Values> StandingFactoryReset() const override {
        return std::nullopt;
    }
    bool VehicleCertificateStands() const override { return false; }
    bool FinishStandingChanges() const override { return false; }
    std::set<pnc_service::pnc_contr_certif::pnc_contr_certif_intf::CCH_ImplementationInterface::
                 EPncAuthenticationDataBaseType>
    TakeLeftoverChanges() override {
        return {};
    }
    bool GetContract_Emaid(std::uint8_t index, std::string& emaid) const override {
        if (contractSlots.count(index) == 0) {
            return false;
        }
        // Slot 3 gives "DE-ABC-C3": to_string takes the index as a number, not as a character. For
        // an empty slot the function has already returned and emaid is untouched.
        emaid = "DE-ABC-C" + std::to_string(index);
        return true;
    }
    bool GetContract_SubjectCommonName(std::uint8_t, std::string&) const override { return false; }
    bool GetVehicleCrt_SerialNumber(std::string&) const override { return false; }
};

}  // namespace pnc::test
