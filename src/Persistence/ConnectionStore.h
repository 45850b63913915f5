#pragma once
// The saved connections, in connections.json of the folder given.

#include "Persistence/JSONFile.h"
#include "Persistence/SavedConnection.h"

namespace orvek {

class ConnectionStore {
public:
    // Only forms the file's location; touches no disk.
    explicit ConnectionStore(const QString& directory)
        : m_file{directory + QStringLiteral("/connections.json")} {}

    const JSONFile<SavedConnection>& file() const { return m_file; }

    std::expected<std::vector<SavedConnection>, StoreError> load() const { return m_file.load(); }
    std::expected<void, StoreError> save(const std::vector<SavedConnection>& list) const {
        return m_file.save(list);
    }

private:
    JSONFile<SavedConnection> m_file;
};

} // namespace orvek
