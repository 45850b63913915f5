#pragma once
// The database tools the explorer and the Tools menu hand work to. It keeps the one pending request
// for the schema compare picker (the editor window shows the picker while one is pending, and closing
// the picker clears it), hands diagrams, test data and data compares to the windows it is given, and
// builds what a compare needs over the explorer's catalog sessions: no tool opens a connection of its
// own. Main thread only.

#include "AppLogic/DataTools/DataTableRef.h"
#include "AppLogic/DataTools/ERScope.h"
#include "AppLogic/Tools/DatabaseEndpoint.h"
#include "AppLogic/Tools/SchemaCompareModel.h"
#include "StudioUI/Tools/DataToolWindows.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace orvek {

class ObjectExplorerModel;
class ToolTabs;

class StudioTools : public QObject {
    Q_OBJECT
public:
    // One request for the schema compare picker; a new id for every request, so a new request while
    // one is pending shows a fresh picker.
    struct ComparePick {
        QUuid id;
        std::optional<DatabaseEndpoint> source; // the side the picker starts with
        bool operator==(const ComparePick&) const = default;
    };

    // `windows` outlives the tools.
    explicit StudioTools(DataToolWindows& windows, QObject* parent = nullptr)
        : QObject(parent)
        , m_windows(&windows) {}

    // An ER diagram table's id: the schema, a full stop and the name, lower-cased.
    static QString tableID(const QString& schema, const QString& name) {
        return (schema + u'.' + name).toLower();
    }

    // The pending picker request; none when no picker is asked for.
    const std::optional<ComparePick>& pendingCompare() const { return m_pending; }
    void setPendingCompare(std::optional<ComparePick> pick);
    // Asks for the picker, starting from `source` when given. `window` is unused: the editor window
    // shows the picker, now or when it is next shown.
    void comparePicker(std::optional<DatabaseEndpoint> source, QWidget* window = nullptr);

    void openDiagram(const QUuid& serverID, const QString& database, const ERScope& scope);
    void openDataGenerator(const DataTableRef& table);
    void dataComparePick(const DataTableRef& table);

    // The endpoint of a database on an explorer server: the saved connection's name, whatever the
    // server's state; "server" when the explorer doesn't hold it. Id and database as given.
    static DatabaseEndpoint endpoint(const ObjectExplorerModel& explorer, const QUuid& serverID,
                                     const QString& database);
    // Reads one side of a compare on the explorer's catalog session of its server; the explorer's
    // and the statements' errors reach the compare unchanged.
    static SchemaCompareModel::Reader compareReader(ObjectExplorerModel& explorer);

    // The whole database of the editor's selected tab as an ER diagram, connecting its server in the
    // explorer first when it isn't connected there; failures end in an "ER Diagram" alert.
    QCoro::Task<> openDiagramForCurrentTab(ToolTabs& editor, ObjectExplorerModel& explorer, QWidget* window);

Q_SIGNALS:
    void pendingCompareChanged();

private:
    DataToolWindows* m_windows = nullptr;
    std::optional<ComparePick> m_pending;
};

} // namespace orvek
