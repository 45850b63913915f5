#include "StudioUI/Tabs/TabStrip.h"

#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Workspace/EditorPanes.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Style/ExplorerColors.h"
#include "OrvekUI/Style/ExplorerIcons.h"
#include "Persistence/ConnectionColorTag.h"
#include "StudioUI/Hubs/EditorContextMenus.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/EditorMirrors.h"
#include "StudioUI/Hubs/TabRenameState.h"
#include "StudioUI/Tabs/EditorGroupActions.h"
#include "StudioUI/Tabs/TabContextMenu.h"
#include "StudioUI/Tabs/TabTools.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <initializer_list>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QString chipName(const QUuid& id) {
    return u"chip-"_s + id.toString(QUuid::WithoutBraces);
}

QLabel* markLabel(const QString& name, const QString& text, const QString& help, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setToolTip(help);
    QFont small = label->font();
    small.setPointSizeF(small.pointSizeF() * 0.8);
    label->setFont(small);
    return label;
}

// A tab's chip. A button paints itself at once on a press, and on the release again before its click
// switches tabs; the chip leaves both to the event loop, where they join the switch's own painting.
class TabChip : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void mousePressEvent(QMouseEvent* event) override {
        paintingLater([&] { QToolButton::mousePressEvent(event); });
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        paintingLater([&] { QToolButton::mouseReleaseEvent(event); });
    }

private:
    template <typename Handle>
    void paintingLater(Handle handle) {
        if (!updatesEnabled()) {
            handle();
            return;
        }
        // Updates back on schedule the chip's paint; the click may have let the chip go meanwhile.
        const QPointer<TabChip> self(this);
        setUpdatesEnabled(false);
        handle();
        if (self) setUpdatesEnabled(true);
    }
};

} // namespace

TabStrip::TabStrip(EditorHub& hub, int group, QWidget* parent)
    : QWidget(parent)
    , m_hub(hub)
    , m_group(group) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    m_chipArea = new QWidget(scroll);
    m_chips = new QHBoxLayout(m_chipArea);
    m_chips->setContentsMargins(8, 4, 8, 4);
    m_chips->setSpacing(2);
    scroll->setWidget(m_chipArea);
    // One row of chips: the scroll area would otherwise take the height of its default hint.
    scroll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    scroll->setFixedHeight(fontMetrics().height() + 20);
    m_scroll = scroll;
    row->addWidget(scroll, 1);
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::VLine);
    divider->setFixedHeight(16);
    row->addWidget(divider);
    setAcceptDrops(true);

    m_allTabs = new QToolButton(this);
    m_allTabs->setAutoRaise(true);
    m_allTabs->setArrowType(Qt::DownArrow);
    m_allTabs->setToolTip(u"All tabs"_s);
    m_allTabs->setPopupMode(QToolButton::InstantPopup);
    auto* all = new QMenu(m_allTabs);
    connect(all, &QMenu::aboutToShow, this, [this, all] {
        all->clear();
        const auto selected = m_hub.editorPanes().selectedTabIDInGroup(m_group);
        for (EditorTabModel* tab : m_hub.editorPanes().tabsInGroup(m_group)) {
            QAction* item = all->addAction(tab->title() + (tab->isDirty() ? u" \u2022"_s : QString()));
            item->setCheckable(true);
            item->setChecked(selected == tab->id());
            item->setData(EditorContextMenus::icon(*tab));
            const QUuid id = tab->id();
            connect(item, &QAction::triggered, this, [this, id] { m_hub.editorPanes().select(id, m_group); });
        }
    });
    m_allTabs->setMenu(all);
    row->addWidget(m_allTabs);

    m_newTab = new QToolButton(this);
    m_newTab->setAutoRaise(true);
    m_newTab->setText(u"+"_s);
    m_newTab->setToolTip(u"New query tab (Ctrl+T)"_s);
    connect(m_newTab, &QToolButton::clicked, this, [this] {
        EditorPanes& model = m_hub.editorPanes();
        model.focus(m_group);
        const EditorTabModel* selected = model.selectedTab();
        std::optional<QUuid> connection = selected ? selected->connectionID() : std::nullopt;
        if (!connection) {
            const auto saved = model.connections();
            if (!saved.empty()) connection = saved.front().id;
        }
        model.newTab(connection, selected ? selected->database() : std::nullopt, QString());
    });
    row->addWidget(m_newTab);

    EditorPanes& model = hub.editorPanes();
    connect(&model, &EditorPanes::tabsChanged, this, [this] { rebuild(); });
    using Notify = void (EditorPanes::*)();
    for (Notify signal :
         std::initializer_list<Notify>{&EditorPanes::groupsChanged, &EditorPanes::selectedTabIDChanged})
        connect(&model, signal, this, [this] { follow(); });
    rebuild();
    m_lastSelected = model.selectedTabIDInGroup(m_group);
    connect(&model, &EditorPanes::selectedTabIDChanged, this, [this] { scrollToSelected(); });
    connect(&model, &EditorPanes::groupsChanged, this, [this] { scrollToSelected(); });
    connect(&hub.renaming(), &TabRenameState::editingIDChanged, this, [this] { rebuild(); });
}

QMenu* TabStrip::openContextMenu(const QUuid& id) {
    EditorTabModel* tab = m_hub.editorPanes().tab(id);
    if (!tab) return nullptr;
    if (m_menu) m_menu->deleteLater();
    m_menu = TabContextMenu::make(m_hub, *tab, m_group, this);
    return m_menu;
}

QWidget* TabStrip::makeRenameField(EditorTabModel& tab, const QString& draft, bool hadFocus) {
    auto* field = new QLineEdit(m_chipArea);
    field->setObjectName(chipName(tab.id()) + u"-rename"_s);
    field->setPlaceholderText(u"Tab name"_s);
    field->setFrame(false);
    field->setMinimumWidth(60);
    field->setMaximumWidth(240);
    field->setFixedWidth(140);
    field->setText(draft);
    field->installEventFilter(this);
    const QUuid id = tab.id();
    QPointer<EditorTabModel> weakTab(&tab);
    connect(field, &QLineEdit::returnPressed, this, [this, field, id, weakTab] {
        const QString name = field->text();
        m_hub.renaming().finish(id);
        if (weakTab) TabTools::commitRename(m_hub, *weakTab, name);
    });
    m_renameField = field;
    QPointer<QLineEdit> weakField(field);
    // Focused on the next turn, once the field is laid out; a field made anew keeps its focus.
    QTimer::singleShot(0, field, [weakField, hadFocus] {
        if (!weakField) return;
        weakField->setFocus(Qt::OtherFocusReason);
        if (!hadFocus) weakField->selectAll();
    });
    return field;
}

QWidget* TabStrip::mark(const QUuid& id, const QString& kind) const {
    return m_chipArea->findChild<QWidget*>(chipName(id) + u'-' + kind);
}

void TabStrip::scrollToSelected() {
    const auto selected = m_hub.editorPanes().selectedTabIDInGroup(m_group);
    if (selected == m_lastSelected) return;
    m_lastSelected = selected;
    revealSelected();
}

void TabStrip::revealSelected() {
    const auto selected = m_hub.editorPanes().selectedTabIDInGroup(m_group);
    if (!selected || !isVisible()) return;
    QToolButton* target = chip(*selected);
    if (!target) return;
    // Lay the chips out now, at the width the scroll area would give them on its next turn, so the
    // chip's place is its final one (a new tab's chip has none until then).
    m_chips->activate();
    m_chipArea->resize(m_scroll->viewport()->size().expandedTo(m_chipArea->minimumSizeHint()));
    // The whole tab comes into sight: its marks before the chip and its close button after it,
    // not the chip alone (the close button would sit cut off at the row's end, under the tab list
    // button's edge).
    const QString prefix = chipName(*selected);
    QRect span =
        (target->isVisible() ? static_cast<QWidget*>(target) : mark(*selected, u"rename"_s))->geometry();
    for (int i = 0; i < m_chips->count(); ++i)
        if (QWidget* w = m_chips->itemAt(i)->widget();
            w && !w->isHidden() && w->objectName().startsWith(prefix))
            span = span.united(w->geometry());
    QScrollBar* across = m_scroll->horizontalScrollBar();
    const int margin = 8;
    const int width = m_scroll->viewport()->width();
    int value = across->value();
    if (span.right() + margin > value + width) value = span.right() + margin - width + 1;
    if (span.left() - margin < value) value = span.left() - margin;
    across->setValue(value);
}

void TabStrip::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    revealSelected(); // a restored window opens on its selected tab, wherever it sits in the row
}

void TabStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // After the scroll area has taken its new width.
    QTimer::singleShot(0, this, [self = QPointer<TabStrip>(this)] {
        if (self) self->revealSelected();
    });
}

bool TabStrip::takeDrop(const QByteArray& data) {
    const auto dragged = EditorGroupActions::decodePayload(data);
    const bool known = dragged && m_hub.editorPanes().tab(dragged->id);
    EditorGroupActions::drop(m_hub, data, m_group);
    return known;
}

void TabStrip::dragEnterEvent(QDragEnterEvent* event) {
    // Only a tab dragged in this process: another program's data is never taken.
    if (event->source() && event->mimeData()->hasFormat(QString::fromLatin1(tabMimeType))) {
        m_dropTargeted = true;
        update();
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void TabStrip::dragLeaveEvent(QDragLeaveEvent*) {
    m_dropTargeted = false;
    update();
}

void TabStrip::dropEvent(QDropEvent* event) {
    m_dropTargeted = false;
    update();
    if (!event->source() || !event->mimeData()->hasFormat(QString::fromLatin1(tabMimeType))) {
        event->ignore();
        return;
    }
    // Taken whatever its data holds: only this process offers the type.
    takeDrop(event->mimeData()->data(QString::fromLatin1(tabMimeType)));
    event->acceptProposedAction();
}

void TabStrip::paintEvent(QPaintEvent*) {
    if (!m_dropTargeted) return;
    QPainter painter(this);
    QColor accent = palette().color(QPalette::Highlight);
    accent.setAlphaF(0.12);
    painter.fillRect(rect(), accent);
}

bool TabStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_renameField && m_renameField) {
        const QUuid id = m_renameField->property("tabID").toUuid();
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            m_hub.renaming().finish(id);
            return true;
        }
        // Focus gone elsewhere in the window ends editing; another window or a popup does not. On
        // the next turn, so a window being torn down never rebuilds the strip.
        if (event->type() == QEvent::FocusOut && !m_rebuilding) {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                QTimer::singleShot(0, this, [this, id] { m_hub.renaming().finish(id); });
        }
        return QWidget::eventFilter(watched, event);
    }
    auto* chip = qobject_cast<QToolButton*>(watched);
    if (!chip) return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (EditorTabModel* tab = m_hub.editorPanes().tab(chip->property("tabID").toUuid())) {
            m_hub.editorPanes().select(tab->id(), m_group);
            TabTools::startRename(m_hub, *tab);
        }
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress)
        m_pressAt = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (event->type() == QEvent::MouseMove &&
        (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        if ((at - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            auto* mime = new QMimeData;
            EditorTabModel* tab = m_hub.editorPanes().tab(chip->property("tabID").toUuid());
            if (!tab) return true;
            mime->setData(QString::fromLatin1(tabMimeType), EditorGroupActions::dragPayload(*tab, m_group));
            auto* drag = new QDrag(chip);
            drag->setMimeData(mime);
            drag->setPixmap(chip->grab());
            drag->exec(Qt::MoveAction);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QToolButton* TabStrip::chip(const QUuid& id) const {
    return m_chipArea->findChild<QToolButton*>(chipName(id));
}

QToolButton* TabStrip::closeButton(const QUuid& id) const {
    return m_chipArea->findChild<QToolButton*>(chipName(id) + u"-close"_s);
}

void TabStrip::follow() {
    std::vector<QUuid> ids;
    for (const EditorTabModel* tab : m_hub.editorPanes().tabsInGroup(m_group))
        ids.push_back(tab->id());
    if (ids == m_builtTabs)
        markSelected();
    else
        rebuild();
}

void TabStrip::markSelected() {
    const auto selected = m_hub.editorPanes().selectedTabIDInGroup(m_group);
    for (const auto& [id, chip] : m_builtChips)
        if (chip) chip->setChecked(selected == id);
}

void TabStrip::rebuild() {
    // A field made anew keeps what was typed and the focus; its old one going is no loss of focus.
    const QString draft = m_renameField ? m_renameField->text() : QString();
    const std::optional<QUuid> draftOf =
        m_renameField ? std::optional<QUuid>(m_renameField->property("tabID").toUuid()) : std::nullopt;
    const bool hadFocus = m_renameField && m_renameField->hasFocus();
    m_rebuilding = true;
    if (m_renameField) {
        m_renameField->removeEventFilter(this);
        m_renameField->hide();
        m_renameField = nullptr;
    }
    m_rebuilding = false;
    m_builtTabs.clear();
    m_builtChips.clear();
    while (QLayoutItem* item = m_chips->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of sight now, gone later: a chip waiting for its deletion would otherwise keep
            // drawing its label where the new chips are laid out (deletion waits for the event
            // loop, and a rebuild inside a menu's or a dialog's loop waits longer still).
            w->hide();
            w->setObjectName(QString());
            w->deleteLater();
        }
        delete item;
    }
    EditorPanes& model = m_hub.editorPanes();
    const auto selected = model.selectedTabIDInGroup(m_group);
    for (EditorTabModel* tab : model.tabsInGroup(m_group)) {
        const QUuid id = tab->id();
        m_builtTabs.push_back(id);
        const QString name = chipName(id);
        if (const auto saved = model.connection(*tab); saved && saved->colorTag != ConnectionColorTag::none) {
            auto* bar = new QWidget(m_chipArea);
            bar->setObjectName(name + u"-env"_s);
            bar->setFixedSize(3, 14);
            bar->setAutoFillBackground(true);
            QPalette p = bar->palette();
            p.setColor(QPalette::Window, ExplorerColors::tag(saved->colorTag, p));
            bar->setPalette(p);
            bar->setToolTip(ConnectionColorTags::displayName(saved->colorTag));
            m_chips->addWidget(bar);
        }
        if (tab->isDirty())
            m_chips->addWidget(markLabel(name + u"-dirty"_s, u"\u25CF"_s, u"Unsaved changes"_s, m_chipArea));
        auto* chip = new TabChip(m_chipArea);
        chip->setProperty("tabID", id);
        m_builtChips.emplace_back(id, chip);
        chip->installEventFilter(this);
        chip->setContextMenuPolicy(Qt::CustomContextMenu);
        chip->setObjectName(chipName(id));
        chip->setAutoRaise(true);
        chip->setCheckable(true);
        chip->setChecked(selected == id);
        // The dot before the chip says the text is unsaved; the title stays as the tab is named.
        chip->setText(tab->title());
        if (tab->isPinned()) {
            // The bundled pin in the chip's text colour: an emoji pin draws as a box with the
            // fonts a Linux desktop has by default.
            chip->setProperty("pinned", true);
            chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            const int side = chip->fontMetrics().height() - 2;
            chip->setIconSize(QSize(side, side));
            chip->setIcon(ExplorerIcons::tinted(u"pin"_s, chip->palette().color(QPalette::ButtonText), side,
                                                chip->devicePixelRatioF()));
        }
        chip->setToolTip(tab->fileURL().value_or(tab->title()));
        chip->setAccessibleDescription(EditorContextMenus::icon(*tab));
        connect(chip, &QWidget::customContextMenuRequested, this, [this, id, chip](const QPoint& at) {
            if (QMenu* menu = openContextMenu(id)) menu->popup(chip->mapToGlobal(at));
        });
        if (m_hub.renaming().editingID() == id) {
            const bool keep = draftOf == id;
            QWidget* field = makeRenameField(*tab, keep ? draft : tab->title(), keep && hadFocus);
            field->setProperty("tabID", id);
            chip->hide();
            m_chips->addWidget(field);
        }
        connect(chip, &QToolButton::clicked, this, [this, id] {
            m_hub.editorPanes().select(id, m_group);
            markSelected(); // a click on the selected chip unchecks it; the model's selection holds
        });
        m_chips->addWidget(chip);
        if (tab->isPinned()) {
            auto* pin = markLabel(name + u"-pin"_s, QString(), u"Pinned"_s, m_chipArea);
            pin->hide(); // the chip's title carries the pin; the mark names it for tools and tests
            m_chips->addWidget(pin);
        }
        if (tab->diskChanged())
            m_chips->addWidget(markLabel(name + u"-disk"_s, u"\u26A0"_s, u"Changed on disk"_s, m_chipArea));
        const bool busy = tab->runModel() && tab->runModel()->isRunning();
        if (busy) {
            auto* spinner = new QProgressBar(m_chipArea);
            spinner->setObjectName(name + u"-spinner"_s);
            spinner->setRange(0, 0);
            spinner->setTextVisible(false);
            spinner->setFixedSize(24, 6);
            m_chips->addWidget(spinner);
        }
        connect(
            tab, &EditorTabModel::runModelChanged, chip, [this] { rebuild(); }, Qt::QueuedConnection);
        if (QueryRunModel* run = tab->runModel())
            connect(
                run, &QueryRunModel::isRunningChanged, chip, [this] { rebuild(); }, Qt::QueuedConnection);
        connect(
            tab, &EditorTabModel::connectionIDChanged, chip, [this] { rebuild(); }, Qt::QueuedConnection);
        // The chip's marks follow the tab; the chip is the connections' context, so they go with it.
        for (auto signal : {&EditorTabModel::titleChanged, &EditorTabModel::isPinnedChanged,
                            &EditorTabModel::fileURLChanged, &EditorTabModel::savedTextChanged,
                            &EditorTabModel::diskChangedChanged})
            connect(
                tab, signal, chip, [this] { rebuild(); }, Qt::QueuedConnection);
        if (tab->fileURL())
            connect(
                tab, &EditorTabModel::textChanged, chip, [this] { rebuild(); }, Qt::QueuedConnection);
        if (!tab->isPinned()) {
            auto* close = new QToolButton(m_chipArea);
            close->setObjectName(chipName(id) + u"-close"_s);
            close->setAutoRaise(true);
            close->setText(u"✕"_s);
            close->setToolTip(u"Close"_s);
            QPointer<EditorTabModel> weakTab(tab);
            connect(close, &QToolButton::clicked, this, [this, weakTab] {
                if (weakTab) EditorGroupActions::close(m_hub, *weakTab, m_group);
            });
            m_chips->addWidget(close);
        }
    }
    m_chips->addStretch(1);
    // Shown and placed now rather than on the next turn, so the selected chip can be scrolled to.
    for (int i = 0; i < m_chips->count(); ++i)
        if (QWidget* w = m_chips->itemAt(i)->widget();
            w && !(w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            w->show();
    revealSelected();
}

} // namespace orvek
