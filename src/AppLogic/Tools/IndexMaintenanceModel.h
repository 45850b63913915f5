#pragma once
// The index maintenance tool of one database: the fragmentation of every index partition, a
// recommendation for each under thresholds the user can change, the picked indexes and their
// maintenance script. It sends only the fragmentation query. Main thread only.

#include "AppLogic/Tools/SchemaCompareEndpoint.h"
#include "AppLogic/Tools/ToolPhase.h"
#include "AppLogic/Tools/ToolTabContent.h"
#include "SQLClient/SQLConnection.h"
#include "SQLKit/Maintenance/IndexMaintenance.h"

#include <QObject>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace orvek {

class IndexMaintenanceModel : public QObject {
    Q_OBJECT
public:
    // Runs one SQL text on the endpoint's server.
    using Query = std::function<QCoro::Task<RowsResult>(QString sql)>;
    enum class Show { needingWork, all };
    static QString rawValue(Show show);
    static std::optional<Show> showFromRawValue(QStringView raw);
    static QString title(Show show);

    IndexMaintenanceModel(SchemaCompareEndpoint endpoint, Query query, QObject* parent = nullptr);

    // What the tool tab shows: this model under its title, symbol and reuse key.
    static ToolTabContent toolContent(const std::shared_ptr<IndexMaintenanceModel>& model);
    QString title() const;
    QString reuseKey() const;

    const SchemaCompareEndpoint& endpoint() const { return m_endpoint; }
    const ToolPhase& phase() const { return m_phase; }
    const std::vector<IndexFragment>& fragments() const { return m_fragments; }
    const IndexMaintenanceThresholds& thresholds() const { return m_thresholds; }
    void setThresholds(const IndexMaintenanceThresholds& value);
    const IndexRebuildOptions& options() const { return m_options; }
    void setOptions(const IndexRebuildOptions& value);
    Show show() const { return m_show; }
    void setShow(Show value);
    const QString& nameFilter() const { return m_nameFilter; }
    void setNameFilter(QString value);
    const QSet<QString>& picked() const { return m_picked; }

    // Reads the fragmentation again; an older load that ends after a newer one is dropped.
    QCoro::Task<> load();
    IndexAction action(const IndexFragment& fragment) const {
        return IndexMaintenance::recommend(fragment, m_thresholds);
    }
    std::vector<IndexFragment> rows() const;
    QString summary() const;
    void toggle(const IndexFragment& fragment);
    void pickAllShown(bool picked);
    std::vector<IndexFragment> pickedNeedingWork() const;
    QString script(const QDateTime& date) const;

    static IndexFragment fragment(const SQLRow& row);

Q_SIGNALS:
    void phaseChanged();
    void fragmentsChanged();
    void thresholdsChanged();
    void optionsChanged();
    void showChanged();
    void nameFilterChanged();
    void pickedChanged();

private:
    void setPhase(ToolPhase phase);
    void setPicked(QSet<QString> value);

    const SchemaCompareEndpoint m_endpoint;
    const Query m_query;
    ToolPhase m_phase;
    std::vector<IndexFragment> m_fragments;
    IndexMaintenanceThresholds m_thresholds;
    IndexRebuildOptions m_options;
    Show m_show = Show::needingWork;
    QString m_nameFilter;
    QSet<QString> m_picked;
    quint64 m_generation = 0;
};

} // namespace orvek
