/*
 * Builds the sidebar's fixed frame once (header, pane switch, content area) and swaps the content
 * whenever the shown pane changes. The pane value in the context is the one source of truth: the
 * switch and the options menu only write to it, and its change signal brings showPane, which
 * replaces the content and then refreshes the header. Header buttons and menu items send explorer
 * commands to the navigator, so they need no pointer to the current explorer view, which comes and
 * goes.
 */
#include "StudioUI/Sidebar/EditorSidebar.h"

#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Layout/PaneLayout.h"
#include "AppLogic/Workspace/ToolTabs.h"
#include "OrvekUI/Style/Divider.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "StudioUI/DataTools/ObjectActions.h"
#include "StudioUI/Files/FilesPane.h"
#include "StudioUI/Hubs/EditorSidebarPane.h"
#include "StudioUI/Panes/PaneHeader.h"
#include "StudioUI/Panes/PaneIconButton.h"
#include "StudioUI/Panes/PaneOptionsMenu.h"
#include "StudioUI/Panes/PinMenuItems.h"
#include "StudioUI/Sidebar/ExplorerStrip.h"
#include "StudioUI/Sidebar/HistorySidebar.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// How often the History pane reads the recorded runs again.
constexpr std::chrono::seconds historyRefresh{3};

} // namespace

EditorSidebar::EditorSidebar(EditorSidebarContext context, QWidget* parent)
    : QWidget(parent)
    , m_context(std::move(context)) {
    // The pane is used without null checks from here on, and this check runs in debug builds only.
    Q_ASSERT(m_context.pane);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new PaneHeader(this);
    m_title = new QLabel(header);
    m_title->setTextFormat(Qt::PlainText);
    QFont headline = m_title->font();
    headline.setBold(true);
    m_title->setFont(headline);
    header->addLeading(m_title);
    m_autoHide = new QLabel(header);
    m_autoHide->setToolTip(u"Auto-hide: slides back when you leave it"_s);
    m_autoHide->setAccessibleName(u"Auto-hide"_s);
    header->addLeading(m_autoHide);

    // Points into this widget's own copy of the context, which lives as long as the buttons that
    // capture it. Each click reads the members afresh and does nothing when one it needs is null.
    ObjectExplorerContext* explorer = &m_context.explorer;
    m_locate = new PaneIconButton(
        u"scope"_s, u"Select Opened Object: show the current tab's object (or its database) in the tree"_s,
        [explorer] {
            if (explorer->actions && explorer->editor) explorer->actions->locate(*explorer->editor);
        },
        header);
    m_expand = new PaneIconButton(
        u"arrow.up.and.down"_s, u"Expand all (loaded nodes, and one level under the selection)"_s,
        [explorer] {
            if (explorer->navigator) explorer->navigator->send(StudioNavigator::ExplorerCommand::expandAll);
        },
        header);
    m_collapse = new PaneIconButton(
        u"arrow.down.and.line.horizontal.and.arrow.up"_s,
        u"Collapse all (under the selection, or the whole tree)"_s,
        [explorer] {
            if (explorer->navigator) explorer->navigator->send(StudioNavigator::ExplorerCommand::collapseAll);
        },
        header);
    for (QToolButton* b : {m_locate, m_expand, m_collapse})
        header->addTrailing(b);
    // The menu is filled by fillOptions, so its items reflect the state at the time of that call.
    m_options = new PaneOptionsMenu([this](QMenu* menu) { fillOptions(menu); }, header);
    header->addTrailing(m_options);
    m_hide = new PaneIconButton(
        u"minus"_s, u"Hide the sidebar (Ctrl+0 or the toolbar's sidebar button shows it again)"_s,
        [this] {
            if (m_context.panes) m_context.panes->toggleSidebar();
        },
        header);
    header->addTrailing(m_hide);
    layout->addWidget(header);

    layout->addWidget(Divider::sunken(this));

    // The segmented switch: three checkable buttons that read as one control.
    auto* switchRow = new QWidget(this);
    auto* switchLayout = new QHBoxLayout(switchRow);
    switchLayout->setContentsMargins(8, 8, 8, 0);
    switchLayout->setSpacing(0);
    m_switch = new QButtonGroup(this);
    // Checking one button unchecks the one before it; showPane relies on this.
    m_switch->setExclusive(true);
    for (const auto& tab : ExplorerStrip::names()) {
        auto* b = new QToolButton(switchRow);
        b->setText(tab.title);
        b->setCheckable(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The tag ties a button to a pane value: the click handler writes it, and showPane
        // compares it to find the button to check.
        b->setProperty("tag", tab.tag);
        m_switch->addButton(b);
        switchLayout->addWidget(b);
    }
    // buttonClicked comes from clicks, not from setChecked, so showPane can update the buttons
    // without setting the pane value again.
    connect(m_switch, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* b) { m_context.pane->setValue(b->property("tag").toString()); });
    layout->addWidget(switchRow);

    m_contentHost = new QWidget(this);
    auto* hostLayout = new QVBoxLayout(m_contentHost);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_contentHost, 1);

    connect(m_context.pane, &EditorSidebarPane::valueChanged, this, &EditorSidebar::showPane);
    if (m_context.panes)
        connect(&m_context.panes->explorer(), &AutoHidePane::pinnedChanged, this,
                &EditorSidebar::updateHeader);
    // The connection above reports later changes only, so the first pane is built by a direct
    // call. It comes last because it needs the switch, the content host and the header widgets.
    showPane();
}

QString EditorSidebar::title(const QString& pane) {
    for (const auto& tab : ExplorerStrip::names())
        if (tab.tag == pane) return tab.title;
    return u"Object Explorer"_s;
}

QString EditorSidebar::title() const {
    return title(m_context.pane->value());
}

// Any value other than the two named here counts as the explorer, which matches the last branch of
// showPane. An unknown stored value therefore still gives a usable tree with its buttons.
bool EditorSidebar::showsExplorer() const {
    const QString& pane = m_context.pane->value();
    return pane != u"history" && pane != u"files";
}

QList<QToolButton*> EditorSidebar::explorerButtons() const {
    return {m_locate, m_expand, m_collapse};
}

void EditorSidebar::showPane() {
    // Deletion waits for the event loop, because the call may have started in a handler of the old
    // content. The QPointers to it clear themselves when it is destroyed.
    if (m_content) m_content->deleteLater();
    const QString pane = m_context.pane->value();
    QWidget* content = nullptr;
    if (pane == u"history") {
        // The runs and favourites of the window whose tabs the explorer opens scripts in.
        SidebarRequests* requests = &m_context.explorer.requests;
        // The pane takes the editor by reference, so the context must hold one when the history is
        // shown.
        content = new HistorySidebar(
            *m_context.explorer.editor,
            [requests](const QString& text) { requests->insertIntoCurrent(text); }, historyRefresh,
            m_contentHost);
    } else if (pane == u"files") {
        // The plain widget stands in so that the steps below always have content to add to the
        // layout.
        if (m_context.files)
            content = new FilesPane(*m_context.files, m_contentHost);
        else
            content = new QWidget(m_contentHost);
    } else {
        // A fresh explorer view: its selection, sheets and focus start empty; the tree stays in the model.
        m_explorerView = new ObjectExplorerView(m_context.explorer, m_contentHost);
        content = m_explorerView;
    }
    m_content = content;
    m_contentHost->layout()->addWidget(content);
    // An unknown value is matched as "explorer", so the switch agrees with the pane shown. The
    // order of the loop does not matter: an exclusive group ignores unchecking its checked button,
    // and checking the new one releases the old.
    for (QAbstractButton* b : m_switch->buttons())
        b->setChecked(b->property("tag").toString() == (showsExplorer() ? u"explorer"_s : pane));
    updateHeader();
}

// Must run after a change of pane, pin state or palette, since title, buttons and marker are set
// here and nowhere else.
void EditorSidebar::updateHeader() {
    m_title->setText(title());
    const bool explorer = showsExplorer();
    for (QToolButton* b : explorerButtons())
        b->setVisible(explorer);
    // Without a pane layout there is nothing to slide away, so the sidebar counts as pinned and
    // the marker stays hidden.
    const bool pinned = !m_context.panes || m_context.panes->explorerPinned();
    m_autoHide->setVisible(!pinned);
    m_autoHide->setPixmap(
        ExplorerIcons::tinted(u"pin.slash"_s, ExplorerColors::secondary(palette()), 11, devicePixelRatioF()));
}

void EditorSidebar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The marker is a pixmap tinted with a palette colour, so it does not follow a new palette by
    // itself. The null check covers events that arrive before the marker exists.
    if (event->type() == QEvent::PaletteChange && m_autoHide) updateHeader();
}

void EditorSidebar::fillOptions(QMenu* menu) {
    const bool pinned = !m_context.panes || m_context.panes->explorerPinned();
    PaneLayout* panes = m_context.panes;
    PinMenuItems::add(menu, pinned, [panes](bool on) {
        if (panes) panes->explorer().setPinned(on);
    });
    menu->addSeparator();
    menu->addSection(u"Show"_s);
    // An action group is exclusive by default, which makes the pane items behave as radio items.
    auto* group = new QActionGroup(menu);
    for (const auto& tab : ExplorerStrip::names()) {
        QAction* a = menu->addAction(tab.title);
        a->setCheckable(true);
        a->setChecked(m_context.pane->value() == tab.tag);
        group->addAction(a);
        const QString tag = tab.tag;
        connect(a, &QAction::triggered, this, [this, tag] { m_context.pane->setValue(tag); });
    }
    // The items below act on the tree, so the menu ends here for the history and the files. Past
    // this point the saved connections and the explorer model are used unchecked and must be set.
    if (!showsExplorer()) return;
    menu->addSeparator();
    StudioNavigator* navigator = m_context.explorer.navigator;
    connect(menu->addAction(u"Filter\u2026"_s), &QAction::triggered, this, [navigator] {
        if (navigator) navigator->send(StudioNavigator::ExplorerCommand::filter);
    });
    QMenu* connectMenu = menu->addMenu(u"Connect"_s);
    const auto& saved = m_context.explorer.connections->connections();
    connectMenu->setEnabled(!saved.empty());
    ObjectExplorerModel* model = m_context.explorer.explorer;
    for (const SavedConnection& c : saved) {
        QString name = c.name;
        // A single ampersand in a menu text marks a shortcut key: "R&D" would lose its ampersand,
        // while "R&&D" shows as typed. replace works in place, hence the separate copy of the
        // name.
        QAction* a = connectMenu->addAction(name.replace(u'&', u"&&"_s));
        const auto server = model->server(c.id);
        // Only a server that the model holds without an error is greyed out. One it does not hold
        // can be connected, and one that failed can be tried again.
        a->setEnabled(!(server && !server->error));
        // The handler needs its own copy: c refers into the model's list, which may change before
        // the item is chosen.
        const SavedConnection copy = c;
        connect(a, &QAction::triggered, this, [model, copy] { model->connect(copy); });
    }
    connect(menu->addAction(u"Refresh"_s), &QAction::triggered, this, [navigator] {
        if (navigator) navigator->send(StudioNavigator::ExplorerCommand::refresh);
    });
}

} // namespace orvek
