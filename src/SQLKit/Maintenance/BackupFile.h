#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace orvek {

// One database file of a backup set, a row of RESTORE FILELISTONLY.
struct BackupFile {
    struct FileType {
        enum class Kind { data, log, fileStream, fullText, other };
        Kind kind = Kind::data;
        QString otherCode; // the code as given, for `other`

        // "D", "L", "S", "F" in any case; anything else is `other` carrying the code.
        static FileType fromCode(const QString& code);
        QString name() const;
        bool operator==(const FileType&) const = default;
    };

    QString logicalName;
    QString physicalName;
    FileType type;
    std::optional<QString> fileGroup;
    std::optional<int> fileID;
    std::optional<std::int64_t> size;

    QString id() const { return logicalName; }
    bool operator==(const BackupFile&) const = default;
};

} // namespace orvek
