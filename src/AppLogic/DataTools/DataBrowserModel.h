#pragma once
// The paged browser of one table or view: filters, a sort column, a choice of page size, a total
// counted beside the pages, foreign-key navigation and, for a table that can be edited, a grid edit
// model over the loaded rows. The browser holds two connections of its own, one for pages and one
// for counts, so a slow count never holds up paging. Main thread only; `connect` may be called from
// any thread.

#include "AppLogic/Results/GridEditModel.h"
#include "SQLClient/ResultColumn.h"
#include "SQLClient/SQLConnection.h"
#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/DataEdit/BrowseQuery.h"

#include <QLocale>
#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <array>
#include <expected>
#include <memory>
#include <optional>
#include <stop_token>
#include <variant>
#include <vector>

namespace orvek {

class DataBrowserModel : public QObject {
    Q_OBJECT
public:
    static constexpr std::array<int, 3> pageSizes{100, 500, 1000};

    // The server's own text of a failed statement.
    struct BrowseError {
        QString message;
        bool operator==(const BrowseError&) const = default;
    };
    using Failure = std::variant<BrowseError, SQLError>;

    // Where a foreign-key value leads: the referenced table and one equality filter per key column.
    struct ForeignKeyTarget {
        QString schema;
        QString table;
        std::vector<BrowseFilter> filters;
        bool operator==(const ForeignKeyTarget&) const = default;
    };

    DataBrowserModel(TableDetail detail, std::optional<QString> database, std::vector<BrowseFilter> filters,
                     GridConnect connect, QObject* parent = nullptr);
    ~DataBrowserModel() override;

    const TableDetail& detail() const { return m_detail; }
    const std::optional<QString>& database() const { return m_database; }
    const std::vector<BrowseFilter>& filters() const { return m_filters; }
    // The filters as the user edits them; they take effect through `apply()`.
    void setFilters(std::vector<BrowseFilter> filters);
    const std::optional<BrowseSort>& sort() const { return m_sort; }
    int pageSize() const { return m_pageSize; }
    int page() const { return m_page; }
    const std::vector<ResultColumn>& columns() const { return m_columns; }
    const GridRows& rows() const { return m_rows; }
    const std::optional<qint64>& totalCount() const { return m_totalCount; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& error() const { return m_error; }
    const QString& currentSQL() const { return m_currentSQL; }
    qint64 loadVersion() const { return m_loadVersion; }
    bool isCounting() const { return m_isCounting; }
    // The grid's edit model; none for a table that can't be edited.
    GridEditModel* edits() const { return m_edits.get(); }
    // Why the table can't be edited ("Read-only: ..."); none when `edits` exists.
    const std::optional<QString>& readOnlyReason() const { return m_readOnlyReason; }
    bool isClosed() const { return m_closed; }

    // "schema.name".
    QString title() const;
    bool hasUnappliedChanges() const { return m_filters != m_appliedFilters; }
    bool canGoPrevious() const;
    bool canGoNext() const;
    // "1–100 of 2,345", "No rows", "Loading…", "No rows on this page": numbers in the locale's form.
    QString rangeText(const QLocale& locale = QLocale()) const;
    bool isKeyColumn(const QString& name) const;
    bool isForeignKeyColumn(const QString& name) const;
    // The statement of the current state, with the applied filters.
    BrowseQuery query() const;

    // Each returns once the reload it starts, if any, has finished. Callers settle pending grid
    // edits first: a page that lands replaces them.
    QCoro::Task<> reload();
    QCoro::Task<> apply();
    QCoro::Task<> removeFilter(QUuid id);
    QCoro::Task<> nextPage();
    QCoro::Task<> previousPage();
    // A column that can't be sorted (xml, text, image, spatial) changes nothing; none clears the sort.
    QCoro::Task<> setSort(std::optional<QString> column, bool ascending);
    // Only the sizes of `pageSizes`.
    QCoro::Task<> setPageSize(int size);
    // Reads the page again and counts again once it lands.
    QCoro::Task<> refresh();
    // Returns when the running count, if any, has ended.
    QCoro::Task<> waitForCount();
    // Cancels what runs, waits for it and closes both connections; the browser stays closed.
    QCoro::Task<> close();

    // The table a foreign-key cell leads to, given the row's values in the detail's column order;
    // none when the column is no foreign key or a key value is NULL or missing.
    std::optional<ForeignKeyTarget> foreignKeyTarget(const QString& column,
                                                     const std::vector<SQLValue>& row) const;

    // The user text of a failed load: the server's message, else the error's own text.
    static QString message(const Failure& failure);

Q_SIGNALS:
    void filtersChanged();
    void sortChanged();
    void pageSizeChanged();
    void pageChanged();
    void columnsChanged();
    void rowsChanged();
    void totalCountChanged();
    void isLoadingChanged();
    void errorChanged();
    void currentSQLChanged();
    void loadVersionChanged();
    void isCountingChanged();
    void isClosedChanged();
    // A load or count task ended (the waits for a superseded task listen for it).
    void taskEnded();

private:
    struct Lane {
        std::shared_ptr<StreamingSQLConnection> connection;
        int seenResets = 0;
        // A statement on it was cancelled or timed out: the connection heals a session that died of
        // it only when the next batch runs, so the database is chosen again before that batch.
        bool mayHaveReset = false;
    };
    struct Running {
        std::stop_source stop;
        bool ended = false;
    };
    struct Page {
        std::vector<ResultColumn> columns;
        GridRows rows;
    };
    using Ready = ConnectResult; // the lane's connection, ready for use

    QCoro::Task<Ready> ready(Lane& lane);
    static QCoro::Task<std::expected<Page, Failure>>
    collect(std::shared_ptr<StreamingSQLConnection> connection, QString sql, std::stop_token token);
    QCoro::Task<> dropIfLost(Failure failure, Lane& lane);
    static void noteStopped(const Failure& failure, Lane& lane);
    QCoro::Task<> startCount(BrowseQuery query);
    QCoro::Task<> runLoad(std::shared_ptr<Running> task, BrowseQuery query, quint64 generation);
    QCoro::Task<> runCount(std::shared_ptr<Running> task, BrowseQuery query, quint64 generation);
    QCoro::Task<> waitEnded(std::shared_ptr<Running> task);
    void endTask(Running& task);
    bool loadRunning() const { return m_loadTask && !m_loadTask->ended; }

    void setSortValue(std::optional<BrowseSort> sort);
    void setPageValue(int page);
    void setColumns(std::vector<ResultColumn> columns);
    void setRows(GridRows rows);
    void setTotalCount(std::optional<qint64> count);
    void setLoading(bool loading);
    void setError(std::optional<QString> error);
    void setCurrentSQL(QString sql);
    void setCounting(bool counting);

    const TableDetail m_detail;
    const std::optional<QString> m_database;
    std::vector<BrowseFilter> m_filters;
    std::optional<BrowseSort> m_sort;
    int m_pageSize = 100;
    int m_page = 0;
    std::vector<ResultColumn> m_columns;
    GridRows m_rows;
    std::optional<qint64> m_totalCount;
    bool m_isLoading = false;
    std::optional<QString> m_error;
    QString m_currentSQL;
    qint64 m_loadVersion = 0;
    bool m_isCounting = false;
    std::unique_ptr<GridEditModel> m_edits;
    std::optional<QString> m_readOnlyReason;
    const GridConnect m_connect;
    Lane m_pageLane;
    Lane m_countLane;
    std::vector<BrowseFilter> m_appliedFilters;
    std::optional<std::vector<BrowseFilter>> m_countedFilters;
    std::shared_ptr<Running> m_loadTask;
    std::shared_ptr<Running> m_countTask;
    quint64 m_generation = 0;
    quint64 m_countGeneration = 0;
    bool m_closed = false;
};

} // namespace orvek
