#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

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

struct FileMove {
    QString logicalName;
    QString physicalPath;
    bool operator==(const FileMove&) const = default;
};

struct RestoreOptions {
    QString source;
    int fileNumber = 1;
    QString database;
    std::vector<FileMove> moves;
    bool recovery = true;
    bool replace = false;
    std::optional<int> stats = 10;
    bool closeConnections = false;

    static RestoreOptions make(QString source, int fileNumber, QString database,
                               std::vector<FileMove> moves) {
        RestoreOptions o;
        o.source = std::move(source);
        o.fileNumber = fileNumber;
        o.database = std::move(database);
        o.moves = std::move(moves);
        return o;
    }
    bool operator==(const RestoreOptions&) const = default;
};

// The statements that read a backup file and restore one of its sets.
namespace RestoreScript {
QString headerOnly(QStringView path);
QString fileListOnly(QStringView path, int file);
// "USE [master];", then the restore batch. With closeConnections the single-user switch, the
// RESTORE and the return to multi-user mode are one batch, so no other session can take the one
// slot in between and a failed RESTORE doesn't leave the database single-user.
QStringList statements(const RestoreOptions& options);
QString script(const RestoreOptions& options);
// Proposed locations: the server's default folders (else the recorded folder), names made from
// the target database, no two paths equal ignoring case.
std::vector<FileMove> defaultMoves(const std::vector<BackupFile>& files, QStringView database,
                                   const std::optional<QString>& dataPath,
                                   const std::optional<QString>& logPath);
} // namespace RestoreScript

// One server message of a running backup or restore.
struct RestoreMessage {
    QString text;               // trimmed
    std::optional<int> percent; // "NN percent processed."

    // Reads one message text.
    static RestoreMessage read(QStringView message);
    bool operator==(const RestoreMessage&) const = default;
};

} // namespace orvek
