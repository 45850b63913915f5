#pragma once
// The named trace setups, in setups.json of the folder given.

#include "Persistence/JSONFile.h"
#include "Persistence/NamedSetup.h"
#include "TextKit/TimeSource.h"

namespace orvek {

class SetupStore {
public:
    // Only forms the file's location; touches no disk. `time`: the clock a file set aside is
    // named by.
    SetupStore(const QString& directory, RequiredTimeSource time)
        : m_file{directory + QStringLiteral("/setups.json"), std::move(time)} {}

    const JSONFile<NamedSetup>& file() const { return m_file; }

    std::expected<std::vector<NamedSetup>, StoreError> load() const { return m_file.load(); }
    std::expected<void, StoreError> save(const std::vector<NamedSetup>& list) const {
        return m_file.save(list);
    }

private:
    JSONFile<NamedSetup> m_file;
};

} // namespace orvek
