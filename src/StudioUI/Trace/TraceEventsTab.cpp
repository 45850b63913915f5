#include "StudioUI/Trace/TraceEventsTab.h"

#include "StudioUI/Trace/TracePropertiesStyle.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

constexpr int traceEventsIndent = 22;

} // namespace

QString TraceEventsTab::severityPrefix() {
    return u"Minimum severity: "_s;
}

TraceEventsTab::TraceEventsTab(TracePropertiesModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(&model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    // The groups read as one list on the field colour, scrolling when the sheet is short.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setBackgroundRole(QPalette::Base);
    auto* list = new QWidget(scroll);
    list->setBackgroundRole(QPalette::Base);
    list->setAutoFillBackground(true);
    auto* stack = new QVBoxLayout(list);
    stack->setContentsMargins(10, 8, 10, 8);
    stack->setSpacing(6);

    for (const EventGroup group : EventGroups::allCases) {
        GroupRows rows;
        rows.holder = new QWidget(list);
        auto* groupStack = new QVBoxLayout(rows.holder);
        groupStack->setContentsMargins(0, 0, 0, 4);
        groupStack->setSpacing(2);

        rows.box = new QCheckBox(EventGroups::displayName(group), rows.holder);
        rows.box->setTristate(true);
        rows.box->setFont(TracePropertiesStyle::headline(rows.box->font()));
        connect(rows.box, &QCheckBox::clicked, this, [this, group] { groupClicked(group); });
        groupStack->addWidget(rows.box, 0, Qt::AlignLeft); // clicks on the title, not the empty row

        for (const EventKind kind : EventGroups::events(group)) {
            auto* row = new QWidget(rows.holder);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(traceEventsIndent, 0, 0, 0);
            auto* box = new QCheckBox(EventKinds::profilerName(kind), row);
            connect(box, &QCheckBox::clicked, this, [this, kind] {
                // The model flips the event; the box's own new state is not the source of truth.
                if (m_model) m_model->toggle(kind);
                refresh();
            });
            line->addWidget(box);
            m_events[kind] = box;
            if (kind == EventKind::error_reported) {
                line->addStretch(1);
                m_severity = new QSpinBox(row);
                m_severity->setRange(0, 25);
                m_severity->setSingleStep(1);
                m_severity->setPrefix(severityPrefix());
                m_severity->setAccessibleName(u"Minimum severity"_s);
                connect(m_severity, &QSpinBox::valueChanged, this, &TraceEventsTab::severityChanged);
                line->addWidget(m_severity);
            } else {
                line->addStretch(1);
            }
            groupStack->addWidget(row);
            rows.rows[kind] = row;
        }
        stack->addWidget(rows.holder);
        m_groups[group] = rows;
    }
    stack->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll, 1);

    m_onlySelected = new QCheckBox(u"Show only selected events"_s, this);
    connect(m_onlySelected, &QCheckBox::toggled, this, &TraceEventsTab::refresh);
    column->addWidget(m_onlySelected, 0, Qt::AlignLeft);

    connect(&model, &TracePropertiesModel::setupChanged, this, &TraceEventsTab::refresh);
    refresh();
}

QCheckBox* TraceEventsTab::groupBox(EventGroup group) const {
    const auto it = m_groups.find(group);
    return it == m_groups.end() ? nullptr : it->second.box;
}

QCheckBox* TraceEventsTab::eventBox(EventKind kind) const {
    const auto it = m_events.find(kind);
    return it == m_events.end() ? nullptr : it->second;
}

std::vector<EventGroup> TraceEventsTab::listedGroups() const {
    std::vector<EventGroup> listed;
    for (const EventGroup group : EventGroups::allCases)
        if (!m_groups.at(group).holder->isHidden()) listed.push_back(group);
    return listed;
}

std::vector<EventKind> TraceEventsTab::listedEvents(EventGroup group) const {
    std::vector<EventKind> listed;
    const GroupRows& rows = m_groups.at(group);
    if (rows.holder->isHidden()) return listed;
    for (const EventKind kind : EventGroups::events(group))
        if (!rows.rows.at(kind)->isHidden()) listed.push_back(kind);
    return listed;
}

void TraceEventsTab::groupClicked(EventGroup group) {
    if (m_model) {
        // A full group clears; a partial or empty one selects every event, hidden ones too.
        const GroupState before = m_model->groupState(group);
        m_model->setGroup(group, before != GroupState::all);
    }
    refresh(); // the box stepped its own state; the model's is the one shown
}

void TraceEventsTab::severityChanged(int value) {
    if (!m_model || m_model->setup().errorMinSeverity == value) return;
    TraceSetup changed = m_model->setup();
    changed.errorMinSeverity = value;
    m_model->setSetup(std::move(changed));
}

void TraceEventsTab::refresh() {
    if (!m_model) return;
    const TraceSetup& setup = m_model->setup();
    const bool onlySelected = m_onlySelected->isChecked();
    for (const EventGroup group : EventGroups::allCases) {
        GroupRows& rows = m_groups[group];
        bool anyListed = false;
        for (const EventKind kind : EventGroups::events(group)) {
            const bool chosen = setup.events.contains(kind);
            QCheckBox* box = m_events[kind];
            {
                const QSignalBlocker quiet(box);
                box->setChecked(chosen);
            }
            const bool listed = !onlySelected || chosen;
            rows.rows[kind]->setHidden(!listed);
            anyListed |= listed;
        }
        rows.holder->setHidden(!anyListed);
        const QSignalBlocker quiet(rows.box);
        switch (m_model->groupState(group)) {
        case GroupState::none:
            rows.box->setCheckState(Qt::Unchecked);
            break;
        case GroupState::some:
            rows.box->setCheckState(Qt::PartiallyChecked);
            break;
        case GroupState::all:
            rows.box->setCheckState(Qt::Checked);
            break;
        }
    }
    const QSignalBlocker quiet(m_severity);
    m_severity->setValue(setup.errorMinSeverity);
}

} // namespace orvek
