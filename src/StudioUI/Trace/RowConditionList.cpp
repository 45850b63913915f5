/*
 * Keeps the conditions and one row widget for each, in the same order, so an index means the same
 * in m_conditions and m_rows. Adding, removing and setConditions() rebuild all rows, while an edit
 * inside a row is only copied into m_conditions. User changes go through changed(), which emits
 * the whole list; setConditions() emits nothing.
 */
#include "StudioUI/Trace/RowConditionList.h"

#include "StudioUI/Trace/RowConditionEditor.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// A small button with the desktop's icon, or its sign where the desktop has none.
QToolButton* conditionRowButton(const QString& iconName, const QString& sign, const QString& help,
                                const QString& objectName, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(QIcon::fromTheme(iconName));
    button->setText(sign);
    button->setToolTip(help);
    button->setAccessibleName(help);
    return button;
}

} // namespace

RowConditionList::RowConditionList(std::vector<RowCondition> conditions, Column defaultColumn,
                                   QWidget* parent)
    : QWidget(parent)
    , m_conditions(std::move(conditions))
    , m_defaultColumn(defaultColumn) {
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(4);
    m_add = new QPushButton(QIcon::fromTheme(u"list-add"_s), tr("Add Condition"), this);
    m_add->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    connect(m_add, &QPushButton::clicked, this, [this] { insertAfter(std::nullopt); });
    // The button is the layout's first item here; rows are later inserted in front of it.
    m_layout->addWidget(m_add, 0, Qt::AlignLeft);
    rebuildRows();
}

void RowConditionList::setConditions(std::vector<RowCondition> conditions) {
    // A host that passes the reported list straight back stops here. Rebuilding then would replace
    // the field the user is typing in.
    if (conditions == m_conditions) return;
    m_conditions = std::move(conditions);
    rebuildRows();
}

void RowConditionList::insertAfter(const std::optional<QUuid>& id) {
    RowCondition fresh;
    fresh.id = QUuid::createUuid();
    fresh.isEnabled = true;
    fresh.column = m_defaultColumn;
    fresh.op = RowConditionOps::ops(m_defaultColumn).front();
    auto at = m_conditions.end();
    if (id) {
        const auto found = std::find_if(m_conditions.begin(), m_conditions.end(),
                                        [&id](const RowCondition& c) { return c.id == *id; });
        if (found != m_conditions.end()) at = std::next(found);
    }
    // The index is taken before the insert, which invalidates the iterator. With conditions A, B,
    // C and B's id, the iterator points at C, the index is 2, and the new condition ends up at 2
    // with C at 3.
    const auto row = int(at - m_conditions.begin());
    m_conditions.insert(at, std::move(fresh));
    // Has to come before the focus step, because the rebuild creates the new condition's editor.
    changed(true);
    // The new condition waits for its value: typing goes there at once.
    if (isVisible()) editor(row)->valueField()->setFocus();
}

void RowConditionList::remove(const QUuid& id) {
    // An unknown id changes nothing, so there is neither a rebuild nor a signal.
    if (std::erase_if(m_conditions, [&id](const RowCondition& c) { return c.id == id; }) == 0) return;
    changed(true);
}

// An edit passes false: its editor already shows the new state, and a rebuild would take the focus
// away from it.
void RowConditionList::changed(bool rebuild) {
    if (rebuild) rebuildRows();
    Q_EMIT conditionsChanged(m_conditions);
}

void RowConditionList::rebuildRows() {
    // A row may go from inside its own button's click: it leaves the layout now, the heap later.
    for (QWidget* row : m_rows) {
        // The row stays a child of the list until it is deleted, so it would remain on screen if
        // it weren't hidden.
        row->hide();
        m_layout->removeWidget(row);
        row->deleteLater();
    }
    m_rows.clear();
    for (const RowCondition& condition : m_conditions) {
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto* editor = new RowConditionEditor(condition, row);
        layout->addWidget(editor, 1);
        auto* minus = conditionRowButton(u"list-remove"_s, u"\u2212"_s, tr("Remove this condition"),
                                         u"removeCondition"_s, row);
        auto* plus = conditionRowButton(u"list-add"_s, u"+"_s, tr("Add a condition below"),
                                        u"addConditionBelow"_s, row);
        layout->addWidget(minus);
        layout->addWidget(plus);

        // The handlers keep a copy of the id, since a reference into m_conditions would dangle
        // once the vector grows or is replaced. The editor never changes the id, so it still finds
        // the condition after any number of edits.
        const QUuid id = condition.id;
        connect(editor, &RowConditionEditor::conditionChanged, this, [this, id](const RowCondition& edited) {
            for (RowCondition& c : m_conditions)
                if (c.id == id) c = edited;
            changed(false);
        });
        connect(minus, &QToolButton::clicked, this, [this, id] { remove(id); });
        connect(plus, &QToolButton::clicked, this, [this, id] { insertAfter(id); });
        // The count of rows so far is the new row's place: the first goes in at 0, the second at
        // 1, and the add button moves down behind them.
        m_layout->insertWidget(int(m_rows.size()), row);
        m_rows.push_back(row);
    }
    m_add->setVisible(m_conditions.empty());
}

// Expects a row from 0 to rowCount() - 1.
RowConditionEditor* RowConditionList::editor(int row) const {
    return m_rows[size_t(row)]->findChild<RowConditionEditor*>();
}

// Both buttons of a row are of the same type, so they are told apart by object name.
QToolButton* RowConditionList::removeButton(int row) const {
    return m_rows[size_t(row)]->findChild<QToolButton*>(u"removeCondition"_s);
}

QToolButton* RowConditionList::addBelowButton(int row) const {
    return m_rows[size_t(row)]->findChild<QToolButton*>(u"addConditionBelow"_s);
}

} // namespace orvek
