#pragma once
// The index advice of every editor tab that shows plans: one advice model per tab, made on first
// use and kept while the tab is open, whose catalog reads run on the object explorer's session of
// the tab's server (its own connection, else the one recorded for a plan tab, else that of the
// last other tab that has one), connecting that server in the explorer first when needed. One per
// editor window. Main thread only.

#include "AppLogic/IndexCatalog/IndexAdviceModel.h"
#include "AppLogic/IndexCatalog/IndexAdviceProvider.h"

#include <QObject>
#include <QPointer>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>

namespace orvek {

class EditorTabModel;
class EditorWindowModel;
class IndexNamingSettings;
class ObjectExplorerModel;

class IndexAdviceHub : public QObject {
    Q_OBJECT
public:
    IndexAdviceHub(EditorWindowModel& editor, ObjectExplorerModel& explorer, IndexNamingSettings& naming,
                   QObject* parent = nullptr);
    ~IndexAdviceHub() override;

    // The tab's model; first forgets the models and plan connections of tabs no longer open.
    IndexAdviceModel& model(const EditorTabModel& tab);
    // The same model as the plan views ask it.
    IndexAdviceProvider& provider(const EditorTabModel& tab);
    // The saved connection a plan tab's plans are checked against, replacing an earlier one; the
    // tab's plans whose read failed read again.
    void setPlanConnection(const QUuid& connectionID, const QUuid& tabID);
    // The saved connection recorded for a plan tab, or none.
    std::optional<QUuid> planConnection(const QUuid& tabID) const;
    // The saved connection a tab's plans are checked against, or none.
    std::optional<QUuid> serverID(const QUuid& tabID) const;

Q_SIGNALS:
    // A plan tab's recorded connection changed.
    void planConnectionChanged(const QUuid& tabID);

private:
    struct Entry;
    Entry& entry(const EditorTabModel& tab);

    QPointer<EditorWindowModel> m_editor;
    QPointer<ObjectExplorerModel> m_explorer;
    QPointer<IndexNamingSettings> m_naming;
    std::map<QUuid, std::unique_ptr<Entry>> m_models;
    std::map<QUuid, QUuid> m_planConnections;
};

} // namespace orvek
