#pragma once
// The saved connections as the store holds them now, read at each call; an unreadable store gives
// none.

#include "Persistence/ConnectionStore.h"
#include "StudioUI/Shell/SavedConnectionSource.h"

#include <memory>

namespace orvek {

class StoredConnections final : public SavedConnectionSource {
public:
    explicit StoredConnections(std::shared_ptr<const ConnectionStore> store)
        : m_store(std::move(store)) {}

    std::vector<SavedConnection> savedConnections() override {
        return m_store ? m_store->load().value_or(std::vector<SavedConnection>{})
                       : std::vector<SavedConnection>{};
    }

private:
    std::shared_ptr<const ConnectionStore> m_store;
};

} // namespace orvek
