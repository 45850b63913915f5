#pragma once
// The Query Store tool of one database: the store's state, the top or the regressed queries, the
// plans of the selected query, and the scripts that force or unforce a plan or turn the store on.
// It sends only read statements; every script is text for the user to review. Main thread only.

#include "AppLogic/Tools/DatabaseToolModel.h"
#include "AppLogic/Tools/ToolTabContent.h"
#include "SQLKit/Tools/QueryStoreQueries.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <vector>

namespace orvek {

class QueryStoreModel : public DatabaseToolModel {
    Q_OBJECT
public:
    enum class Mode { top, regressed };
    static QString rawValue(Mode mode);
    static std::optional<Mode> modeFromRawValue(QStringView raw);
    static QString title(Mode mode);
    using DatabaseToolModel::title;

    struct Window {
        int hours = 0;
        QString title;
        bool operator==(const Window&) const = default;
    };
    // The time windows offered to the user.
    static const std::vector<Window>& windows();

    QueryStoreModel(DatabaseEndpoint endpoint, Query query, QObject* parent = nullptr);

    // The tool's name: "Query Store".
    static QString toolName();
    // What the tool tab shows: this model under its title, symbol and reuse key.
    static ToolTabContent toolContent(const std::shared_ptr<QueryStoreModel>& model);

    const std::optional<QueryStoreStatus>& status() const { return m_status; }
    const std::vector<QueryStoreQuery>& top() const { return m_top; }
    const std::vector<QueryStoreRegression>& regressions() const { return m_regressions; }
    Mode mode() const { return m_mode; }
    void setMode(Mode value);
    QueryStoreMetric metric() const { return m_metric; }
    void setMetric(QueryStoreMetric value);
    int hours() const { return m_hours; }
    void setHours(int value);
    int limit() const { return m_limit; }
    void setLimit(int value);
    std::optional<std::int64_t> selectedQuery() const { return m_selectedQuery; }
    const std::vector<QueryStorePlan>& plans() const { return m_plans; }
    const ToolPhase& plansPhase() const { return m_plansPhase; }

    // Reads the status, then the list of the current mode when the store is on. An older load that
    // ends after a newer one is dropped.
    QCoro::Task<> load();
    // The largest value of the current metric among the top queries; 0 when there are none.
    double topMaximum() const;
    // Selects a query and reads its plans; none clears the selection. A late answer for an earlier
    // selection is dropped.
    QCoro::Task<> select(std::optional<std::int64_t> queryID);
    std::optional<QString> text(std::int64_t queryID) const;
    // Forces the plan, or stops forcing it when it is forced.
    QString forceScript(const QueryStorePlan& plan, const QDateTime& date) const;
    QString enableScript() const;

    static QueryStoreStatus statusRow(const SQLRow& row);
    static QueryStoreQuery queryRow(const SQLRow& row);
    static QueryStoreRegression regressionRow(const SQLRow& row);
    static QueryStorePlan planRow(const SQLRow& row);

Q_SIGNALS:
    void statusChanged();
    void topChanged();
    void regressionsChanged();
    void modeChanged();
    void metricChanged();
    void hoursChanged();
    void limitChanged();
    void selectedQueryChanged();
    void plansChanged();
    void plansPhaseChanged();

private:
    void setPlansPhase(ToolPhase phase);
    void setStatus(std::optional<QueryStoreStatus> value);
    void setTop(std::vector<QueryStoreQuery> value);
    void setRegressions(std::vector<QueryStoreRegression> value);
    void setPlans(std::vector<QueryStorePlan> value);
    QString inDatabase(const QString& sql) const;

    std::optional<QueryStoreStatus> m_status;
    std::vector<QueryStoreQuery> m_top;
    std::vector<QueryStoreRegression> m_regressions;
    Mode m_mode = Mode::top;
    QueryStoreMetric m_metric = QueryStoreMetric::cpu;
    int m_hours = 24;
    int m_limit = 50;
    std::optional<std::int64_t> m_selectedQuery;
    std::vector<QueryStorePlan> m_plans;
    ToolPhase m_plansPhase;
    quint64 m_generation = 0;
};

} // namespace orvek
