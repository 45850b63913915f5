#pragma once
// One search model per server for the whole run: made the first time a connected explorer server is
// searched, over the explorer's catalog session of that server, and kept (with its text, options,
// indexes and results) while the application runs, connected or not. Main thread only.

#include "AppLogic/Explorer/ObjectExplorerModel.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <map>
#include <memory>

namespace orvek {

class ObjectExplorerModel;
class SQLSearchModel;

class SQLSearchHub : public QObject {
    Q_OBJECT
public:
    explicit SQLSearchHub(ObjectExplorerModel& explorer, QObject* parent = nullptr);
    ~SQLSearchHub() override;

    ObjectExplorerModel* explorer() const { return m_explorer; }
    // The server's model; none when there is none yet and the explorer doesn't hold the server
    // connected.
    SQLSearchModel* model(const QUuid& serverID);
    std::size_t count() const { return m_models.size(); }

private:
    QPointer<ObjectExplorerModel> m_explorer;
    std::map<QUuid, std::unique_ptr<SQLSearchModel>> m_models;
};

} // namespace orvek
