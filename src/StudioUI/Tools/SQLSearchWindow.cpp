/*
 * Shows a stack with two states: an empty page, or the search view of one server. Explorer
 * changes, a pick and each show of the window lead to follow(), which settles on a server, asks
 * the hub for its model and keeps, replaces or removes the view. The constructor builds the stack
 * and the empty page before its own first follow(), which needs both. m_view and m_viewServer
 * change together, since follow() compares them to decide whether the current view can stay.
 */
#include "StudioUI/Tools/SQLSearchWindow.h"

#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Workspace/EditorTabList.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "StudioUI/Tools/SQLSearchHub.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

SQLSearchWindow::SQLSearchWindow(SQLSearchWindowContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context)) {
    setWindowTitle(u"SQL Search"_s);
    setObjectName(u"sql-search"_s);
    setMinimumSize(760, 480);
    resize(defaultSize);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    column->addWidget(m_stack);

    m_empty = new QWidget(m_stack);
    auto* emptyColumn = new QVBoxLayout(m_empty);
    emptyColumn->addStretch(1);
    auto* icon = new QLabel(m_empty);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(QIcon::fromTheme(u"edit-find"_s).pixmap(40, 40));
    icon->setAccessibleName(u"magnifyingglass"_s);
    auto* title = new QLabel(u"No server connected"_s, m_empty);
    title->setAlignment(Qt::AlignCenter);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    title->setFont(big);
    auto* description =
        new QLabel(u"Connect a server in Object Explorer, then search its objects here."_s, m_empty);
    description->setAlignment(Qt::AlignCenter);
    description->setForegroundRole(QPalette::PlaceholderText);
    m_openExplorer = new QPushButton(u"Open Object Explorer"_s, m_empty);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_openExplorer);
    buttonRow->addStretch(1);
    emptyColumn->addWidget(icon);
    emptyColumn->addWidget(title);
    emptyColumn->addWidget(description);
    emptyColumn->addLayout(buttonRow);
    emptyColumn->addStretch(1);
    m_stack->addWidget(m_empty);

    connect(m_openExplorer, &QPushButton::clicked, this, [this] {
        if (m_context.actions.showEditor) m_context.actions.showEditor();
    });
    if (m_context.explorer)
        // Later, so a view whose server picker sent the change isn't replaced under its own signal.
        connect(m_context.explorer, &ObjectExplorerModel::serversChanged, this,
                [this] { QTimer::singleShot(0, this, &SQLSearchWindow::follow); });
    follow();
}

std::vector<ExplorerServerNode> SQLSearchWindow::servers() const {
    return m_context.explorer ? m_context.explorer->connectedServers() : std::vector<ExplorerServerNode>{};
}

// A pick wins even when its server is no longer in the connected list. With A and B connected and
// no pick this gives A; after pickServer(B) it gives B.
std::optional<QUuid> SQLSearchWindow::effectiveServer() const {
    if (m_serverID) return m_serverID;
    const auto connected = servers();
    return connected.empty() ? std::nullopt : std::optional<QUuid>(connected.front().id());
}

void SQLSearchWindow::pickServer(const QUuid& id) {
    // Takes effect at once for effectiveServer(), while view() changes when the event loop runs
    // follow(). The call arrives from inside the current view, which follow() may replace.
    m_serverID = id;
    QTimer::singleShot(0, this, &SQLSearchWindow::follow);
}

void SQLSearchWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The editor's current tab decides the first server, when the explorer has it connected.
    if (!m_serverID && m_context.editor) {
        const EditorTabModel* tab = m_context.editor->selectedTab();
        if (tab && tab->connectionID())
            for (const ExplorerServerNode& node : servers())
                if (node.id() == *tab->connectionID()) m_serverID = node.id();
    }
    follow();
}

void SQLSearchWindow::follow() {
    const auto server = effectiveServer();
    SQLSearchModel* model = server && m_context.hub ? m_context.hub->model(*server) : nullptr;
    if (!model) {
        if (m_view) {
            m_stack->removeWidget(m_view);
            m_view->deleteLater();
            // Cleared by hand because deleteLater() leaves the object alive for now, and view()
            // must already be null while the empty page shows.
            m_view = nullptr;
        }
        m_stack->setCurrentWidget(m_empty);
        return;
    }
    if (m_view && m_viewServer == *server) {
        // The same server's view stays; only its picker learns the servers now connected.
        m_view->setServers(servers());
        m_stack->setCurrentWidget(m_view);
        return;
    }
    if (m_view) {
        m_stack->removeWidget(m_view);
        m_view->deleteLater();
    }
    // The view keeps this callback, so it holds a guarded pointer and does nothing once the window
    // is gone.
    QPointer<SQLSearchWindow> self(this);
    m_view = new SQLSearchView(
        *model, *server, servers(),
        [self](const QUuid& id) {
            if (self) self->pickServer(id);
        },
        m_context.actions, m_context.debounce, m_stack);
    // With A shown and B picked, the test above fails, A's view is dropped and this records B, so
    // the next follow() for B keeps the new view.
    m_viewServer = *server;
    m_stack->addWidget(m_view);
    m_stack->setCurrentWidget(m_view);
}

} // namespace orvek
