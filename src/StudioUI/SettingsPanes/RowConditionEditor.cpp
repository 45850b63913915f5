#include "StudioUI/SettingsPanes/RowConditionEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

RowConditionEditor::RowConditionEditor(RowCondition condition, QWidget* parent)
    : QWidget(parent)
    , m_condition(std::move(condition)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_enabled = new QCheckBox(this);
    m_column = new QComboBox(this);
    for (Column column : Columns::allCases)
        m_column->addItem(Columns::displayName(column), int(column));
    m_op = new QComboBox(this);
    m_value = new QLineEdit(this);
    m_value->setMinimumWidth(90);
    layout->addWidget(m_enabled);
    layout->addWidget(m_column);
    layout->addWidget(m_op);
    layout->addWidget(m_value, 1);

    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) {
        m_condition.isEnabled = on;
        commit();
    });
    connect(m_column, &QComboBox::activated, this, [this](int index) {
        m_condition.column = Column(m_column->itemData(index).toInt());
        // An operator the new column doesn't offer gives way to its first one.
        const auto offered = RowConditionOps::ops(m_condition.column);
        if (!offered.contains(m_condition.op)) m_condition.op = offered.front();
        commit();
    });
    connect(m_op, &QComboBox::activated, this, [this](int index) {
        m_condition.op = RowConditionOp(m_op->itemData(index).toInt());
        commit();
    });
    connect(m_value, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_condition.value = text;
        commit();
    });
    refresh();
}

void RowConditionEditor::commit() {
    refresh();
    Q_EMIT conditionChanged(m_condition);
}

void RowConditionEditor::fillOps() {
    const QSignalBlocker blocker(m_op);
    m_op->clear();
    const bool numeric = Columns::isNumeric(m_condition.column);
    for (RowConditionOp op : RowConditionOps::ops(m_condition.column))
        m_op->addItem(RowConditionOps::displayName(op, numeric), int(op));
    m_op->setCurrentIndex(m_op->findData(int(m_condition.op)));
}

void RowConditionEditor::refresh() {
    {
        const QSignalBlocker enabledBlock(m_enabled);
        const QSignalBlocker columnBlock(m_column);
        m_enabled->setChecked(m_condition.isEnabled);
        m_column->setCurrentIndex(m_column->findData(int(m_condition.column)));
    }
    fillOps();
    if (m_value->text() != m_condition.value) m_value->setText(m_condition.value);
    m_value->setVisible(RowConditionOps::needsValue(m_condition.op));
    const bool invalid = !m_condition.isValid();
    m_value->setStyleSheet(invalid ? u"QLineEdit { border: 1px solid #d7261e; border-radius: 3px; }"_s
                                   : QString());
    m_value->setToolTip(!invalid ? QString()
                        : Columns::isNumeric(m_condition.column)
                            ? tr("Type a number. This condition is ignored until then.")
                            : tr("Type a value. This condition is ignored until then."));
    for (QWidget* part :
         {static_cast<QWidget*>(m_column), static_cast<QWidget*>(m_op), static_cast<QWidget*>(m_value)}) {
        if (m_condition.isEnabled) {
            part->setGraphicsEffect(nullptr);
        } else if (!part->graphicsEffect()) {
            auto* dim = new QGraphicsOpacityEffect(part);
            dim->setOpacity(0.45);
            part->setGraphicsEffect(dim);
        }
    }
}

} // namespace orvek
