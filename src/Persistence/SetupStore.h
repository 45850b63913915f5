#pragma once
// The named trace setups, in setups.json of the folder given.

#include "Persistence/JSONFile.h"
#include "Persistence/NamedSetup.h"

namespace orvek {

class SetupStore {
public:
    // Only forms the file's location; touches no disk.
    explicit SetupStore(const QString& directory)
        : m_file{directory + QStringLiteral("/setups.json")} {}

    const JSONFile<NamedSetup>& file() const { return m_file; }

    std::expected<std::vector<NamedSetup>, StoreError> load() const { return m_file.load(); }
    std::expected<void, StoreError> save(const std::vector<NamedSetup>& list) const {
        return m_file.save(list);
    }

private:
    JSONFile<NamedSetup> m_file;
};

} // namespace orvek
