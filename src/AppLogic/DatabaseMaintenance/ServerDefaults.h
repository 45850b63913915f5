#pragma once
// The server's default folders and edition, as the backup and restore sheets read them once.

#include "SQLKit/Maintenance/BackupScript.h"

#include <QString>

#include <optional>

namespace orvek {

struct ServerDefaults {
    std::optional<QString> dataPath;
    std::optional<QString> logPath;
    std::optional<QString> backupPath;
    QString edition;       // empty when the server gave none
    int engineEdition = 0; // 0 when the server gave none

    bool supportsCompression() const { return BackupScript::supportsCompression(edition, engineEdition); }
    bool operator==(const ServerDefaults&) const = default;
};

// One entry of a server folder listing (xp_dirtree).
struct ServerFolderEntry {
    QString name; // trimmed, never empty
    bool isFile = false;
    bool operator==(const ServerFolderEntry&) const = default;
};

} // namespace orvek
