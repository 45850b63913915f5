#include "AppLogic/Explorer/ExplorerSession.h"

namespace orvek {

QCoro::Task<RowsResult> ExplorerSession::rows(QUuid serverID, QString sql) const {
    // The statement is copied into the body: the session may run it twice.
    CatalogSession::Body<std::vector<SQLRow>> body =
        [sql = std::move(sql)](CatalogSession::Connection connection) { return connection->query(sql); };
    return run<std::vector<SQLRow>>(serverID, std::move(body));
}

ExplorerSession::Query ExplorerSession::query(QUuid serverID) const {
    return [session = *this, serverID](QString sql) { return session.rows(serverID, std::move(sql)); };
}

} // namespace orvek
