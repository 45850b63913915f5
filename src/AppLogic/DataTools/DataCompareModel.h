#pragma once
// One data compare tab: the rows of two tables, possibly on two servers, matched by key, and the
// script that would make the target match the source. Each side reads at most `cap` rows; a side
// cut there can't tell what lies beyond its cut, so the script then leaves out the changes that
// would rest on it (the deletes when the source was cut, the inserts when the target was). The model
// runs nothing against the target. Main thread only.

#include "AppLogic/Catalog/CatalogError.h"
#include "AppLogic/DataTools/DataTableRef.h"
#include "AppLogic/Tools/ToolModel.h"
#include "AppLogic/Tools/ToolTabContent.h"
#include "SQLClient/SQLConnection.h"
#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/DataCompare/DataCompare.h"

#include <QDateTime>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace orvek {

class DataCompareModel : public ToolModel {
    Q_OBJECT
public:
    using Kind = DataDifference::Kind;
    using KindSet = std::set<Kind>;
    using Detail = std::function<QCoro::Task<std::expected<TableDetail, CatalogReadError>>(DataTableRef)>;
    using Query = std::function<QCoro::Task<RowsResult>(QString sql)>;
    // The statement runner of one server.
    using QueryFor = std::function<Query(QUuid serverID)>;

    static constexpr qint64 defaultCap = 1000000;

    DataCompareModel(DataTableRef source, DataTableRef target, Detail detail, QueryFor query,
                     QObject* parent = nullptr);

    const DataTableRef& source() const { return m_source; }
    // The source's: the side the comparison starts from.
    std::optional<DatabaseEndpoint> workingDatabase() const override { return m_source.endpoint; }
    const DataTableRef& target() const { return m_target; }
    const std::optional<DataComparison>& comparison() const { return m_comparison; }
    // "source" and/or "target": the sides whose read reached the cap in the last run.
    const QStringList& cappedSides() const { return m_cappedSides; }
    qint64 cap() const { return m_cap; }
    void setCap(qint64 cap);
    const KindSet& shown() const { return m_shown; }
    void setShown(KindSet kinds);
    const KindSet& syncKinds() const { return m_syncKinds; }
    void setSyncKinds(KindSet kinds);

    // "Data: Orders ↔ Orders".
    QString title() const;
    static QString systemImage() { return QStringLiteral("tablecells.badge.ellipsis"); }
    QString reuseKey() const;
    // What a tool tab of the editor window shows for the model.
    static ToolTabContent tabContent(std::shared_ptr<DataCompareModel> model);
    // The differences of the shown kinds, in the comparison's order.
    std::vector<DataDifference> rows() const;
    // The kinds the script fixes: the chosen ones, less those a cut side can't vouch for.
    KindSet effectiveSyncKinds() const;
    // The differences the script changes.
    qint64 syncCount() const;
    // "Only the first 1,000,000 rows (by key) of the source and target were compared."
    std::optional<QString> capNotice() const;

    // Trades the sides; the comparison goes, the phase is idle again. A run still under way for the
    // old sides publishes nothing.
    void swapSides();
    // One compare: both details, the layout, both sides' rows (each up to the cap), the matching off
    // the main thread. Never fails: a failure ends in the failed phase with its text.
    QCoro::Task<> load();
    // Empty without a comparison.
    std::expected<QString, DataCompare::SyncError> syncScript(const QDateTime& date) const;

Q_SIGNALS:
    void sourceChanged();
    void targetChanged();
    void comparisonChanged();
    void cappedSidesChanged();
    void capChanged();
    void shownChanged();
    void syncKindsChanged();

private:
    void setComparison(std::optional<DataComparison> comparison);
    void setCappedSides(QStringList sides);

    DataTableRef m_source;
    DataTableRef m_target;
    std::optional<DataComparison> m_comparison;
    QStringList m_cappedSides;
    qint64 m_cap = defaultCap;
    KindSet m_shown{Kind::onlyInSource, Kind::onlyInTarget, Kind::different};
    KindSet m_syncKinds{Kind::onlyInSource, Kind::different};
    const Detail m_detail;
    const QueryFor m_queryFor;
};

} // namespace orvek
