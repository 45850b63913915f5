#pragma once
// The editor window's tabs on their servers: choosing a tab's connection and database, loading its
// catalog, the validation sessions and the editing of its results. The connection and database
// pickers, the validation and the result grids take this rather than the whole window model. The
// window model is the one implementation. Main thread only.

#include "AppLogic/Query/ResultEditorState.h"
#include "AppLogic/Workspace/TabLoaders.h"
#include "AppLogic/Workspace/WindowStores.h"
#include "Persistence/SavedConnection.h"

#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <optional>

namespace orvek {

class EditorTabModel;
struct ValidationSessionKey;

class TabConnections : public WindowStores {
    Q_OBJECT
public:
    using WindowStores::WindowStores;
    ~TabConnections() override;

    // Whoever writes the connection store says so here, so that the views listing the saved
    // connections (the toolbar's pickers) follow.
    void noteSavedConnectionsChanged() { Q_EMIT savedConnectionsChanged(); }
    // Attaches the saved connection and a new run model (or detaches, when the connection is none or
    // gone), once an open transaction of the tab's run model is settled through
    // what setSettleTransaction installed; false when it stays.
    virtual QCoro::Task<bool> setConnection(std::optional<QUuid> connectionID,
                                            std::optional<QString> database, EditorTabModel& tab) = 0;
    // Reads the password when it connects: a failing password store fails the connect with its own
    // error; only a password that isn't stored is empty.
    virtual TabConnector connector(const SavedConnection& saved) const = 0;
    virtual std::optional<TabConnector> validationOpener(const EditorTabModel& tab) const = 0;
    virtual std::optional<ValidationSessionKey> validationKey(const EditorTabModel& tab) const = 0;
    // The tab's database (none: the connection's default); the next run switches the session.
    virtual void setDatabase(std::optional<QString> database, EditorTabModel& tab) = 0;
    // Gives the tab the catalog snapshot of its connection and database (the tab's, the saved
    // connection's, else master): from the window's cache unless `refresh`, else loaded on a catalog
    // connection of its own. Drives the tab's schema status and connection state meanwhile; a load
    // whose tab changed connection or database before it finished is dropped.
    virtual QCoro::Task<> loadSchema(EditorTabModel& tab, bool refresh) = 0;
    // The user acted on a held tab (ran it, checked it, chose its connection or database, refreshed
    // its schema): from now on it reaches its server like any other tab.
    virtual void release(EditorTabModel& tab) = 0;
    // Whether result `index` of the tab's run can be edited, with the grid edit model when it can.
    // Decided once per result; reasons begin "Read-only: ".
    virtual QCoro::Task<ResultEditorState> resultEditor(EditorTabModel& tab, std::int64_t index) = 0;

Q_SIGNALS:
    // A schema load of the tab is wanted (after its database followed the session).
    void schemaLoadRequested(const QUuid& tabID, bool refresh);
    // The saved connections were added to, edited or deleted.
    void savedConnectionsChanged();
};

} // namespace orvek
