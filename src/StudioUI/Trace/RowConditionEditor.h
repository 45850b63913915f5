#pragma once
// One row condition in place: its switch, column, operator and value. The operators are those the
// column offers; the value field is hidden for the emptiness tests. A condition that doesn't count
// yet (no number for a numeric column, no text for a text column) outlines its value field in red
// and says why in the field's tooltip; a switched-off one is drawn dimmed and stays editable.
//
// The editor keeps the caller's condition as a copy: every edit changes it and is reported at once;
// `setCondition` shows one changed elsewhere.

#include "Persistence/Trace/RowCondition.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace orvek {

class RowConditionEditor : public QWidget {
    Q_OBJECT
public:
    explicit RowConditionEditor(RowCondition condition, QWidget* parent = nullptr);

    const RowCondition& condition() const { return m_condition; }
    void setCondition(const RowCondition& condition);

    QCheckBox* enabledBox() const { return m_enabled; }
    QComboBox* columnMenu() const { return m_column; }
    QComboBox* opMenu() const { return m_op; }
    QLineEdit* valueField() const { return m_value; }
    // Whether the value field carries the red outline (always with its tooltip).
    bool isFlagged() const;
    // The opacity the row is drawn with: 1, or 0.55 while the condition is off.
    double drawnOpacity() const;

Q_SIGNALS:
    void conditionChanged(const orvek::RowCondition& condition);

private:
    void setColumn(Column column);
    void fillOps();
    void refresh();
    void commit();

    RowCondition m_condition;
    QCheckBox* m_enabled = nullptr;
    QComboBox* m_column = nullptr;
    QComboBox* m_op = nullptr;
    QLineEdit* m_value = nullptr;
    QWidget* m_valueGap = nullptr;
};

} // namespace orvek
