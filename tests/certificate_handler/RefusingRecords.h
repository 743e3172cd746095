#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "app/Persistence.h"
#include "crypto/TokenChangeRecords.h"

namespace pnc::action_test {

// The records in the real store, which refuses the next removal of the
// record named `refused_removal` as a full or failing disk refuses it.
class RefusingRecords : public pnc_common::TokenChangeRecords {
public:
    explicit RefusingRecords(std::shared_ptr<pnc_service::pnc_service_persistence::Persistence> store)
        : m_store(std::move(store)) {}

    bool StoreTokenChange(const std::string& change, const std::string& record) override {
        return m_store->StoreTokenChange(change, record);
    }
    bool RemoveTokenChange(const std::string& change) override {
        if (change == refused_removal) {
            refused_removal.clear();
            return false;
        }
        return m_store->RemoveTokenChange(change);
    }
    std::optional<std::map<std::string, std::string>> TokenChanges() override { return m_store->TokenChanges(); }
    bool StoreTokenChangeValue(const std::string& key, const ara::per::KvsType& value) override {
        return m_store->StoreTokenChangeValue(key, value);
    }

    std::string refused_removal;

private:
    std::shared_ptr<pnc_service::pnc_service_persistence::Persistence> m_store;
};

}  // namespace pnc::action_test
