#pragma once
// A list of row conditions, one editor a row with a remove button and an add-below button, and a
// lone "Add Condition" button while the list is empty. A new condition is on, tests the list's
// default column with the column's first operator, and waits for its value.
//
// The list keeps the caller's conditions as a copy: every edit, add or remove changes it and is
// reported at once; `setConditions` shows a list changed elsewhere.

#include "Persistence/Trace/RowCondition.h"

#include <QUuid>
#include <QWidget>

#include <optional>
#include <vector>

class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace orvek {

class RowConditionEditor;

class RowConditionList : public QWidget {
    Q_OBJECT
public:
    RowConditionList(std::vector<RowCondition> conditions, Column defaultColumn, QWidget* parent = nullptr);

    const std::vector<RowCondition>& conditions() const { return m_conditions; }
    void setConditions(std::vector<RowCondition> conditions);

    // A new condition right after the one with `id`; at the end without one or when none has it.
    void insertAfter(const std::optional<QUuid>& id);
    // Every condition with `id`.
    void remove(const QUuid& id);

    int rowCount() const { return int(m_rows.size()); }
    RowConditionEditor* editor(int row) const;
    QToolButton* removeButton(int row) const;
    QToolButton* addBelowButton(int row) const;
    // Shown only while the list is empty.
    QPushButton* addButton() const { return m_add; }

Q_SIGNALS:
    void conditionsChanged(const std::vector<orvek::RowCondition>& conditions);

private:
    void rebuildRows();
    void changed(bool rebuild);

    std::vector<RowCondition> m_conditions;
    Column m_defaultColumn;
    QVBoxLayout* m_layout = nullptr;
    std::vector<QWidget*> m_rows;
    QPushButton* m_add = nullptr;
};

} // namespace orvek
