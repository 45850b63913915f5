#pragma once
// One row condition in place: its switch, column, operator and value. A condition that doesn't
// count yet (no number for a numeric column, no text for a text column) outlines its value field in
// red with a tooltip saying so; a switched-off one is drawn dimmed.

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

    QCheckBox* enabledBox() const { return m_enabled; }
    QComboBox* columnMenu() const { return m_column; }
    QComboBox* opMenu() const { return m_op; }
    QLineEdit* valueField() const { return m_value; }

Q_SIGNALS:
    void conditionChanged(const orvek::RowCondition& condition);

private:
    void fillOps();
    void refresh();
    void commit();

    RowCondition m_condition;
    QCheckBox* m_enabled = nullptr;
    QComboBox* m_column = nullptr;
    QComboBox* m_op = nullptr;
    QLineEdit* m_value = nullptr;
};

} // namespace orvek
