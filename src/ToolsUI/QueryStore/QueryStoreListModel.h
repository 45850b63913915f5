#pragma once
// The query list of the Query Store tab: the top queries by the chosen metric, or the regressed
// queries, in the model's order, one row per query id.

#include "SQLKit/Tools/QueryStoreQueries.h"

#include <QAbstractTableModel>
#include <QPalette>

#include <optional>

namespace orvek {

class QueryStoreModel;

class QueryStoreListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int queryIDRole = Qt::UserRole + 1;

    explicit QueryStoreListModel(QueryStoreModel& model, QObject* parent = nullptr);

    void setPalette(const QPalette& palette);
    // The row of a query id in the list shown; none when it isn't listed.
    std::optional<int> rowOf(std::int64_t queryID) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // A whole number rounded half away from zero and grouped by ","; values beyond 64 bits or not
    // finite read as an em dash.
    static QString groupedRounded(double value);
    // "3.0×": the recent average over the earlier one, 0 without an earlier average.
    static QString slower(const QueryStoreRegression& r);

private:
    void retake();

    QueryStoreModel& m_model;
    bool m_regressed = false;
    std::vector<QueryStoreQuery> m_top;
    std::vector<QueryStoreRegression> m_regressions;
    QueryStoreMetric m_metric = QueryStoreMetric::cpu;
    double m_maximum = 0;
    QPalette m_palette;
};

} // namespace orvek
