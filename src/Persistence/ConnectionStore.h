#pragma once
// The saved connections, in connections.json of the folder given.

#include "Persistence/JSONFile.h"
#include "Persistence/SavedConnection.h"
#include "TextKit/TimeSource.h"

#include <mutex>
#include <optional>

namespace orvek {

class ConnectionStore {
public:
    // Only forms the file's location; touches no disk. `time`: the clock a file set aside is
    // named by.
    ConnectionStore(const QString& directory, RequiredTimeSource time)
        : m_file{directory + QStringLiteral("/connections.json"), std::move(time)} {}

    const JSONFile<SavedConnection>& file() const { return m_file; }

    // The connections that can be read. Whatever load or save first finds an unreadable file or entry
    // sets it aside (JSONFile), and the notice saying so is kept here until someone shows it: the first
    // reader at launch is seldom the one that can tell the user.
    std::expected<std::vector<SavedConnection>, StoreError> load() const {
        auto loaded = m_file.loadKeepingReadable();
        if (!loaded) {
            if (loaded.error().kind == StoreError::Kind::decode) keepNotice(loaded.error());
            return std::unexpected(loaded.error());
        }
        if (loaded->setAside) keepNotice(*loaded->setAside);
        return std::move(loaded->records);
    }
    std::expected<void, StoreError> save(const std::vector<SavedConnection>& list) const {
        (void)load(); // a file spoiled since it was read is set aside with a notice, not in silence
        return m_file.save(list);
    }

    // The notice of the last file or entries set aside, once: later calls give none until another is.
    std::optional<StoreError> takeSetAsideNotice() const {
        const std::lock_guard lock(m_noticeLock);
        return std::exchange(m_notice, std::nullopt);
    }

private:
    void keepNotice(const StoreError& notice) const {
        const std::lock_guard lock(m_noticeLock);
        m_notice = notice;
    }

    JSONFile<SavedConnection> m_file;
    // Loads run on the main thread and on pool threads alike.
    mutable std::mutex m_noticeLock;
    mutable std::optional<StoreError> m_notice;
};

} // namespace orvek
