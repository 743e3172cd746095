/*
 * Lays out the lifetime counters as eight plain records and joins them in one tuple, with no logic
 * of its own. A counter's index is the number of fields before it, counted through the tuple, so
 * position alone links a field to its cause. All fields have the same type, so the compiler does
 * not notice when two of them are swapped or one is inserted. Each counter starts at 0, and the
 * type does not saturate: adding 1 to 65535 and storing the result gives 0.
 */
#pragma once

#include <tuple>

namespace pnc::pnc_diag_utilities {

// The lifetime counters grouped as the diagnostics keep them: plain records of
// unsigned 16-bit counters. Taken in the order of the tuple below and of their
// fields, they are the counters in COUNTERINDEX order (0 to 38). They form one
// layout, so they are declared together.

struct Pnc_cause_failure_installation_root_certificate_container_lifetime {
    // Counters 0 to 4, where the position in the record is the index itself.
    unsigned short failed_installation_generic_counter = 0;
    unsigned short failed_invalid_signature_counter = 0;
    unsigned short failed_data_missing_counter = 0;
    unsigned short failed_invalid_certificate_counter = 0;
    unsigned short failed_invalid_signer_cert_counter = 0;
};

// Counters 5 to 10.
struct Pnc_cause_failure_communication_error_reporting_unvalidatable_root_certificates_lifetime {
    // Three records have a field of this name, so the name alone does not identify a counter: it
    // is counter 5 here, 20 in the vehicle certificate communication record and 35 in the
    // diagnostic push record.
    unsigned short failed_timeout_PnCS_CU_counter = 0;
    unsigned short failed_CU_busy_counter = 0;
    unsigned short failed_invalid_datasize_counter = 0;
    unsigned short failed_timeout_CU_ZEP_counter = 0;
    unsigned short failed_reached_max_retries_PnCS_CU_counter = 0;
    unsigned short failed_reached_max_retries_CU_ZEP_counter = 0;
};

// Counters 11 to 19. For example, failed_invalid_pcid_counter has five fields before it, which
// gives 11 + 5 = 16, the index of InvalidPcid.
struct Pnc_cause_failure_installation_vehicle_certificate_lifetime {
    unsigned short failed_installation_generic_counter = 0;
    unsigned short createVehicleCertCreationReq_failed_counter = 0;
    unsigned short createVehicleCertCreationReq_failed_reached_max_retries_PnCS_counter = 0;
    unsigned short failed_invalid_auth_code_counter = 0;
    unsigned short failed_invalid_ecu_serial_nr_counter = 0;
    unsigned short failed_invalid_pcid_counter = 0;
    unsigned short failed_invalid_root_cert_cont_id_counter = 0;
    unsigned short failed_invalid_veh_cert_sign_req_counter = 0;
    unsigned short failed_invalid_req_counter = 0;
};

// Counters 20 to 26; the session counter parity field, with five before it, is 25.
struct Pnc_cause_failure_communication_error_installation_vehicle_certificate_lifetime {
    unsigned short failed_timeout_PnCS_CU_counter = 0;
    unsigned short failed_reached_max_retries_PnCS_counter = 0;
    unsigned short failed_CU_busy_counter = 0;
    unsigned short failed_reached_max_retries_CU_ZEP_REQ_counter = 0;
    unsigned short failed_reached_max_retries_CU_ZEP_RES_counter = 0;
    unsigned short failed_sessioncounter_parity_counter = 0;
    unsigned short failed_timeout_ZEP_OEMCA_counter = 0;
};

// Counter 27 alone. A second field here would shift every later record by one.
struct Pnc_cause_failure_communication_error_revocation_vehicle_certificate_lifetime {
    unsigned short failed_invalid_action_id_counter = 0;
};

// Counters 28 to 33; the private key field, with three before it, is 31.
struct Pnc_cause_failure_installation_contract_lifetime {
    unsigned short failed_installation_generic_counter = 0;
    unsigned short failed_invalid_signature_counter = 0;
    unsigned short failed_invalid_cps_chain_counter = 0;
    unsigned short failed_decrypt_priv_key_counter = 0;
    unsigned short failed_invalid_contract_memoryindex_counter = 0;
    unsigned short failed_invalid_contract_contract_cert_chain_counter = 0;
};

struct Pnc_cause_failure_communication_error_revocation_contract_lifetime {
    // Counter 34, not to be confused with the field of the same name in the contract installation
    // record, which is 32.
    unsigned short failed_invalid_contract_memoryindex_counter = 0;
};

// Counters 35 to 38, the end of the numbering; a field appended here leaves the existing indexes
// as they are.
struct Pnc_cause_failure_communication_error_diagnostic_push_lifetime {
    unsigned short failed_timeout_PnCS_CU_counter = 0;
    unsigned short failed_reached_max_retries_PnCS_counter = 0;
    unsigned short failed_CU_busy_counter = 0;
    unsigned short failed_invalid_data_counter = 0;
};

using LifetimeRecordsTuple =
    std::tuple<Pnc_cause_failure_installation_root_certificate_container_lifetime,
               Pnc_cause_failure_communication_error_reporting_unvalidatable_root_certificates_lifetime,
               Pnc_cause_failure_installation_vehicle_certificate_lifetime,
               Pnc_cause_failure_communication_error_installation_vehicle_certificate_lifetime,
               Pnc_cause_failure_communication_error_revocation_vehicle_certificate_lifetime,
               Pnc_cause_failure_installation_contract_lifetime,
               Pnc_cause_failure_communication_error_revocation_contract_lifetime,
               Pnc_cause_failure_communication_error_diagnostic_push_lifetime>;

}  // namespace pnc::pnc_diag_utilities
