#pragma once
// The content of the quick documentation card of one object: its facts, then what suits its kind —
// the table detail of a table or view, the parameters and the head of the definition of a routine,
// the head of a trigger's definition. Reads run one after another on the caller's open connection,
// under the catalog's own spelling of the name; the connection stays open.

#include "AppLogic/Catalog/CatalogError.h"
#include "AppLogic/Explorer/ExplorerSession.h"
#include "SQLClient/SQLConnection.h"
#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/DataEdit/DBObjectName.h"
#include "SQLKit/Dependencies/DependencyQueries.h"

#include <QStringList>

#include <qcoro/qcorotask.h>

#include <expected>
#include <optional>
#include <vector>

namespace orvek {

struct QuickDoc {
    static constexpr int headLines = 20;

    ObjectLookup lookup;
    std::optional<TableDetail> table; // a table or view
    std::vector<ParameterDetail> parameters;
    QStringList definitionHead; // from the first non-blank line, at most headLines
    int definitionLines = 0;    // from the first non-blank line to the end

    bool operator==(const QuickDoc&) const = default;
};

namespace QuickDocs {
// Nothing when the object is not found; any failed read fails the whole load.
QCoro::Task<std::expected<std::optional<QuickDoc>, CatalogReadError>>
load(SQLConnection& connection, QString database, QString schema, QString name);
// The load on Object Explorer's session of the server; nothing when the object is not found, or the
// text the card shows for a failed read.
QCoro::Task<std::expected<std::optional<QuickDoc>, QString>>
loadOnExplorer(ExplorerSession session, QUuid serverID, DBObjectName object);
// Sets the head and line count from a definition text.
void setDefinition(QuickDoc& doc, QString definition);
} // namespace QuickDocs

} // namespace orvek
