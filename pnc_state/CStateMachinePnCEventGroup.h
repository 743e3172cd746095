#pragma once

#include <cstdint>

namespace pnc::pnc_service::pnc_sm_pnc::pnc_sm_events {

// The payload of an event: its group and its id within the group.
class CStateMachinePnCEventGroup {
public:
    enum ESMPncEventGroup : std::uint8_t {
        ESMPncEvGroup_Internal = 1,
        ESMPncEvGroup_External = 2,
    };

    CStateMachinePnCEventGroup(ESMPncEventGroup group, std::uint8_t event_id) : m_group(group), m_event_id(event_id) {}
    virtual ~CStateMachinePnCEventGroup() = default;

    std::uint8_t GetGroup() const { return m_group; }
    std::uint8_t GetEventId() const { return m_event_id; }

private:
    std::uint8_t m_group;
    std::uint8_t m_event_id;
};

}  // namespace pnc::pnc_service::pnc_sm_pnc::pnc_sm_events
