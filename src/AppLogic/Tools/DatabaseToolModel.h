#pragma once
// The frame of a tool over one database (index maintenance, Query Store): the endpoint it reads,
// the query that runs SQL there, and the title and reuse key of its tab, named after the tool.

#include "AppLogic/Tools/DatabaseEndpoint.h"
#include "AppLogic/Tools/ToolModel.h"
#include "SQLClient/SQLConnection.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvek {

class DatabaseToolModel : public ToolModel {
    Q_OBJECT
public:
    // Runs one SQL text on the endpoint's server.
    using Query = std::function<QCoro::Task<RowsResult>(QString sql)>;

    const DatabaseEndpoint& endpoint() const { return m_endpoint; }
    std::optional<DatabaseEndpoint> workingDatabase() const override { return m_endpoint; }
    // "<tool>: <database>".
    QString title() const;
    // "<kind>:<SERVER UUID>/<database>": one tab per tool and database.
    QString reuseKey() const;

protected:
    struct Names {
        QString tool; // "Query Store"
        QString kind; // "query-store"
    };
    DatabaseToolModel(Names names, DatabaseEndpoint endpoint, Query query, QObject* parent);

    const DatabaseEndpoint m_endpoint;
    const Query m_query;

private:
    const Names m_names;
};

} // namespace orvek
