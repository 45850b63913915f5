/*
 * Builds the toolbar group and keeps it in step with the selected tab. The constructor lays out
 * the controls, ties the two toggles to their stored settings and then calls follow(), which drops
 * the previous tab's connections, makes new ones and ends in refresh(). refresh() only reads the
 * tab and its run model and writes to the widgets. Clicks go the other way, to PlanTxActions, the
 * tab or a setting, and the models' change signals bring a new state back to the controls.
 */
#include "StudioUI/Results/PlanTxToolbar.h"

#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/WindowStores.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Results/PlanTxActions.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionToolButton>

#include <algorithm>
#include <initializer_list>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The theme's icon; without one the button shows its title, so it is never blank.
void dress(QToolButton* button, const QString& title, const QString& iconName, const QString& help) {
    // The text is set even when an icon will be shown: PressedToggle::paintEvent() draws it
    // whenever the icon is missing.
    button->setText(title);
    button->setToolTip(help);
    button->setAccessibleName(title);
    button->setAutoRaise(true);
    // fromTheme() gives a null icon when the theme has none of that name. The style chosen here
    // also decides which branch PressedToggle::paintEvent() takes.
    const QIcon icon = QIcon::fromTheme(iconName);
    if (icon.isNull()) {
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    } else {
        button->setIcon(icon);
        button->setIconSize(QSize(20, 20));
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    }
}

} // namespace

PressedToggle::PressedToggle(const QString& title, const QString& iconName, const QString& help,
                             QWidget* parent)
    : QToolButton(parent) {
    dress(this, title, iconName, help);
    setCheckable(true);
    // A screen reader gets the state as words. toggled fires only on a change, so the starting
    // "Off" has to be set separately below.
    connect(this, &QToolButton::toggled, this,
            [this](bool on) { setAccessibleDescription(on ? u"On"_s : u"Off"_s); });
    setAccessibleDescription(u"Off"_s);
}

// Paints the whole button without calling the base class, so whatever the button should show has
// to be drawn here: background first, then icon or title.
void PressedToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    // Half a pixel in on each side puts the one-pixel outline on whole pixels and inside the
    // widget: a 28 by 28 button gets a box from 0.5 to 27.5.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (isChecked()) {
        QColor fill = accent;
        fill.setAlphaF(0.22f);
        QColor line = accent;
        line.setAlphaF(0.7f);
        painter.setPen(QPen(line, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 5, 5);
    } else if (underMouse()) {
        QColor hover = palette().color(QPalette::WindowText);
        hover.setAlphaF(0.08f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawRoundedRect(box, 5, 5);
    }
    // The label in the accent colour while on, the text colour while off.
    const QColor ink = isChecked() ? accent : palette().color(QPalette::ButtonText);
    // The icon is recoloured through a copy. The copy starts transparent and takes the source's
    // device pixel ratio, so that drawing at (0, 0) covers the same area on a high-density screen.
    if (!icon().isNull() && toolButtonStyle() == Qt::ToolButtonIconOnly) {
        const QPixmap pixmap = icon().pixmap(iconSize());
        QPixmap tinted(pixmap.size());
        tinted.setDevicePixelRatio(pixmap.devicePixelRatio());
        tinted.fill(Qt::transparent);
        QPainter tint(&tinted);
        tint.drawPixmap(0, 0, pixmap);
        // SourceIn keeps the alpha already in the copy and replaces its colour, so the fill shows
        // only where the icon has pixels. In the default mode it would be a solid square.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), ink);
        // Painting on the copy has to end before the copy itself is drawn as a source.
        tint.end();
        // Centres the icon: a 28 pixel wide button with a 20 pixel icon leaves (28 - 20) / 2 = 4
        // pixels on the left.
        const QSize size = iconSize();
        painter.drawPixmap(QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size),
                           tinted);
    } else {
        painter.setPen(ink);
        m_title.draw(painter, rect(), text());
    }
}

PlanTxToolbar::PlanTxToolbar(EditorHub& hub, QWidget* parent)
    : QWidget(parent)
    , m_hub(hub) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The controls sit in an inner widget, so refresh() can hide them all at once while this
    // widget stays in its parent's layout.
    m_content = new QWidget(this);
    outer->addWidget(m_content);
    auto* row = new QHBoxLayout(m_content);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(4);

    m_estimated = new QToolButton(m_content);
    dress(m_estimated, u"Estimated Plan"_s, u"office-chart-bar"_s,
          u"Display the estimated execution plan for the selection or script; nothing runs (Ctrl+Alt+L)"_s);
    connect(m_estimated, &QToolButton::clicked, this, [this] { PlanTxActions::explain(m_hub); });
    row->addWidget(m_estimated);

    m_actual = new PressedToggle(u"Include Actual Plan"_s, u"speedometer"_s,
                                 u"Include Actual Execution Plan (Ctrl+Alt+M)"_s, m_content);
    row->addWidget(m_actual);
    m_statistics = new PressedToggle(
        u"Include Statistics"_s, u"view-list-details"_s,
        u"SET STATISTICS IO, TIME for each run; see Results ▸ Statistics (Ctrl+Alt+I)"_s, m_content);
    row->addWidget(m_statistics);
    // Binds toggle and setting both ways. The stored value is applied before connecting, so
    // start-up doesn't write it back. Later changes can't go round in circles, because
    // setChecked() with the value already held emits no toggled. Without a setting the toggle
    // starts off and is tied to nothing.
    if (PersistedToggle* setting = hub.stores().actualPlan()) {
        m_actual->setChecked(setting->isOn());
        connect(m_actual, &QToolButton::toggled, setting, &PersistedToggle::setIsOn);
        connect(setting, &PersistedToggle::isOnChanged, m_actual,
                [this, setting] { m_actual->setChecked(setting->isOn()); });
    }
    if (PersistedToggle* setting = hub.stores().statistics()) {
        m_statistics->setChecked(setting->isOn());
        connect(m_statistics, &QToolButton::toggled, setting, &PersistedToggle::setIsOn);
        connect(setting, &PersistedToggle::isOnChanged, m_statistics,
                [this, setting] { m_statistics->setChecked(setting->isOn()); });
    }

    m_txMenu = new QToolButton(m_content);
    m_txMenu->setAutoRaise(true);
    // With InstantPopup a press opens the menu at once; the button has no action of its own.
    m_txMenu->setPopupMode(QToolButton::InstantPopup);
    m_txMenu->setToolTip(u"Transaction mode for this tab"_s);
    m_txMenu->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_txMenu->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* menu = new QMenu(m_txMenu);
    menu->addSection(u"Transaction mode"_s);
    // An action group is exclusive by default, so checking one mode unchecks the other.
    auto* modes = new QActionGroup(menu);
    m_auto = menu->addAction(u"Auto (commit each statement)"_s);
    m_manual = menu->addAction(u"Manual (SET IMPLICIT_TRANSACTIONS ON)"_s);
    for (QAction* a : {m_auto, m_manual}) {
        a->setCheckable(true);
        modes->addAction(a);
    }
    // Uses triggered, not toggled: setChecked() in refresh() doesn't emit triggered, so showing a
    // tab's mode never sets it again. m_tab is read at the time of the click, so the choice goes
    // to the tab followed then.
    connect(m_auto, &QAction::triggered, this, [this] {
        if (m_tab) m_tab->setTransactionMode(TransactionMode::auto_);
    });
    connect(m_manual, &QAction::triggered, this, [this] {
        if (m_tab) m_tab->setTransactionMode(TransactionMode::manual);
    });
    m_txMenu->setMenu(menu);
    row->addWidget(m_txMenu);

    m_badge = new QLabel(m_content);
    QFont bold = m_badge->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 0.85);
    m_badge->setFont(bold);
    // The capsule: white on orange, never the only sign (the text says it).
    m_badge->setStyleSheet(u"QLabel { color: white; background: rgba(255, 149, 0, 217); border-radius: 8px;"
                           " padding: 2px 6px; }"_s);
    row->addWidget(m_badge);

    m_commit = new QToolButton(m_content);
    dress(m_commit, u"Commit"_s, u"dialog-ok-apply"_s, u"Commit the open transaction"_s);
    connect(m_commit, &QToolButton::clicked, this, [this] { PlanTxActions::endTransaction(m_hub, true); });
    row->addWidget(m_commit);
    m_rollback = new QToolButton(m_content);
    dress(m_rollback, u"Rollback"_s, u"edit-undo"_s, u"Roll back the open transaction"_s);
    connect(m_rollback, &QToolButton::clicked, this, [this] { PlanTxActions::endTransaction(m_hub, false); });
    row->addWidget(m_rollback);
    // The transaction's badge and buttons keep their room while hidden, and the mode and badge
    // are as wide as their widest text: the toolbar's other controls never move as a transaction
    // opens, ends or the mode changes.
    for (QWidget* w : std::initializer_list<QWidget*>{m_badge, m_commit, m_rollback}) {
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }
    // Measured with the badge's own bold, smaller font, so this must come after setFont(). If the
    // wider text takes 70 pixels, the minimum width becomes 70 + 16 = 86.
    const QFontMetrics badgeText(m_badge->font());
    int badge = 0;
    // A count of levels ("Tx open (2)") is rare and may widen it.
    for (const QString& text : {u"Tx open"_s, u"Tx unknown"_s})
        badge = std::max(badge, badgeText.horizontalAdvance(text));
    // The capsule's padding (6 on either side) and a little air.
    m_badge->setMinimumWidth(badge + 16);
    m_badge->setAlignment(Qt::AlignCenter);
    // Each text is really set on the button, because sizeHint() depends on the current text.
    // refresh() puts in the right one before the controls are shown.
    int mode = 0;
    for (const QString& text : {u"Tx: Auto"_s, u"Tx: Manual"_s}) {
        m_txMenu->setText(text);
        mode = std::max(mode, m_txMenu->sizeHint().width());
    }
    m_txMenu->setMinimumWidth(mode);
    outer->addStretch(1);

    // Each of these signals can mean another selected tab, so they all lead to follow(). The
    // direct call after them sets the first state.
    WindowStores& model = hub.stores();
    connect(&model, &WindowStores::selectedTabIDChanged, this, [this] { follow(); });
    connect(&model, &WindowStores::tabsChanged, this, [this] { follow(); });
    connect(&model, &WindowStores::focusedGroupChanged, this, [this] { follow(); });
    follow();
}

// Old connections go first. Otherwise tabs that are no longer selected would keep refreshing the
// toolbar, and returning to a tab would connect it twice.
void PlanTxToolbar::follow() {
    for (const auto& c : m_followed)
        disconnect(c);
    m_followed.clear();
    m_tab = m_hub.stores().selectedTab();
    m_run = m_tab ? m_tab->runModel() : nullptr;
    if (m_tab) {
        for (auto signal : {&EditorTabModel::languageChanged, &EditorTabModel::transactionModeChanged})
            m_followed.push_back(connect(m_tab, signal, this, [this] { refresh(); }));
        // A tab can get another run model while it stays selected; follow() then runs again to
        // connect to the new one.
        m_followed.push_back(connect(m_tab, &EditorTabModel::runModelChanged, this, [this] { follow(); }));
    }
    if (m_run)
        for (auto signal : {&QueryRunModel::isRunningChanged, &QueryRunModel::openTransactionsChanged,
                            &QueryRunModel::transactionStateUnknownChanged})
            m_followed.push_back(connect(m_run, signal, this, [this] { refresh(); }));
    refresh();
}

void PlanTxToolbar::refresh() {
    // The null test on m_tab comes first because the later terms dereference it. Past the return
    // below, both m_tab and m_run are set.
    const bool shown = m_tab && m_tab->kind().isQuery() && m_tab->language() == EditorLanguage::sql && m_run;
    m_content->setVisible(shown);
    if (!shown) return;
    // A run in progress disables the estimated plan, Commit and Rollback, but doesn't hide them.
    const bool running = m_run->isRunning();
    m_estimated->setEnabled(!running);
    const bool manual = m_tab->transactionMode() == TransactionMode::manual;
    m_txMenu->setText(u"Tx: "_s + (manual ? u"Manual"_s : u"Auto"_s));
    m_manual->setChecked(manual);
    m_auto->setChecked(!manual);

    const bool open = m_run->mayHaveOpenTransaction();
    m_badge->setVisible(open);
    m_commit->setVisible(open);
    m_rollback->setVisible(open);
    m_commit->setEnabled(!running);
    m_rollback->setEnabled(!running);
    // With the badge hidden its old text may stay; it is written again before the badge is next of
    // use.
    if (!open) return;
    const QString count = QString::number(m_run->openTransactions());
    // The unknown state is tested before the count, since the count isn't reliable then. Otherwise
    // one level reads "Tx open" and three read "Tx open (3)".
    if (m_run->transactionStateUnknown()) {
        m_badge->setText(u"Tx unknown"_s);
        m_badge->setToolTip(u"@@TRANCOUNT couldn't be read after the last run; a transaction may be open"_s);
    } else {
        m_badge->setText(m_run->openTransactions() == 1 ? u"Tx open"_s : u"Tx open ("_s + count + u")"_s);
        m_badge->setToolTip(u"@@TRANCOUNT is "_s + count + u" on this tab's session"_s);
    }
}

} // namespace orvek
