#pragma once
// The one road by which a tool, sheet or picker reads a server: over Object Explorer's catalog
// session of that server, so it opens no connection of its own and its reads queue behind the
// explorer's (a lost connection is opened again and the read retried once, as the session does for
// every operation). A small value that holds the explorer weakly: once the explorer is gone, or
// holds no session of the server, a run gives "That server is no longer connected." Main thread.

#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "SQLClient/SQLConnection.h"

#include <QPointer>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>

namespace orvek {

class ExplorerSession {
public:
    // What the tool models take to read a server: one statement's rows, or its error.
    using Query = std::function<QCoro::Task<RowsResult>(QString sql)>;

    explicit ExplorerSession(ObjectExplorerModel* explorer)
        : m_explorer(explorer) {}

    ObjectExplorerModel* explorer() const { return m_explorer; }

    // One statement's rows, or the server's or the connection's error.
    QCoro::Task<RowsResult> rows(QUuid serverID, QString sql) const;
    // `rows` on one server, for as long as the explorer holds its session.
    Query query(QUuid serverID) const;
    // A series of reads as one operation of the session: nothing of the explorer's runs between them,
    // and the whole series runs again after a lost connection.
    template <typename T>
    QCoro::Task<CatalogSession::Result<T>> run(QUuid serverID, CatalogSession::Body<T> body) const {
        return runOn<T>(m_explorer, serverID, std::move(body));
    }

private:
    // The explorer is held through a QPointer for the whole wait, never through this value, which
    // may be a temporary gone before the session serves the read.
    template <typename T>
    static QCoro::Task<CatalogSession::Result<T>> runOn(QPointer<ObjectExplorerModel> explorer,
                                                        QUuid serverID, CatalogSession::Body<T> body);

    QPointer<ObjectExplorerModel> m_explorer;
};

template <typename T>
QCoro::Task<CatalogSession::Result<T>> ExplorerSession::runOn(QPointer<ObjectExplorerModel> explorer,
                                                              QUuid serverID, CatalogSession::Body<T> body) {
    if (!explorer) co_return std::unexpected(SQLError::driver(CatalogSession::noLongerConnectedText()));
    auto running = explorer->withSession<T>(serverID, std::move(body));
    CatalogSession::Result<T> result = co_await std::move(running);
    co_return result;
}

} // namespace orvek
