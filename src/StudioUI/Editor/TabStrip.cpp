#include "StudioUI/Editor/TabStrip.h"

#include "AppLogic/Workspace/EditorWindowModel.h"
#include "StudioUI/Editor/EditorContextMenus.h"
#include "StudioUI/Editor/EditorGroupActions.h"
#include "StudioUI/Editor/EditorHub.h"

#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QToolButton>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QString chipName(const QUuid& id) {
    return u"chip-"_s + id.toString(QUuid::WithoutBraces);
}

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
    row->addWidget(scroll, 1);

    m_allTabs = new QToolButton(this);
    m_allTabs->setAutoRaise(true);
    m_allTabs->setArrowType(Qt::DownArrow);
    m_allTabs->setToolTip(u"All tabs"_s);
    m_allTabs->setPopupMode(QToolButton::InstantPopup);
    auto* all = new QMenu(m_allTabs);
    connect(all, &QMenu::aboutToShow, this, [this, all] {
        all->clear();
        const auto selected = m_hub.model().selectedTabIDInGroup(m_group);
        for (EditorTabModel* tab : m_hub.model().tabsInGroup(m_group)) {
            QAction* item = all->addAction(tab->title() + (tab->isDirty() ? u" •"_s : QString()));
            item->setCheckable(true);
            item->setChecked(selected == tab->id());
            const QUuid id = tab->id();
            connect(item, &QAction::triggered, this, [this, id] { m_hub.model().select(id, m_group); });
        }
    });
    m_allTabs->setMenu(all);
    row->addWidget(m_allTabs);

    m_newTab = new QToolButton(this);
    m_newTab->setAutoRaise(true);
    m_newTab->setText(u"+"_s);
    m_newTab->setToolTip(u"New query tab (Ctrl+T)"_s);
    connect(m_newTab, &QToolButton::clicked, this, [this] {
        EditorWindowModel& model = m_hub.model();
        const EditorTabModel* selected = model.selectedTab();
        std::optional<QUuid> connection = selected ? selected->connectionID() : std::nullopt;
        if (!connection) {
            const auto saved = model.connections();
            if (!saved.empty()) connection = saved.front().id;
        }
        model.newTab(connection, selected ? selected->database() : std::nullopt, QString());
    });
    row->addWidget(m_newTab);

    EditorWindowModel& model = hub.model();
    for (auto signal : {&EditorWindowModel::tabsChanged, &EditorWindowModel::groupsChanged,
                        &EditorWindowModel::selectedTabIDChanged})
        connect(&model, signal, this, [this] { rebuild(); });
    rebuild();
}

QToolButton* TabStrip::chip(const QUuid& id) const {
    return m_chipArea->findChild<QToolButton*>(chipName(id));
}

QToolButton* TabStrip::closeButton(const QUuid& id) const {
    return m_chipArea->findChild<QToolButton*>(chipName(id) + u"-close"_s);
}

void TabStrip::rebuild() {
    while (QLayoutItem* item = m_chips->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    EditorWindowModel& model = m_hub.model();
    const auto selected = model.selectedTabIDInGroup(m_group);
    for (EditorTabModel* tab : model.tabsInGroup(m_group)) {
        const QUuid id = tab->id();
        auto* chip = new QToolButton(m_chipArea);
        chip->setObjectName(chipName(id));
        chip->setAutoRaise(true);
        chip->setCheckable(true);
        chip->setChecked(selected == id);
        chip->setText((tab->isPinned() ? u"📌 "_s : QString()) + tab->title() +
                      (tab->isDirty() ? u" •"_s : QString()));
        chip->setToolTip(tab->fileURL().value_or(tab->title()));
        chip->setAccessibleDescription(EditorContextMenus::icon(*tab));
        connect(chip, &QToolButton::clicked, this, [this, id] { m_hub.model().select(id, m_group); });
        m_chips->addWidget(chip);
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
}

} // namespace orvek
