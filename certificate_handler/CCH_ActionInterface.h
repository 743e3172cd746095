#pragma once

namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf {

class CCH_ActionExecutionInterface;

// A one-shot credential command. The first Execute decides the result and the
// error code for good; a later Execute returns that result and runs nothing.
class CCH_ActionInterface {
public:
    virtual ~CCH_ActionInterface() = default;

    // Runs the action through the process-wide proxy visitor, which runs one
    // action of the process at a time; blocks while another action runs.
    virtual bool Execute() = 0;
    // The same with the given visitor.
    virtual bool Execute(CCH_ActionExecutionInterface& visitor) = 0;
};

}  // namespace pnc::pnc_service::pnc_contr_certif::pnc_contr_certif_intf
