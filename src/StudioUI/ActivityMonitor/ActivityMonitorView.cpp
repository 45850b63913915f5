#include "StudioUI/ActivityMonitor/ActivityMonitorView.h"

#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"
#include "OrvekUI/Modal/Modal.h"
#include "OrvekUI/Style/Divider.h"
#include "StudioUI/ActivityMonitor/ActiveQueriesSection.h"
#include "StudioUI/ActivityMonitor/DataFileIOSection.h"
#include "StudioUI/ActivityMonitor/ExpensiveQueriesSection.h"
#include "StudioUI/ActivityMonitor/MonitorHeader.h"
#include "StudioUI/ActivityMonitor/MonitorSectionFrame.h"
#include "StudioUI/ActivityMonitor/MonitorViewState.h"
#include "StudioUI/ActivityMonitor/OverviewCharts.h"
#include "StudioUI/ActivityMonitor/ProcessesSection.h"
#include "StudioUI/ActivityMonitor/ResourceWaitsSection.h"

#include <QFrame>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

using Section = ActivityMonitorModel::Section;

std::optional<ActivityMonitorModel::SectionStatus> statusOf(const ActivityMonitorModel& model,
                                                            Section section) {
    const auto found = model.status().constFind(section);
    if (found == model.status().constEnd()) return std::nullopt;
    return *found;
}

} // namespace

QString ActivityMonitorView::title(const QString& serverName) {
    return u"Activity Monitor \u2014 "_s + serverName;
}

ActivityMonitorView::ActivityMonitorView(ActivityMonitorModel& model, const QUuid& serverID, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_state(new MonitorViewState(serverID, this)) {
    setObjectName(u"activityMonitorView"_s);
    setMinimumSize(minimumContentSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new MonitorHeader(m_model, *m_state, this);
    column->addWidget(m_header);
    auto* divider = Divider::sunken(this);
    divider->setObjectName(u"monitorDivider"_s);
    column->addWidget(divider);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(u"monitorScroll"_s);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* inside = new QWidget(m_scroll);
    inside->setObjectName(u"monitorSections"_s);
    auto* sections = new QVBoxLayout(inside);
    sections->setContentsMargins(12, 12, 12, 12);
    sections->setSpacing(12);
    sections->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_charts = new OverviewCharts(m_model, *m_state, inside);
    sections->addWidget(m_charts);
    const auto add = [&](const QString& key, const QString& title, QWidget* content) {
        auto* frame = new MonitorSectionFrame(key, title, content, *m_state, inside);
        sections->addWidget(frame);
        m_frames.push_back(frame);
    };
    add(u"processes"_s, u"Processes"_s, new ProcessesSection(m_model, *m_state, inside));
    add(u"waits"_s, u"Resource Waits"_s, new ResourceWaitsSection(m_model, *m_state, inside));
    add(u"files"_s, u"Data File I/O"_s, new DataFileIOSection(m_model, *m_state, inside));
    add(u"expensive"_s, u"Recent Expensive Queries"_s,
        new ExpensiveQueriesSection(m_model, *m_state, inside));
    add(u"active"_s, u"Active Expensive Queries"_s, new ActiveQueriesSection(m_model, *m_state, inside));
    sections->addStretch(1);
    m_scroll->setWidget(inside);
    column->addWidget(m_scroll, 1);

    connect(&m_model, &ActivityMonitorModel::changed, this, &ActivityMonitorView::sync);
    connect(m_state, &MonitorViewState::changed, this, [this] {
        sync();
        showMessage();
    });
    sync();
}

ActivityMonitorView::~ActivityMonitorView() {
    delete m_alert.data();
}

MonitorSectionFrame* ActivityMonitorView::frame(const QString& key) const {
    for (MonitorSectionFrame* f : m_frames)
        if (f->key() == key) return f;
    return nullptr;
}

void ActivityMonitorView::sync() {
    // The counts show whether a section is open or closed and whatever its status.
    const qint64 counts[] = {m_state->visibleProcessCount, qint64(m_model.waits().size()),
                             qint64(m_model.files().size()), qint64(m_model.expensive().size()),
                             qint64(m_model.active().size())};
    const Section sections[] = {Section::processes, Section::waits, Section::fileIO, Section::expensive,
                                Section::active};
    for (std::size_t i = 0; i < m_frames.size(); ++i)
        m_frames[i]->present(counts[i], statusOf(m_model, sections[i]));
}

void ActivityMonitorView::showMessage() {
    if (!m_state->message) return;
    ModalAlert alert;
    alert.title = alertTitle();
    alert.text = *m_state->message;
    alert.buttons = {u"OK"_s};
    if (Modal::respond(alert)) {
        // A test host answered: the one button clears the message.
        m_state->message.reset();
        return;
    }
    // One alert per window: a new message while it is up replaces its text.
    if (m_alert) {
        m_alert->setText(*m_state->message);
        return;
    }
    m_alert = new QMessageBox(QMessageBox::Warning, alertTitle(), *m_state->message, QMessageBox::Ok, this);
    m_alert->setTextFormat(Qt::PlainText);
    m_alert->setWindowModality(Qt::WindowModal);
    m_alert->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_alert, &QMessageBox::finished, this, [this] {
        // However it was dismissed, the message is gone.
        if (m_state->message) m_state->message.reset();
    });
    m_alert->open();
}

} // namespace orvek
