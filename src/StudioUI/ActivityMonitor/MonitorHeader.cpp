#include "StudioUI/ActivityMonitor/MonitorHeader.h"

#include "AppLogic/ActivityMonitor/ActivityMonitorModel.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "OrvekUI/Style/Tint.h"
#include "StudioUI/ActivityMonitor/MonitorViewState.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QFont headerCaption(const QFont& base, double scale = 0.85) {
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() > 0 ? base.pointSizeF() * scale : 8);
    return f;
}

// The "PRODUCTION" mark: red bold small type on a red-tinted capsule.
class ProductionBadge : public QLabel {
public:
    explicit ProductionBadge(QWidget* parent)
        : QLabel(u"PRODUCTION"_s, parent) {
        setObjectName(u"productionBadge"_s);
        setTextFormat(Qt::PlainText);
        QFont f = headerCaption(font(), 0.78);
        f.setBold(true);
        setFont(f);
        setContentsMargins(6, 2, 6, 2);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QColor red = ExplorerColors::hue(ExplorerColors::Hue::red, palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(red, 0.18));
        const QRectF r = QRectF(rect());
        painter.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        painter.setPen(red);
        painter.setFont(font());
        painter.drawText(contentsRect(), Qt::AlignCenter, text());
    }
};

} // namespace

MonitorHeader::MonitorHeader(ActivityMonitorModel& model, MonitorViewState&, QWidget* parent)
    : QWidget(parent)
    , m_model(&model) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(12);

    m_symbol = new QLabel(this);
    m_symbol->setAccessibleName(u"Activity Monitor"_s);
    row->addWidget(m_symbol, 0, Qt::AlignVCenter);

    auto* names = new QVBoxLayout;
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(1);
    m_server = new QLabel(model.serverName(), this);
    m_server->setTextFormat(Qt::PlainText);
    m_server->setObjectName(u"monitorServer"_s);
    QFont headline = m_server->font();
    headline.setBold(true);
    m_server->setFont(headline);
    names->addWidget(m_server);
    m_lastRefreshed = new QLabel(this);
    m_lastRefreshed->setTextFormat(Qt::PlainText);
    m_lastRefreshed->setObjectName(u"lastRefreshed"_s);
    QFont caption = headerCaption(font());
    m_lastRefreshed->setFont(caption);
    names->addWidget(m_lastRefreshed);
    row->addLayout(names);

    // Fixed for the model's life: shown or not from the start, never later.
    if (model.isProduction()) {
        m_production = new ProductionBadge(this);
        row->addWidget(m_production, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);

    m_spinner = new QProgressBar(this);
    m_spinner->setObjectName(u"refreshSpinner"_s);
    m_spinner->setRange(0, 0);
    m_spinner->setTextVisible(false);
    m_spinner->setFixedSize(48, 8);
    m_spinner->setAccessibleName(u"Refreshing"_s);
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);

    auto* intervalLabel = new QLabel(u"Refresh"_s, this);
    m_interval = new QComboBox(this);
    m_interval->setObjectName(u"refreshInterval"_s);
    m_interval->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_interval->setAccessibleName(u"Refresh"_s);
    for (ActivityMonitorModel::Interval interval : ActivityMonitorModel::intervals)
        m_interval->addItem(ActivityMonitorModel::label(interval), int(interval));
    const QString intervalHelp = u"How often the sections refresh"_s;
    m_interval->setToolTip(intervalHelp);
    intervalLabel->setToolTip(intervalHelp);
    intervalLabel->setBuddy(m_interval);
    auto* picker = new QHBoxLayout;
    picker->setContentsMargins(0, 0, 0, 0);
    picker->setSpacing(6);
    picker->addWidget(intervalLabel);
    picker->addWidget(m_interval);
    row->addLayout(picker);
    connect(m_interval, &QComboBox::activated, this, [this](int index) {
        const auto chosen = ActivityMonitorModel::intervalFromRawValue(m_interval->itemData(index).toInt());
        if (m_model && chosen) m_model->setInterval(*chosen);
    });

    m_pause = new QPushButton(this);
    m_pause->setObjectName(u"pauseButton"_s);
    m_pause->setAutoDefault(false);
    row->addWidget(m_pause);
    connect(m_pause, &QPushButton::clicked, this, [this] {
        if (m_model) m_model->setPaused(!m_model->isPaused());
    });

    m_refresh = new QPushButton(u"Refresh"_s, this);
    m_refresh->setObjectName(u"refreshButton"_s);
    m_refresh->setAutoDefault(false);
    m_refresh->setToolTip(u"Refresh now (Ctrl+R)"_s);
    row->addWidget(m_refresh);
    connect(m_refresh, &QPushButton::clicked, this, &MonitorHeader::refreshNow);
    // The window's chord: it refreshes whichever control has the focus, paused or not.
    m_refreshKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    m_refreshKey->setContext(Qt::WindowShortcut);
    connect(m_refreshKey, &QShortcut::activated, this, &MonitorHeader::refreshNow);

    connect(&model, &ActivityMonitorModel::changed, this, &MonitorHeader::sync);
    applyColours();
    sync();
}

QString MonitorHeader::lastRefreshedText(const std::optional<QDateTime>& lastRefreshed, bool paused) {
    if (!lastRefreshed) return u"Not refreshed yet"_s;
    const QLocale locale;
    // The locale's time with seconds (and its day-period marker where it has one), without a zone.
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(u't').replace(u"  "_s, u" "_s);
    QString text =
        u"Last refreshed "_s + locale.toString(lastRefreshed->toLocalTime().time(), format.trimmed());
    if (paused) text += u" \u00B7 paused"_s;
    return text;
}

void MonitorHeader::refreshNow() {
    // Always allowed: a pass while paused, while off, or beside one already running.
    if (m_model) m_model->refresh();
}

void MonitorHeader::sync() {
    if (!m_model) return;
    const ActivityMonitorModel& model = *m_model;
    m_lastRefreshed->setText(lastRefreshedText(model.lastRefreshed(), model.isPaused()));
    m_spinner->setVisible(model.isRefreshing());
    const int index = m_interval->findData(int(model.interval()));
    if (index != m_interval->currentIndex()) m_interval->setCurrentIndex(index);
    const bool paused = model.isPaused();
    m_pause->setText(paused ? u"Resume"_s : u"Pause"_s);
    m_pause->setToolTip(paused ? u"Resume refreshing"_s : u"Pause refreshing"_s);
    m_pause->setProperty("symbol", paused ? u"play.fill"_s : u"pause.fill"_s);
    applyColours();
}

void MonitorHeader::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) applyColours();
}

void MonitorHeader::applyColours() {
    const QPalette& pal = palette();
    const QColor text = pal.color(QPalette::ButtonText);
    m_symbol->setPixmap(ExplorerIcons::tinted(u"waveform.path.ecg"_s, pal.color(QPalette::Highlight), 18,
                                              devicePixelRatioF()));
    m_pause->setIcon(
        ExplorerIcons::tinted(m_pause->property("symbol").toString(), text, 14, devicePixelRatioF()));
    m_refresh->setIcon(ExplorerIcons::tinted(u"arrow.clockwise"_s, text, 14, devicePixelRatioF()));
    QPalette secondary = m_lastRefreshed->palette();
    secondary.setColor(QPalette::WindowText, ExplorerColors::secondary(pal));
    m_lastRefreshed->setPalette(secondary);
}

} // namespace orvek
