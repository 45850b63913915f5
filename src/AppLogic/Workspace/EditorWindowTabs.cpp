// Reopening closed tabs, pinning, the tabs of a bulk close, duplicating and renaming tabs.

#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/FileTabError.h"
#include "AppLogic/Workspace/TabNaming.h"

#include <QPointer>

#include <algorithm>

namespace orvek {

// The entry is copied and taken off m_closedTabs before the first wait, so a second call made
// while the file is still opening gets the next entry and not this one again.
QCoro::Task<EditorTabModel*> EditorWindowModel::reopenClosedTab() {
    if (m_closedTabs.empty()) co_return nullptr;
    const ClosedTab entry = m_closedTabs.back();
    m_closedTabs.pop_back();
    Q_EMIT closedTabsChanged();
    // The window can be destroyed while openFile is awaited, leaving `this` dangling. The QPointer
    // is null then, so it is checked before anything of the window is used.
    QPointer<EditorWindowModel> self(this);
    if (entry.fileURL) {
        auto opening = openFile(*entry.fileURL);
        auto opened = co_await opening;
        if (!self) co_return nullptr;
        if (opened) co_return opened->tab;
        // The file is gone or unreadable: its text comes back without it.
    }
    EditorTabModel* tab = self->newTab(entry.connectionID, entry.database, entry.text);
    tab->setTitle(entry.title);
    tab->setLanguage(entry.language);
    if (entry.baselineText) tab->setQueryBaseline(*entry.baselineText);
    co_return tab;
}

// Puts the tab on the border between pinned and unpinned tabs. It leaves the order first, so the
// count covers the others alone and is the right index both ways. With A and B pinned in A B C D,
// pinning D counts 2 and gives A B D C; unpinning A counts 1 and gives B A C D.
void EditorWindowModel::setPinned(bool pinned, EditorTabModel& tab) {
    if (tab.isPinned() == pinned) return;
    std::vector<QUuid> order = tabIDs();
    const auto it = std::find(order.begin(), order.end(), tab.id());
    if (it == order.end()) return;
    order.erase(it);
    tab.setPinned(pinned);
    const auto pinnedCount = std::count_if(order.begin(), order.end(), [this](const QUuid& id) {
        const EditorTabModel* other = this->tab(id);
        return other && other->isPinned();
    });
    order.insert(order.begin() + pinnedCount, tab.id());
    setTabOrder(order);
}

// An `around` that matches no tab gives an empty result, even for `all`. Pinned tabs are left out
// of every scope: in A B C D with A pinned and `around` C, left gives B and others gives B and D.
// The pointers are borrowed from m_tabs.
std::vector<EditorTabModel*> EditorWindowModel::tabsToClose(TabCloseScope scope, const QUuid& around) const {
    const auto found =
        std::find_if(m_tabs.begin(), m_tabs.end(), [&](const auto& t) { return t->id() == around; });
    if (found == m_tabs.end()) return {};
    const auto index = found - m_tabs.begin();
    std::vector<EditorTabModel*> out;
    for (qsizetype i = 0; i < qsizetype(m_tabs.size()); ++i) {
        bool taken = false;
        switch (scope) {
        case TabCloseScope::others:
            taken = i != index;
            break;
        case TabCloseScope::all:
            taken = true;
            break;
        case TabCloseScope::left:
            taken = i < index;
            break;
        case TabCloseScope::right:
            taken = i > index;
            break;
        }
        if (taken && !m_tabs[i]->isPinned()) out.push_back(m_tabs[i].get());
    }
    return out;
}

EditorTabModel* EditorWindowModel::duplicate(const EditorTabModel& source) {
    // Read before newTab changes the tabs, so nothing after that call needs `source`.
    const QUuid sourceID = source.id();
    const EditorLanguage language = source.language();
    EditorTabModel* copy = newTab(source.connectionID(), source.database(), source.text());
    copy->setLanguage(language);
    std::vector<QUuid> order = tabIDs();
    const auto at = std::find(order.begin(), order.end(), sourceID);
    if (at == order.end()) return copy;
    order.erase(std::find(order.begin(), order.end(), copy->id()));
    // Looked up again because the erase above invalidates `at`.
    order.insert(std::find(order.begin(), order.end(), sourceID) + 1, copy->id());
    setTabOrder(order);
    return copy;
}

QCoro::Task<std::expected<bool, FileTabError>> EditorWindowModel::renameTab(EditorTabModel& tab,
                                                                            QString name) {
    const auto clean = TabNaming::cleaned(name);
    // False means that cleaning left no name and the tab is unchanged; it is not an error.
    if (!clean) co_return false;
    if (tab.fileURL()) {
        auto renaming = renameFile(tab, TabNaming::fileName(*clean, *tab.fileURL()));
        const auto renamed = co_await renaming;
        if (!renamed) co_return std::unexpected(renamed.error());
        co_return true;
    }
    tab.setTitle(*clean);
    co_return true;
}

} // namespace orvek
