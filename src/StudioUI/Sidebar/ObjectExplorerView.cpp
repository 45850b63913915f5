/*
 * Builds the explorer pane around the tree and turns clicks, keys, menus and navigator commands
 * into calls on ObjectExplorerModel. State flows back through the model's signals: refreshState()
 * redraws the banner, the body and the connecting controls from the model, and updateToolbar()
 * follows the selection. Sheets go through present(), which keeps one open at a time in
 * m_presented, while a setter for each kind records what it is open for. Work that waits runs in
 * coroutines that hold guarded pointers and test them after waiting, because the view or the model
 * may be gone by then.
 */
#include "StudioUI/Sidebar/ObjectExplorerView.h"

#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Workspace/ToolTabs.h"
#include "OrvekUI/Modal/Modal.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "SQLKit/Catalog/CatalogScripter.h"
#include "StudioUI/DataTools/ObjectActions.h"
#include "StudioUI/DatabaseMaintenance/MaintenanceSheet.h"
#include "StudioUI/Shell/WindowOpener.h"
#include "StudioUI/Sidebar/ConnectionFormSheet.h"
#include "StudioUI/Sidebar/ExplorerRowModel.h"
#include "StudioUI/Sidebar/ExplorerTreeView.h"
#include "StudioUI/Sidebar/FolderFilterSheet.h"
#include "StudioUI/Sidebar/PropertiesPanel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The symbol's name is kept as a property because changeEvent() draws the icon again from it when
// the palette changes.
QToolButton* iconButton(const QString& symbol, const QString& help, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setIcon(ExplorerIcons::icon(symbol, parent->palette().color(QPalette::WindowText)));
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(22, 22);
    // Tooltips detect rich text by themselves, so the help is escaped here; the accessible name
    // takes it as it is.
    b->setToolTip(help.toHtmlEscaped());
    b->setAccessibleName(help);
    b->setProperty("symbol", symbol);
    return b;
}

// A plain-text label: names from servers and users never render as markup.
QLabel* plainLabel(const QString& text, QWidget* parent = nullptr) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

} // namespace

ObjectExplorerView::ObjectExplorerView(ObjectExplorerContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context)) {
    // These two are used without a null test throughout the view. The navigator and the actions
    // may be missing and are tested where they are used.
    Q_ASSERT(m_context.explorer && m_context.connections);
    setAccessibleName(u"Object Explorer"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* toolbar = new QWidget(this);
    buildToolbar(toolbar);
    layout->addWidget(toolbar);

    auto* filterRow = new QWidget(this);
    auto* filterLayout = new QHBoxLayout(filterRow);
    filterLayout->setContentsMargins(8, 0, 8, 6);
    m_filter = new QLineEdit(filterRow);
    m_filter->setPlaceholderText(u"Filter loaded objects"_s);
    m_filter->setToolTip(u"Narrows the items of every loaded folder by name"_s);
    m_filter->setClearButtonEnabled(true);
    m_filter->setText(explorer().filter());
    // textEdited fires for the user's edits but not for setText(), so writing the model's filter
    // into the field doesn't send it back to the model.
    connect(m_filter, &QLineEdit::textEdited, this,
            [this](const QString& text) { explorer().setFilter(text); });
    filterLayout->addWidget(m_filter);
    layout->addWidget(filterRow);

    m_banner = new QWidget(this);
    m_banner->setObjectName(u"explorerErrorBanner"_s);
    m_banner->setAutoFillBackground(true);
    auto* bannerLayout = new QHBoxLayout(m_banner);
    bannerLayout->setContentsMargins(8, 8, 8, 8);
    bannerLayout->setSpacing(6);
    m_bannerIcon = new QLabel(m_banner);
    bannerLayout->addWidget(m_bannerIcon, 0, Qt::AlignTop);
    auto* bannerColumn = new QVBoxLayout;
    bannerColumn->setSpacing(4);
    m_bannerText = plainLabel({}, m_banner);
    m_bannerText->setWordWrap(true);
    m_bannerText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bannerColumn->addWidget(m_bannerText);
    m_bannerEdit = new QToolButton(m_banner);
    m_bannerEdit->setText(u"Edit Connection\u2026"_s);
    m_bannerEdit->setAutoRaise(true);
    m_bannerEdit->setCursor(Qt::PointingHandCursor);
    connect(m_bannerEdit, &QToolButton::clicked, this, [this] {
        // The id is read at the click, so the form opens for the connection that failed last.
        if (const auto id = explorer().failedConnectionID())
            setConnectionSheet(ConnectionFormMode::edit(*id));
    });
    bannerColumn->addWidget(m_bannerEdit, 0, Qt::AlignLeft);
    bannerLayout->addLayout(bannerColumn, 1);
    m_bannerClose = iconButton(u"xmark"_s, u"Close"_s, m_banner);
    connect(m_bannerClose, &QToolButton::clicked, this, [this] {
        // Only the message goes; which connection failed stays known.
        m_bannerClosed = true;
        m_banner->hide();
    });
    bannerLayout->addWidget(m_bannerClose, 0, Qt::AlignTop);
    layout->addWidget(m_banner);

    m_body = new QStackedWidget(this);
    m_empty = new QWidget(m_body);
    auto* emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setSpacing(10);
    emptyLayout->addStretch(1);
    auto* none = plainLabel(u"No servers connected."_s, m_empty);
    none->setObjectName(u"explorerEmptyText"_s);
    none->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(none, 0, Qt::AlignHCenter);
    m_emptyConnect = new QToolButton(m_empty);
    m_emptyConnect->setText(u"Connect"_s);
    m_emptyConnect->setToolTip(u"Connect to a saved server, or add a new one"_s);
    m_emptyConnect->setPopupMode(QToolButton::InstantPopup);
    m_emptyConnect->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    {
        auto* menu = new QMenu(m_emptyConnect);
        // The menu object lives as long as its button, and its entries are made anew each time it
        // opens. It therefore follows the saved connections without listening for their changes.
        connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillConnectMenu(menu); });
        m_emptyConnect->setMenu(menu);
    }
    emptyLayout->addWidget(m_emptyConnect, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    m_body->addWidget(m_empty);

    m_tree = new ExplorerTreeView(m_context.explorer, m_body);
    // The explorer's own keys come before the list's (see eventFilter).
    m_tree->installEventFilter(this);
    connect(m_tree, &ExplorerTreeView::retryRequested, this,
            [this](const ExplorerNode& node) { explorer().refresh(node); });
    connect(m_tree, &ExplorerTreeView::primaryAction, this, &ObjectExplorerView::primaryAction);
    connect(m_tree, &ExplorerTreeView::contextMenuRequested, this,
            [this](const QStringList& ids, const QPoint& at) {
                // exec() blocks until the menu closes, so a menu on the stack lives long enough
                // for the chosen action to run.
                QMenu menu(this);
                if (!fillContextMenu(&menu, ids)) return;
                menu.exec(at);
            });
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ObjectExplorerView::updateToolbar);
    m_body->addWidget(m_tree);
    layout->addWidget(m_body, 1);

    ObjectExplorerModel* model = m_context.explorer;
    // refreshState() reads everything it needs from the model, so these signals can share it and
    // their order doesn't matter.
    for (auto signal :
         {&ObjectExplorerModel::serversChanged, &ObjectExplorerModel::failedConnectionIDChanged})
        connect(model, signal, this, &ObjectExplorerView::refreshState);
    connect(model, &ObjectExplorerModel::connectingChanged, this, [this] {
        // A new attempt: its failure shows even when it reads as the last one did.
        if (!explorer().connecting().empty()) m_bannerClosed = false;
        refreshState();
    });
    connect(model, &ObjectExplorerModel::lastErrorChanged, this, [this] {
        m_bannerClosed = false; // a new failure shows again
        refreshState();
    });
    connect(model, &ObjectExplorerModel::filterChanged, this, [this] {
        // Setting the text moves the cursor to the end. Without this test, typing in the middle of
        // the filter would throw the cursor to the end as the model reported the same text back.
        if (m_filter->text() != explorer().filter()) m_filter->setText(explorer().filter());
    });
    connect(m_tree->rows(), &ExplorerRowModel::synced, this, [this] {
        updateToolbar();
        applyReveal(); // a revealed row may only now have landed
    });
    connect(m_context.connections, &ConnectionsViewModel::connectionsChanged, this,
            &ObjectExplorerView::refreshState);
    if (m_context.navigator) {
        // Commands already pending when the view comes up are not performed.
        if (const auto& c = m_context.navigator->command()) m_seenSerial = c->serial;
        connect(m_context.navigator, &StudioNavigator::commandChanged, this, [this] {
            const auto& c = m_context.navigator->command();
            // The serial tells a new command from a repeated signal: two refreshes numbered 7 and
            // 8 are both performed, while a second signal for 8 is ignored.
            if (!c || (m_seenSerial && *m_seenSerial == c->serial)) return;
            m_seenSerial = c->serial;
            handle(c->kind);
        });
        connect(m_context.navigator, &StudioNavigator::revealIDChanged, this,
                &ObjectExplorerView::applyReveal);
    }
    // These come last because they touch the toolbar, the banner, the body and the tree, which
    // must all exist. A reveal requested before the view existed is picked up here.
    refreshState();
    applyReveal();
}

ObjectExplorerView::~ObjectExplorerView() {
    // A sheet still open must not outlive the view its callbacks work on.
    if (m_presented) m_presented->deleteLater();
}

void ObjectExplorerView::buildToolbar(QWidget* bar) {
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    m_connectButton = new QToolButton(bar);
    m_connectButton->setText(u"Connect"_s);
    m_connectButton->setProperty("symbol", u"bolt.horizontal"_s);
    m_connectButton->setIcon(
        ExplorerIcons::icon(u"bolt.horizontal"_s, bar->palette().color(QPalette::WindowText)));
    m_connectButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_connectButton->setAutoRaise(true);
    m_connectButton->setPopupMode(QToolButton::InstantPopup);
    m_connectButton->setToolTip(u"Connect to a saved server, or add a new one"_s);
    auto* menu = new QMenu(m_connectButton);
    connect(menu, &QMenu::aboutToShow, this, [this, menu] { fillConnectMenu(menu); });
    m_connectButton->setMenu(menu);
    layout->addWidget(m_connectButton);
    auto* busy = new QProgressBar(bar);
    // An empty range makes the bar run without showing a share, as the length of a connection
    // attempt isn't known.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(40, 6);
    busy->setAccessibleName(u"Connecting"_s);
    m_connectingIndicator = busy;
    layout->addWidget(busy);
    // A connect may wait long for the keyring's unlock prompt or a server that doesn't answer; this (or
    // Escape in the tree) gives up on it.
    m_stopConnectingButton = iconButton(u"xmark"_s, u"Stop connecting"_s, bar);
    connect(m_stopConnectingButton, &QToolButton::clicked, this, [this] { explorer().stopConnecting(); });
    layout->addWidget(m_stopConnectingButton);
    layout->addStretch(1);
    m_disconnectButton = iconButton(u"bolt.horizontal.circle"_s, u"Disconnect the selected server"_s, bar);
    connect(m_disconnectButton, &QToolButton::clicked, this, [this] {
        // Any node will do, not just the server's own: with a table selected, the server it
        // belongs to is disconnected.
        if (const auto node = selectedNode()) explorer().disconnect(node->serverID);
    });
    layout->addWidget(m_disconnectButton);
    m_refreshButton = iconButton(u"arrow.clockwise"_s, u"Refresh every connected server"_s, bar);
    connect(m_refreshButton, &QToolButton::clicked, this, [this] {
        if (const auto node = selectedNode())
            explorer().refresh(*node);
        else
            explorer().refreshAll();
    });
    layout->addWidget(m_refreshButton);
    m_filterButton =
        iconButton(u"line.3.horizontal.decrease.circle"_s, u"Filter the selected folder by name"_s, bar);
    connect(m_filterButton, &QToolButton::clicked, this, [this] {
        const auto node = selectedNode();
        // A node that isn't a folder passes none, which clears the target and opens no sheet.
        setFilterTarget(node && node->folder() ? node : std::nullopt);
    });
    layout->addWidget(m_filterButton);
}

void ObjectExplorerView::fillConnectMenu(QMenu* menu) {
    // The same menu is filled on every opening, so the entries of the last time have to go first.
    menu->clear();
    const auto& all = m_context.connections->connections();
    for (const SavedConnection& c : all) {
        // "&" would read as a mnemonic in a menu title.
        QString title = c.name + u"  \u2014  "_s + c.subtitle();
        auto* sub = menu->addMenu(title.replace(u'&', u"&&"_s));
        // The actions keep the id and look the connection up when clicked, since `c` refers into a
        // list that may have changed by then.
        const QUuid id = c.id;
        auto* connectAction = sub->addAction(u"Connect"_s);
        const auto server = explorer().server(id);
        // Connect is off only for a server that is in the tree without an error. One that failed
        // can be tried again from here, and so can one that isn't in the tree.
        connectAction->setEnabled(!(server && !server->error));
        connect(connectAction, &QAction::triggered, this, [this, id] {
            // A connection deleted in the meantime is not found, and the click does nothing.
            if (const auto saved = m_context.connections->connection(id)) explorer().connect(*saved);
        });
        connect(sub->addAction(u"Edit Connection\u2026"_s), &QAction::triggered, this,
                [this, id] { setConnectionSheet(ConnectionFormMode::edit(id)); });
        connect(sub->addAction(u"Delete Connection\u2026"_s), &QAction::triggered, this,
                [this, id] { setPendingDelete(m_context.connections->connection(id)); });
    }
    if (!all.empty()) menu->addSeparator();
    connect(menu->addAction(u"New Connection\u2026"_s), &QAction::triggered, this,
            [this] { setConnectionSheet(ConnectionFormMode::newConnection()); });
}

void ObjectExplorerView::refreshState() {
    // An attempt under way is enough to show the tree, so the first connection doesn't leave the
    // "No servers connected" page up while it waits.
    const bool any = !explorer().servers().empty() || !explorer().connecting().empty();
    m_body->setCurrentWidget(any ? static_cast<QWidget*>(m_tree) : m_empty);
    const auto& error = explorer().lastError();
    // Both conditions are needed: closing the banner leaves the error in the model, and
    // m_bannerClosed is what keeps the next refresh from showing it again.
    m_banner->setVisible(error.has_value() && !m_bannerClosed);
    if (error) m_bannerText->setText(*error);
    const auto failed = explorer().failedConnectionID();
    // Editing is offered only while the failed connection is still saved; after its deletion the
    // message stays without the button.
    m_bannerEdit->setVisible(failed && m_context.connections->connection(*failed).has_value());
    m_connectingIndicator->setVisible(!explorer().connecting().empty());
    m_stopConnectingButton->setVisible(!explorer().connecting().empty());
    QPalette bannerPalette = palette();
    QColor tint = ExplorerColors::hue(ExplorerColors::Hue::orange, palette());
    tint.setAlphaF(0.10f);
    QColor base = palette().color(QPalette::Window);
    // The tint is mixed into an opaque colour, nine parts window to one part orange, for each
    // channel. A window red of 0.2 with a hue red of 1.0 gives 0.18 + 0.1 = 0.28.
    const QColor mixed =
        QColor::fromRgbF(base.redF() * 0.9f + tint.redF() * 0.1f, base.greenF() * 0.9f + tint.greenF() * 0.1f,
                         base.blueF() * 0.9f + tint.blueF() * 0.1f);
    bannerPalette.setColor(QPalette::Window, mixed);
    m_banner->setPalette(bannerPalette);
    m_bannerIcon->setPixmap(ExplorerIcons::tinted(u"exclamationmark.triangle.fill"_s,
                                                  ExplorerColors::hue(ExplorerColors::Hue::orange, palette()),
                                                  14, devicePixelRatioF()));
    updateToolbar();
}

// Runs after selection changes, after the rows are synced and at the end of refreshState(), since
// each of these can change what the buttons apply to.
void ObjectExplorerView::updateToolbar() {
    const auto node = selectedNode();
    m_disconnectButton->setEnabled(node.has_value());
    m_refreshButton->setEnabled(!explorer().servers().empty());
    const QString refreshHelp = node ? u"Refresh the selected node"_s : u"Refresh every connected server"_s;
    m_refreshButton->setToolTip(refreshHelp);
    m_refreshButton->setAccessibleName(refreshHelp);
    // The same condition decides in handle() between the folder's filter sheet and the filter
    // field.
    m_filterButton->setEnabled(node && node->folder() && node->isExpandable);
}

void ObjectExplorerView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // The named hues and tinted icons have light and dark variants.
        const QColor text = palette().color(QPalette::WindowText);
        for (QToolButton* b :
             {m_connectButton, m_disconnectButton, m_refreshButton, m_filterButton, m_bannerClose})
            if (b) b->setIcon(ExplorerIcons::icon(b->property("symbol").toString(), text));
        // The banner's colours and icon are worked out in refreshState(), so that is run again for
        // the new palette.
        if (m_banner) refreshState();
    }
}

QStringList ObjectExplorerView::selection() const {
    return m_tree->selectedIDs();
}

std::optional<ExplorerNode> ObjectExplorerView::selectedNode() const {
    const QStringList ids = selection();
    // None for an empty selection and for several nodes alike, so callers treat two selected
    // tables as no single target. An id no longer in the tree gives none as well.
    if (ids.size() != 1) return std::nullopt;
    return explorer().find(ids.front());
}

void ObjectExplorerView::focusFilter() {
    m_filter->setFocus(Qt::OtherFocusReason);
    // With the old text selected, typing replaces it.
    m_filter->selectAll();
}

// --- Presentations ---

void ObjectExplorerView::present(QWidget* dialog, std::function<void()> onClosed) {
    // Closing the sheet shown clears m_presented through its finished signal: keep hold of it.
    if (const QPointer<QWidget> previous = m_presented) {
        // Closing runs the old sheet's finished handler, and with it its onClosed, before the new
        // sheet is recorded below.
        previous->close();
        // The pointer is guarded, so this is skipped if closing has already destroyed the sheet.
        if (previous) previous->deleteLater();
    }
    m_presented = dialog;
    // Only a dialog is opened here and gets its onClosed called; any other widget is merely
    // recorded.
    if (auto* d = qobject_cast<QDialog*>(dialog)) {
        d->setWindowModality(Qt::WindowModal);
        d->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<QDialog> guard(d);
        connect(d, &QDialog::finished, this, [this, guard, onClosed] {
            // A sheet that finishes after another has taken its place must not clear the record of
            // the newer one.
            if (m_presented == guard) m_presented = nullptr;
            onClosed();
        });
        d->open();
    }
}

void ObjectExplorerView::setConnectionSheet(std::optional<ConnectionFormMode> mode) {
    // Asking again for the form already open does nothing, so what was typed in it is kept.
    if (mode == m_connectionSheet) return;
    m_connectionSheet = mode;
    if (!mode) {
        // m_presented may hold another kind of sheet, which a request to close the connection form
        // must leave alone.
        if (qobject_cast<ConnectionFormSheet*>(m_presented.data())) m_presented->close();
        return;
    }
    const ConnectionFormMode shown = *mode;
    auto* sheet = new ConnectionFormSheet(*m_context.connections, *this, shown, this);
    connect(sheet, &QDialog::rejected, this, [this] {
        // Cancel while the saved connection connects (perhaps waiting for the keyring) gives up on it.
        if (const auto id = std::exchange(m_sheetConnect, std::nullopt)) explorer().stopConnecting(*id);
    });
    present(sheet, [this, shown] {
        // When the form for A is replaced by the form for B, A's close arrives with B already
        // recorded. The comparison keeps it from wiping that out.
        if (m_connectionSheet == shown) m_connectionSheet.reset();
    });
}

QCoro::Task<std::optional<QString>> ObjectExplorerView::connectionSaved(SavedConnection connection,
                                                                        ConnectionFormMode mode) {
    // Saving an edit connects only if this connection is the one that failed last and has no
    // server in the tree. Editing any other just updates the explorer's list; a new connection is
    // always tried.
    const bool retry = explorer().failedConnectionID() == connection.id && !explorer().server(connection.id);
    m_context.requests.connectionEdited(connection.id);
    QPointer<ObjectExplorerModel> model(m_context.explorer);
    QPointer<ConnectionsViewModel> connections(m_context.connections);
    const std::vector<SavedConnection> all = m_context.connections->connections();
    const bool connectAfter = mode.isNew() || retry;
    if (connectAfter) m_context.connections->setStatusMessage(u"Connecting\u2026"_s);
    // While this is set, cancelling the form stops the attempt; none means there is nothing to
    // stop.
    m_sheetConnect = connectAfter ? std::optional<QUuid>(connection.id) : std::nullopt;
    // The connection the user has just made working is offered where the window points.
    SidebarRequests* made = connectAfter ? &m_context.requests : nullptr;
    // The form waits for the answer: a connection that fails keeps it open with the reason, so
    // nothing the user typed is lost to a wrong password or port.
    return [](QPointer<ObjectExplorerView> view, QPointer<ObjectExplorerModel> model,
              QPointer<ConnectionsViewModel> connections, std::vector<SavedConnection> all, SavedConnection c,
              bool connectAfter, SidebarRequests* made) -> QCoro::Task<std::optional<QString>> {
        // The lambda captures nothing and gets everything as parameters, because these are copied
        // into the coroutine while captures would die with the lambda at the end of the statement.
        // The explorer learns of the changed list before it is asked to connect.
        QCoro::Task<> changing = model->connectionsChanged(std::move(all));
        co_await std::move(changing);
        // No text means success to the form, and this includes a plain edit that needs no
        // connection.
        if (!model || !connectAfter) co_return std::nullopt;
        QCoro::Task<> connecting = model->connect(c);
        co_await std::move(connecting);
        // Cleared only if it is still this attempt's: Cancel may have taken it already, or a later
        // save may have put another connection there.
        if (view && view->m_sheetConnect == c.id) view->m_sheetConnect.reset();
        if (!model) co_return std::nullopt;
        // connect() returns no result, so success is read from the model: the server must be in
        // the tree and its state connected.
        if (model->server(c.id) && model->connectionState(c.id) == ConnectionState::connected()) {
            if (connections) connections->setStatusMessage(std::nullopt);
            if (made) made->connectionMade(c.id);
            co_return std::nullopt;
        }
        // The model's last error is used only if it belongs to this connection, so that another
        // server's failure isn't shown in this form. Otherwise a general sentence with the
        // connection's name is given.
        co_return model->failedConnectionID() == c.id && model->lastError()
            ? *model->lastError()
            : u"Couldn't connect to "_s + c.name + u"."_s;
    }(QPointer<ObjectExplorerView>(this), model, connections, all, connection, connectAfter, made);
}

void ObjectExplorerView::setPendingDelete(std::optional<SavedConnection> connection) {
    m_pendingDelete = std::move(connection);
    // A lookup that found no connection passes none, and no question is asked.
    if (m_pendingDelete) confirmDelete(*m_pendingDelete);
}

void ObjectExplorerView::confirmDelete(SavedConnection connection) {
    QPointer<ObjectExplorerView> self(this);
    // This is started and not awaited. It takes the view as a guarded parameter, since the view
    // may be destroyed while the question is open.
    [](QPointer<ObjectExplorerView> self, SavedConnection connection) -> QCoro::Task<> {
        ModalAlert alert;
        alert.text = u"Delete the saved connection \u201C"_s + connection.name + u"\u201D?"_s;
        alert.informativeText =
            u"Only the saved connection and its password are removed. Nothing on the server changes."_s;
        alert.buttons = {u"Delete"_s, u"Cancel"_s};
        alert.style = ModalAlert::Style::warning;
        QCoro::Task<ModalAnswer> asking = Modal::sheet(alert, self->window());
        const ModalAnswer answer = co_await std::move(asking);
        if (!self) co_return;
        // Cleared before the answer is looked at, so Cancel ends the request just as Delete does.
        self->m_pendingDelete.reset();
        if (!answer.isButton(0)) co_return;
        // The file and the list drop the connection at once; the keyring's removal of its password
        // may wait for the keyring, and the explorer follows the list without waiting for it.
        auto deleting = self->m_context.connections->deleteConnection(connection.id);
        QPointer<ObjectExplorerModel> model(self->m_context.explorer);
        QCoro::Task<> changing = model->connectionsChanged(self->m_context.connections->connections());
        co_await std::move(changing);
        // The keyring's part is awaited only now, after the explorer has the shorter list. The
        // view may go away during this wait too, hence the second test below.
        const auto deleted = co_await std::move(deleting);
        if (!self) co_return;
        // The result has two levels: an error means the deletion failed, while a success may still
        // carry a text to show to the user.
        if (!deleted) {
            self->setActionError(userMessage(deleted.error()));
            co_return;
        }
        if (deleted->has_value()) {
            // Deleted, but its password stayed in the keyring: say so.
            WindowOpener::alert(u"The saved connection was deleted"_s, **deleted, self->window());
        }
    }(self, std::move(connection));
}

void ObjectExplorerView::setFilterTarget(std::optional<ExplorerNode> node) {
    // Recorded before the sheet opens and reset when it closes. Passing none only clears the
    // record; unlike setConnectionSheet(), it doesn't close an open sheet.
    m_filterTarget = std::move(node);
    if (!m_filterTarget) return;
    auto* sheet = new FolderFilterSheet(*m_context.explorer, *m_filterTarget, this);
    present(sheet, [this] { m_filterTarget.reset(); });
}

void ObjectExplorerView::setProperties(std::optional<ExplorerItem> item) {
    m_properties = std::move(item);
    if (!m_properties) return;
    // The panel is built from the stored item, which stays set until the panel closes.
    present(new PropertiesPanel(*m_properties, this), [this] { m_properties.reset(); });
}

void ObjectExplorerView::setMaintenance(std::optional<MaintenanceRequest> request) {
    m_maintenance = std::move(request);
    if (!m_maintenance) return;
    // The sheet gets the services gathered from the view's context, so it needs no access to the
    // view's members.
    MaintenanceServices services{m_context.editor, m_context.explorer, m_context.defaults, m_context.docker};
    present(new MaintenanceSheet(*m_maintenance, std::move(services), this),
            [this] { m_maintenance.reset(); });
}

void ObjectExplorerView::setActionError(std::optional<QString> text) {
    // Setting a text shows it at once in an alert on the window, and the text stays recorded until
    // that alert is dismissed.
    m_actionError = std::move(text);
    if (m_actionError) showActionError(*m_actionError);
}

void ObjectExplorerView::showActionError(QString text) {
    QPointer<ObjectExplorerView> self(this);
    [](QPointer<ObjectExplorerView> self, QString text) -> QCoro::Task<> {
        ModalAlert alert;
        alert.text = u"Couldn't do that"_s;
        alert.informativeText = text;
        alert.buttons = {u"OK"_s};
        QCoro::Task<ModalAnswer> asking = Modal::sheet(alert, self->window());
        co_await std::move(asking);
        // The wait lasts until the user answers, and the view may have been closed meanwhile.
        if (self) self->m_actionError.reset();
    }(self, std::move(text));
}

void ObjectExplorerView::setQuickDocNode(std::optional<QString> id) {
    m_quickDocNode = std::move(id);
    if (!m_quickDocNode) return;
    const auto node = explorer().find(*m_quickDocNode);
    const ExplorerItem* item = node ? node->item() : nullptr;
    const auto name = item ? dependencyObject(*item) : std::nullopt;
    // `name` can be set only if `node` is, which is why node->serverID is read without a test of
    // its own. An item that isn't a database object, or a view without actions, opens no card.
    if (name && m_context.actions) m_context.actions->quickDoc(*name, node->serverID, m_tree->viewport());
    // The card closes on its own; a new request is needed to open it again.
    m_quickDocNode.reset();
}

// --- Keys, commands, reveal ---

bool ObjectExplorerView::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+R on a node refreshes it, also where the keymap gives the window's Show/Hide Results the
    // same chord: the key comes to the list instead of the window's shortcut.
    if (watched == m_tree && event->type() == QEvent::ShortcutOverride) {
        // Accepting the override makes Qt deliver the chord as an ordinary key press, which then
        // reaches handleKey(). With no single node selected it is left to the window's shortcut.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_R && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier &&
            selectedNode()) {
            event->accept();
            return true;
        }
    }
    if (watched == m_tree && event->type() == QEvent::KeyPress && handleKey(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Returns true only for a key it has used; after false the tree gets the key and does its own
// navigation with it.
bool ObjectExplorerView::handleKey(QKeyEvent* event) {
    const auto node = selectedNode();
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const ExplorerItem* item = node ? node->item() : nullptr;
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape is taken only while something is connecting, so otherwise it keeps its usual
        // meaning.
        if (explorer().connecting().empty()) return false;
        explorer().stopConnecting();
        return true;
    case Qt::Key_Right:
        // An open node or a leaf leaves the key to the tree, as does a closed node for the left
        // arrow below.
        if (!node || !node->isExpandable || explorer().isExpanded(*node)) return false;
        explorer().setExpanded(*node, true, true);
        return true;
    case Qt::Key_Left:
        if (!node || !node->isExpandable || !explorer().isExpanded(*node)) return false;
        explorer().setExpanded(*node, false, true);
        return true;
    case Qt::Key_R:
        // Auto-repeat is refused, so holding the chord down doesn't start one refresh after
        // another.
        if (event->isAutoRepeat() || mods != Qt::ControlModifier || !node) return false;
        explorer().refresh(*node);
        return true;
    case Qt::Key_F1: {
        if (event->isAutoRepeat() || !item || !dependencyObject(*item)) return false;
        setQuickDocNode(node->id);
        return true;
    }
    case Qt::Key_F7: {
        // Alt must be down, but other modifiers may be too, unlike Ctrl+R above, which wants Ctrl
        // alone.
        if (event->isAutoRepeat() || !(mods & Qt::AltModifier) || !item) return false;
        const auto name = dependencyObject(*item);
        if (!name) return false;
        // The key counts as used even without actions, so it doesn't go on to the tree.
        if (m_context.actions)
            m_context.actions->show(*name, DependencyDirection::usages, node->serverID, window());
        return true;
    }
    case Qt::Key_Delete:
    case Qt::Key_Backspace: {
        // Folders and servers without an item are left out here, as are profiler templates. For an
        // item called Orders the title passed on is "Drop Orders".
        if (!item || item->kind == ExplorerItemKind::profilerTemplate) return false;
        script(*item, *node, ScriptKind::drop, u"Drop "_s + item->name);
        return true;
    }
    default:
        return false;
    }
}

// Carries out a command sent through the navigator. Most act on the single selected node; with
// none or several selected, the filter and refresh commands fall back to the whole pane.
void ObjectExplorerView::handle(StudioNavigator::ExplorerCommand command) {
    using C = StudioNavigator::ExplorerCommand;
    QPointer<ObjectExplorerModel> model(m_context.explorer);
    switch (command) {
    case C::expandAll:
        // The selection goes on as it is, possibly none, and the model decides what none covers.
        model->expandAll(selectedNode());
        return;
    case C::collapseAll:
        model->collapseAll(selectedNode());
        return;
    case C::filter: {
        const auto node = selectedNode();
        if (node && node->folder() && node->isExpandable)
            setFilterTarget(node);
        else
            focusFilter();
        return;
    }
    case C::refresh: {
        if (const auto node = selectedNode()) {
            model->refresh(*node);
            return;
        }
        [](QPointer<ObjectExplorerModel> model) -> QCoro::Task<> {
            // The list is copied because it may change while a refresh is awaited. The servers are
            // refreshed one after another, and the model is tested before each, as it may have
            // gone during the last wait.
            const auto servers = model->servers();
            for (const auto& s : servers) {
                if (!model) co_return;
                QCoro::Task<> refreshing = model->refresh(s.node());
                co_await std::move(refreshing);
            }
        }(model);
        return;
    }
    }
}

void ObjectExplorerView::applyReveal() {
    // Runs when a reveal is requested and again after each sync of the rows, so a request for a
    // row not yet loaded stays pending until it appears.
    if (!m_context.navigator) return;
    const auto& id = m_context.navigator->revealID();
    if (!id) return;
    if (m_tree->rows()->indexOf(*id) < 0) return; // not landed yet: tried again when the rows change
    m_tree->selectOnly(*id);
    // Clearing the request marks it as done, or every later sync would pull the selection back to
    // it. It comes after the last use of `id`, which may refer to the navigator's own value.
    m_context.navigator->setRevealID(std::nullopt);
}

// --- Context menu and primary action ---

bool ObjectExplorerView::fillContextMenu(QMenu* menu, const QStringList& ids) {
    // Several nodes share one menu, while a single node gets the menu of its kind. False tells the
    // caller to show nothing, as for an id no longer in the tree or a node with no entries.
    if (ids.size() > 1) {
        fillMultiMenu(menu, ids);
        return true;
    }
    if (ids.size() == 1)
        if (const auto node = explorer().find(ids.front())) {
            fillMenu(menu, *node);
            return !menu->isEmpty();
        }
    return false;
}

void ObjectExplorerView::primaryAction(const QStringList& ids) {
    if (ids.isEmpty()) return;
    // With several rows selected only the first is acted on.
    if (const auto node = explorer().find(ids.front())) defaultAction(*node);
}

std::optional<DBObjectName> ObjectExplorerView::dependencyObject(const ExplorerItem& item) {
    using K = ExplorerItemKind;
    static constexpr K kinds[] = {
        K::table,         K::view,    K::procedure, K::tableFunction, K::scalarFunction, K::aggregateFunction,
        K::trigger,       K::synonym, K::sequence,  K::systemTable,   K::systemView,     K::systemProcedure,
        K::systemFunction};
    // An item needs both a listed kind and a database, so a folder's column or a server-level item
    // gives none. Quick documentation and the usages key depend on this answer.
    if (std::find(std::begin(kinds), std::end(kinds), item.kind) == std::end(kinds) || !item.database)
        return std::nullopt;
    // The item's own schema wins, then that of its parent, then dbo. A trigger without a schema
    // whose parent_schema is "sales" is named in sales.
    QString schema = item.schema.value_or(item.value(u"parent_schema"_s).value_or(u"dbo"_s));
    return DBObjectName{*item.database, schema, item.name};
}

} // namespace orvek
