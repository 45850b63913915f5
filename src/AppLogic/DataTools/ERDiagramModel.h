#pragma once
// One ER diagram tab: the tables of one database read once through the loader, cut to a scope, laid
// out, with the boxes the user moved kept in the positions store so the diagram reopens as left.
// Loads are not numbered: overlapping loads apply in the order they finish. Main thread only.

#include "AppLogic/DataTools/ERPositionStore.h"
#include "AppLogic/DataTools/ERScope.h"
#include "SQLClient/SQLError.h"
#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/ER/ERLayout.h"
#include "SQLKit/ER/ERModel.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

class ERDiagramModel : public QObject {
    Q_OBJECT
public:
    // Reads the database's tables; may run on any thread.
    using Loader = std::function<QCoro::Task<std::expected<std::vector<TableDetail>, SQLError>>()>;

    ERDiagramModel(QUuid serverID, QString database, ERScope scope, std::shared_ptr<ERPositionStore> store,
                   Loader loader, QObject* parent = nullptr);

    const QUuid& serverID() const { return m_serverID; }
    const QString& database() const { return m_database; }
    const ERScope& scope() const { return m_scope; }
    // A different scope rebuilds the shown model and the frames.
    void setScope(ERScope scope);
    // The neighbourhood's depth within 1...3; 1 for the other scopes, where a write is ignored.
    int depth() const;
    void setDepth(int depth);
    const std::optional<ERModel>& fullModel() const { return m_fullModel; }
    const std::optional<ERModel>& model() const { return m_model; }
    const QHash<QString, ERRect>& frames() const { return m_frames; }
    const QSet<QString>& expanded() const { return m_expanded; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<QString>& hovered() const { return m_hovered; }
    void setHovered(std::optional<QString> id);
    const std::optional<QString>& selectedTable() const { return m_selectedTable; }
    void setSelectedTable(std::optional<QString> id);
    const ERMetrics& metrics() const { return m_metrics; }

    // "ER: Sales", "ER: 3 tables (Sales)", "ER: dbo.Orders (Sales)".
    QString title() const;
    // Reads the tables and builds everything; a failure keeps the diagram there was.
    QCoro::Task<> load();
    // Places a shown box at the point (whole numbers, halves away from zero, not below 0) and saves.
    void move(const QString& table, ERPoint point);
    // Forgets the saved positions of the shown tables only, and lays them out afresh.
    void resetLayout();
    void toggleExpanded(const QString& table);
    // The columns of the relationship under the pointer, lower-cased, by table id.
    QHash<QString, QSet<QString>> highlightedColumns() const;
    // The shown diagram as one SVG document; empty before the first load.
    QString svg() const;

Q_SIGNALS:
    void scopeChanged();
    void fullModelChanged();
    void modelChanged();
    void framesChanged();
    void expandedChanged();
    void isLoadingChanged();
    void errorChanged();
    void hoveredChanged();
    void selectedTableChanged();

private:
    void rebuild();
    void relayout();
    void setFrames(QHash<QString, ERRect> frames);
    void setModel(std::optional<ERModel> model);
    void setLoading(bool value);
    void setError(std::optional<QString> value);
    void save();

    const QUuid m_serverID;
    const QString m_database;
    ERScope m_scope;
    std::optional<ERModel> m_fullModel;
    std::optional<ERModel> m_model;
    QHash<QString, ERRect> m_frames;
    QSet<QString> m_expanded;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    std::optional<QString> m_hovered;
    std::optional<QString> m_selectedTable;
    const ERMetrics m_metrics{};
    const std::shared_ptr<ERPositionStore> m_store;
    const Loader m_loader;
    ERPositionStore::Positions m_saved; // of this database, shown or not
};

} // namespace orvek
