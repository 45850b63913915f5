#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace orvek {

// One backup set of a backup file, a row of RESTORE HEADERONLY.
struct BackupSet {
    int position = 0;
    std::optional<QString> name;
    int type = 0;
    QString databaseName;
    std::optional<QString> finishDate;
    std::optional<std::int64_t> size;
    std::optional<QString> serverName;
    std::optional<QString> recoveryModel;
    std::optional<int> versionMajor;

    int id() const { return position; }
    QString typeName() const;
    bool operator==(const BackupSet&) const = default;
};

} // namespace orvek
