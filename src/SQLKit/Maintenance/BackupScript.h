#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QTimeZone>
#include <optional>
#include <vector>

namespace orvek {

enum class BackupKind { full, differential, log };

namespace BackupKinds {
const std::vector<BackupKind>& all();
QString rawValue(BackupKind kind);
std::optional<BackupKind> fromRawValue(QStringView raw);
QString title(BackupKind kind);
// The kinds a recovery model allows: no log backups under SIMPLE.
std::vector<BackupKind> allowed(const std::optional<QString>& recoveryModel);
} // namespace BackupKinds

struct BackupOptions {
    QString database;
    BackupKind kind = BackupKind::full;
    QString path;
    bool copyOnly = false;
    bool compression = false;
    bool checksum = false;
    bool verify = false;
    std::optional<int> stats = 10;

    static BackupOptions make(QString database, BackupKind kind, QString path) {
        BackupOptions o;
        o.database = std::move(database);
        o.kind = kind;
        o.path = std::move(path);
        return o;
    }
    bool operator==(const BackupOptions&) const = default;
};

// The BACKUP statement of one database into one server file, and the decisions around it.
namespace BackupScript {
// The BACKUP statement, then, with verify, the check of the set just written to that file. Each
// is one batch without GO or USE.
QStringList statements(const BackupOptions& options);
QString script(const BackupOptions& options);
// <stem>_<TAG>_<yyyyMMdd_HHmmss>.<ext>, the time read in `zone`.
QString defaultFileName(QStringView database, BackupKind kind, const QDateTime& date, const QTimeZone& zone);
// The file in the server folder, with "\" when the folder is a Windows path, "/" otherwise.
QString join(QStringView folder, QStringView name);
bool supportsCompression(QStringView edition, int engineEdition);
} // namespace BackupScript

} // namespace orvek
