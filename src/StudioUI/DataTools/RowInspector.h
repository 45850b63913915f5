#pragma once
// The side panel of a data browser tab: one row of the browsed table as a list of its columns, each
// with its name, its type (the catalog's, else the server's), a key mark for primary-key columns,
// its whole value (JSON and XML indented, selectable; cut at 20,000 characters) and, for a
// foreign-key column holding a value, a button that opens the row it refers to.

#include "SQLClient/SQLValue.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

namespace orvek {

class DataBrowserModel;

class RowInspector : public QWidget {
    Q_OBJECT
public:
    static constexpr qsizetype maxValueText = 20000;

    RowInspector(DataBrowserModel* browser,
                 std::function<void(const QString&, const std::vector<SQLValue>&)> onFollow,
                 QWidget* parent = nullptr);

    void setRow(std::optional<std::vector<SQLValue>> row);
    const std::optional<std::vector<SQLValue>>& row() const { return m_row; }

    // The text a value shows: NULL as "NULL"; others cut at 20,000 characters with "…", else pretty.
    static QString valueText(const SQLValue& value);

    QLabel* placeholder() const { return m_placeholder; }
    // Per column in order: its value label, its key mark and its follow button (null when absent).
    struct Entry {
        QString column;
        QLabel* type = nullptr;
        QLabel* key = nullptr;
        QLabel* value = nullptr;
        QToolButton* follow = nullptr;
    };
    const std::vector<Entry>& entries() const { return m_entries; }

private:
    void rebuild();

    QPointer<DataBrowserModel> m_browser;
    std::function<void(const QString&, const std::vector<SQLValue>&)> m_onFollow;
    std::optional<std::vector<SQLValue>> m_row;
    QStackedLayout* m_stack = nullptr;
    QLabel* m_placeholder = nullptr;
    QScrollArea* m_scroll = nullptr;
    std::vector<Entry> m_entries;
};

} // namespace orvek
