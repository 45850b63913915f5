#include "StudioUI/Window/ConnectionPickers.h"

#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/TabConnections.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/EditorValidation.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The tab's connection state as a dot, after the environment's bar when it has one.
class StatusDot : public QWidget {
public:
    explicit StatusDot(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(16, 16);
    }
    void set(const ConnectionState& state, ConnectionColorTag tag) {
        if (m_set && state == m_state && tag == m_tag) return;
        m_set = true;
        m_state = state;
        m_tag = tag;
        setToolTip(state.help());
        update();
    }
    const ConnectionState& state() const { return m_state; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (m_tag != ConnectionColorTag::none)
            painter.fillRect(QRectF(0, 1, 3, 14), ExplorerColors::tag(m_tag, palette()));
        QColor fill;
        switch (m_state.kind) {
        case ConnectionState::Kind::notConnected:
            fill = palette().color(QPalette::WindowText);
            fill.setAlphaF(0.45);
            break;
        case ConnectionState::Kind::connecting:
            fill = QColor(255, 149, 0);
            break;
        case ConnectionState::Kind::connected:
            fill = QColor(52, 199, 89);
            break;
        case ConnectionState::Kind::failed:
            fill = QColor(255, 59, 48);
            break;
        }
        QColor outline = palette().color(QPalette::WindowText);
        outline.setAlphaF(0.15);
        painter.setPen(QPen(outline, 1));
        painter.setBrush(fill);
        painter.drawEllipse(QRectF(6, 3.5, 9, 9));
    }

private:
    ConnectionState m_state;
    ConnectionColorTag m_tag = ConnectionColorTag::none;
    bool m_set = false;
};

QCoro::Task<> switchConnection(QPointer<EditorHub> hub, QPointer<EditorTabModel> tab,
                               std::optional<QUuid> id) {
    // The model settles an open transaction first ("switching connection"); a refusal keeps all.
    QCoro::Task<bool> switching = hub->tabConnections().setConnection(id, std::nullopt, *tab);
    const bool switched = co_await std::move(switching);
    if (!switched || !hub || !tab) co_return;
    hub->validation().connectionChanged(*tab);
    QCoro::Task<> loading = hub->tabConnections().loadSchema(*tab, false);
    co_await std::move(loading);
}

QCoro::Task<> loadSchema(QPointer<EditorHub> hub, QPointer<EditorTabModel> tab, bool refresh) {
    if (!hub || !tab) co_return;
    QCoro::Task<> loading = hub->tabConnections().loadSchema(*tab, refresh);
    co_await std::move(loading);
}

} // namespace

ConnectionPickers::ConnectionPickers(EditorHub& hub, EditorTabModel& tab, QWidget* parent)
    : QWidget(parent)
    , m_hub(&hub) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_dot = new StatusDot(this);
    row->addWidget(m_dot);
    m_connection = new QComboBox(this);
    m_connection->setObjectName(u"connectionPicker"_s);
    m_connection->setAccessibleName(u"Connection"_s);
    m_connection->setFixedWidth(170);
    row->addWidget(m_connection);
    m_database = new QComboBox(this);
    m_database->setObjectName(u"databasePicker"_s);
    m_database->setAccessibleName(u"Database"_s);
    m_database->setFixedWidth(150);
    row->addWidget(m_database);
    m_reload = new QToolButton(this);
    m_reload->setAutoRaise(true);
    m_reload->setIcon(QIcon::fromTheme(u"view-refresh"_s));
    m_reload->setText(u"\u21BB"_s);
    row->addWidget(m_reload);
    // The status dot and the reload button come and go with the tab's state; their room stays, so
    // the pickers and the toolbar's controls beside them do not move.
    for (QWidget* w : {m_dot, static_cast<QWidget*>(m_reload)}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }

    connect(m_connection, &QComboBox::activated, this, [this](int index) {
        const QVariant data = m_connection->itemData(index);
        chooseConnection(data.isValid() ? std::optional<QUuid>(data.toUuid()) : std::nullopt);
    });
    connect(m_database, &QComboBox::activated, this,
            [this](int index) { chooseDatabase(m_database->itemData(index).toString()); });
    connect(m_reload, &QToolButton::clicked, this, [this] { loadSchema(m_hub, m_tab, true); });
    // A connection saved, renamed or deleted elsewhere shows here at once.
    connect(&hub.tabConnections(), &TabConnections::savedConnectionsChanged, this, [this] { refresh(); });

    setTab(tab);
}

void ConnectionPickers::offerNewConnection(EditorHub& hub, const QUuid& connectionID) {
    const QPointer<EditorHub> guarded(&hub);
    for (EditorTabModel* tab : hub.tabConnections().tabs())
        if (tab->kind().isQuery() && !tab->connectionID() && !tab->isHeld())
            switchConnection(guarded, QPointer<EditorTabModel>(tab), connectionID);
}

EditorTabModel* ConnectionPickers::tab() const {
    return m_tab;
}

void ConnectionPickers::setTab(EditorTabModel& tab) {
    if (m_tab == &tab) return;
    // Pickers made for the new tab would not hold the focus, so a key meant for the old tab's list
    // does not reach the new one's.
    if (QWidget* focused = QApplication::focusWidget(); m_tab && focused && isAncestorOf(focused))
        focused->clearFocus();
    for (const auto& c : m_tabWatch)
        disconnect(c);
    m_tabWatch.clear();
    m_tab = &tab;
    for (auto signal : {&EditorTabModel::connectionIDChanged, &EditorTabModel::databaseChanged,
                        &EditorTabModel::schemaChanged, &EditorTabModel::schemaStatusChanged,
                        &EditorTabModel::connectionStateChanged})
        m_tabWatch << connect(&tab, signal, this, [this] { refresh(); });
    refresh();
    // A tab shown here gets its schema once.
    if (!tab.schema()) loadSchema(m_hub, m_tab, false);
}

void ConnectionPickers::chooseConnection(std::optional<QUuid> id) {
    if (!m_hub || !m_tab) return;
    switchConnection(m_hub, m_tab, id);
    // Until the switch is through (or refused) the picker shows the tab as it is.
    refresh();
}

void ConnectionPickers::chooseDatabase(const QString& name) {
    if (!m_hub || !m_tab) return;
    m_hub->tabConnections().setDatabase(name.isEmpty() ? std::nullopt : std::optional<QString>(name), *m_tab);
    loadSchema(m_hub, m_tab, false);
    refresh();
}

void ConnectionPickers::refresh() {
    if (!m_hub || !m_tab) return;
    TabConnections& model = m_hub->tabConnections();
    EditorTabModel& tab = *m_tab;
    // The saved connections are read once: the tab's own is one of them.
    const std::vector<SavedConnection> all = model.connections();
    const SavedConnection* saved = nullptr;
    if (tab.connectionID())
        for (const SavedConnection& c : all)
            if (c.id == *tab.connectionID()) {
                saved = &c;
                break;
            }
    auto* dot = static_cast<StatusDot*>(m_dot);
    dot->setVisible(saved != nullptr);
    if (saved) dot->set(tab.connectionState(), saved->colorTag);

    {
        const QSignalBlocker block(m_connection);
        std::vector<ConnectionItem> items;
        items.reserve(all.size());
        for (const SavedConnection& c : all)
            items.push_back({c.name, c.id});
        if (!m_filled || items != m_connectionItems) {
            m_connection->clear();
            m_connection->addItem(u"No connection"_s);
            for (const ConnectionItem& c : items)
                m_connection->addItem(c.name, c.id);
            m_connectionItems = std::move(items);
        }
        const int at = tab.connectionID() ? m_connection->findData(*tab.connectionID()) : 0;
        m_connection->setCurrentIndex(at);
    }
    {
        const QSignalBlocker block(m_database);
        QStringList names;
        if (tab.schema()) names = tab.schema()->databases;
        // The tab's own database is offered even when the server's list leaves it out (one made
        // after the list was read, or one the login cannot list): the picker never shows blank.
        if (tab.database() && !names.contains(*tab.database())) names.append(*tab.database());
        if (!m_filled || names != m_databaseItems) {
            m_database->clear();
            m_database->addItem(u"Default"_s, QString());
            for (const QString& name : names)
                m_database->addItem(name, name);
            m_databaseItems = std::move(names);
        }
        m_database->setCurrentIndex(tab.database() ? m_database->findData(*tab.database()) : 0);
        m_database->setEnabled(tab.connectionID().has_value());
    }
    m_filled = true;
    m_reload->setVisible(tab.schemaStatus().has_value());
    if (tab.schemaStatus())
        m_reload->setToolTip(u"Reload the schema used for completion and checks ("_s + *tab.schemaStatus() +
                             u")"_s);
}

} // namespace orvek
