/*
 * Shows one condition in a row of widgets and turns each user edit into a change of the held copy.
 * The widgets' handlers write into m_condition and call commit(), which redraws the widgets from
 * it through refresh() and then emits conditionChanged. setCondition() takes the same redraw but
 * emits nothing, so a change from outside isn't reported back. m_condition is the state that
 * counts, and refresh() can run at any time to bring the widgets in line with it.
 */
#include "StudioUI/Trace/RowConditionEditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

constexpr double dimmedConditionOpacity = 0.55;

// The value field with the outline of a condition that doesn't count yet, drawn over the field's
// own frame so the field keeps the style's look either way.
class RowConditionValueField : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

    bool flagged() const { return m_flagged; }
    void setFlagged(bool on) {
        if (m_flagged == on) return;
        m_flagged = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QLineEdit::paintEvent(event);
        if (!m_flagged) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Red reads on light and dark bases alike; the tooltip says the same in words.
        QPen pen(QColor(0xe0, 0x2f, 0x26), 1.5);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The inset is half the 1.5 pen width, so the whole stroke stays inside the widget: in a
        // field 100 wide the path runs from 0.75 to 99.25 and the stroke covers 0 to 100.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 5, 5);
    }

private:
    bool m_flagged = false;
};

} // namespace

RowConditionEditor::RowConditionEditor(RowCondition condition, QWidget* parent)
    : QWidget(parent)
    , m_condition(std::move(condition)) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    m_enabled = new QCheckBox(this);
    m_enabled->setToolTip(tr("Turn this condition on or off without deleting it"));
    m_enabled->setAccessibleName(tr("Condition on"));
    m_column = new QComboBox(this);
    m_column->setFixedWidth(150);
    m_column->setAccessibleName(tr("Column"));
    for (Column column : Columns::allCases)
        m_column->addItem(Columns::displayName(column), int(column));
    m_op = new QComboBox(this);
    m_op->setFixedWidth(130);
    m_op->setAccessibleName(tr("Operator"));
    m_value = new RowConditionValueField(this);
    m_value->setMinimumWidth(90);
    m_value->setAccessibleName(tr("Value"));
    // Holds the value's place while an emptiness test needs none.
    m_valueGap = new QWidget(this);
    m_valueGap->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    layout->addWidget(m_enabled);
    layout->addWidget(m_column);
    layout->addWidget(m_op);
    layout->addWidget(m_value, 1);
    layout->addWidget(m_valueGap, 1);

    // toggled also fires when code sets the box, so refresh() has to block it.
    connect(m_enabled, &QCheckBox::toggled, this, [this](bool on) {
        m_condition.isEnabled = on;
        commit();
    });
    // activated fires for a user's pick only, so refilling or moving the boxes in code never ends
    // up here. The item data carries the enum value as an int.
    connect(m_column, &QComboBox::activated, this,
            [this](int index) { setColumn(Column(m_column->itemData(index).toInt())); });
    connect(m_op, &QComboBox::activated, this, [this](int index) {
        m_condition.op = RowConditionOp(m_op->itemData(index).toInt());
        commit();
    });
    connect(m_value, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_condition.value = text;
        commit();
    });
    // Fills the widgets without commit(), since nothing has been edited yet.
    refresh();
}

void RowConditionEditor::setCondition(const RowCondition& condition) {
    // A caller that hands back the condition it was just told about stops here, with the widgets
    // untouched.
    if (condition == m_condition) return;
    m_condition = condition;
    refresh();
}

void RowConditionEditor::setColumn(Column column) {
    m_condition.column = column;
    // The operator stays when the new column offers it, else gives way to the column's first; the
    // value stays as typed either way.
    const auto& offered = RowConditionOps::ops(column);
    // Has to happen before commit(): fillOps() looks the operator up among the new column's, and
    // one that isn't offered would leave the box with no current item.
    if (!offered.contains(m_condition.op)) m_condition.op = offered.front();
    commit();
}

bool RowConditionEditor::isFlagged() const {
    // The cast holds because the constructor always puts a RowConditionValueField in m_value.
    return static_cast<RowConditionValueField*>(m_value)->flagged();
}

double RowConditionEditor::drawnOpacity() const {
    const auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

// Redraws before emitting, so a slot that reads the editor finds its widgets in step with the
// condition.
void RowConditionEditor::commit() {
    refresh();
    Q_EMIT conditionChanged(m_condition);
}

void RowConditionEditor::fillOps() {
    // Clearing the box and adding the first item both move the current index, and the blocker
    // keeps those steps from being signalled.
    const QSignalBlocker blocker(m_op);
    m_op->clear();
    const bool numeric = Columns::isNumeric(m_condition.column);
    for (RowConditionOp op : RowConditionOps::ops(m_condition.column))
        m_op->addItem(RowConditionOps::displayName(op, numeric), int(op));
    m_op->setCurrentIndex(m_op->findData(int(m_condition.op)));
}

void RowConditionEditor::refresh() {
    {
        // Without this block setChecked() would run the toggled handler, which commits and so
        // reports an edit nobody made.
        const QSignalBlocker enabledBlock(m_enabled);
        const QSignalBlocker columnBlock(m_column);
        m_enabled->setChecked(m_condition.isEnabled);
        m_column->setCurrentIndex(m_column->findData(int(m_condition.column)));
    }
    fillOps();
    // While the user types, the text already equals the condition's value and setText() is
    // skipped; calling it would send the cursor to the end in the middle of a word.
    if (m_value->text() != m_condition.value) m_value->setText(m_condition.value);
    m_value->setPlaceholderText(Columns::isMicroseconds(m_condition.column) ? tr("ms") : tr("value"));
    const bool needsValue = RowConditionOps::needsValue(m_condition.op);
    // One of the two is shown at a time, and both have the same stretch in the layout.
    m_value->setVisible(needsValue);
    m_valueGap->setVisible(!needsValue);
    const bool invalid = !m_condition.isValid();
    static_cast<RowConditionValueField*>(m_value)->setFlagged(invalid);
    m_value->setToolTip(!invalid ? QString()
                        : Columns::isNumeric(m_condition.column)
                            ? tr("Type a number. This condition is ignored until then.")
                            : tr("Type a value. This condition is ignored until then."));
    // Dimmed as a whole while off, yet every part stays editable.
    if (m_condition.isEnabled) {
        // Removing the effect also deletes it, so switching off again has to create a new one.
        // While the condition stays off, the existing effect is kept.
        setGraphicsEffect(nullptr);
    } else if (!graphicsEffect()) {
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(dimmedConditionOpacity);
        setGraphicsEffect(dim);
    }
}

} // namespace orvek
