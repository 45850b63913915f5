#include "AppLogic/Workspace/EditorWindowModel.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace orvek {

namespace {
// Plan files are compared by their real path: links resolved, "." and ".." steps gone.
QString normalizedPath(const QString& path) {
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}
} // namespace

EditorWindowModel::EditorWindowModel(QObject* parent)
    : QObject(parent) {}

EditorWindowModel::~EditorWindowModel() = default;

std::vector<EditorTabModel*> EditorWindowModel::tabs() const {
    std::vector<EditorTabModel*> out;
    out.reserve(m_tabs.size());
    for (const auto& tab : m_tabs)
        out.push_back(tab.get());
    return out;
}

EditorTabModel* EditorWindowModel::tab(const QUuid& id) const {
    for (const auto& tab : m_tabs)
        if (tab->id() == id) return tab.get();
    return nullptr;
}

void EditorWindowModel::setSelectedTabID(std::optional<QUuid> id) {
    if (id == m_selectedTabID) return;
    m_selectedTabID = id;
    Q_EMIT selectedTabIDChanged();
}

void EditorWindowModel::restoreSession() {
    m_sessionRestored = true;
}

EditorTabModel* EditorWindowModel::adopt(std::unique_ptr<EditorTabModel> tab) {
    if (!tab) return nullptr;
    if (!m_sessionRestored) restoreSession();
    EditorTabModel* raw = tab.get();
    m_tabs.push_back(std::move(tab));
    Q_EMIT tabsChanged();
    setSelectedTabID(raw->id());
    return raw;
}

void EditorWindowModel::close(const QUuid& id) {
    const auto it = std::find_if(m_tabs.begin(), m_tabs.end(), [&](const auto& t) { return t->id() == id; });
    if (it == m_tabs.end()) return;
    const std::size_t index = std::size_t(it - m_tabs.begin());
    std::unique_ptr<EditorTabModel> closing = std::move(*it);
    m_tabs.erase(it);
    if (closing->kind() == EditorTabKind::Query) {
        m_closedTabs.push_front(
            {closing->title, closing->text, closing->connectionID, closing->database, closing->fileURL});
        if (m_closedTabs.size() > closedTabsKept) m_closedTabs.pop_back();
    }
    if (QueryRunModel* run = closing->runModel()) run->cancel();
    // A close runs inside the tab's own close steps, which may still hold it.
    closing.release()->deleteLater();
    Q_EMIT tabsChanged();
    if (m_selectedTabID == id) {
        if (m_tabs.empty())
            setSelectedTabID(std::nullopt);
        else
            setSelectedTabID(m_tabs[std::min(index, m_tabs.size() - 1)]->id());
    }
}

std::vector<EditorTabModel*> EditorWindowModel::tabsWithOpenTransactions() const {
    std::vector<EditorTabModel*> out;
    for (const auto& tab : m_tabs)
        if (tab->hasOpenTransaction()) out.push_back(tab.get());
    return out;
}

QCoro::Task<bool> EditorWindowModel::closeTab(EditorTabModel& tab, TabClosePrompts prompts) {
    std::vector<EditorTabModel*> one(1, &tab);
    co_return co_await closeTabs(std::move(one), std::move(prompts));
}

QCoro::Task<bool> EditorWindowModel::closeTabs(std::vector<EditorTabModel*> tabs, TabClosePrompts prompts) {
    QPointer<EditorWindowModel> self(this);
    auto settleEdits = [ask = prompts.settleEdits](EditorTabModel& t) {
        return PendingEditsGuard::settle(t, ask);
    };
    auto confirm = [self, prompts](EditorTabModel& t) {
        auto closeNow = [self, didClose = prompts.didClose](EditorTabModel& closed) {
            if (self) self->close(closed.id());
            if (didClose) didClose(closed);
        };
        return TabClosing::confirm(t, TabClosing::question(t), prompts.ask, prompts.save, closeNow);
    };
    co_return co_await TabClosing::closeEach(std::move(tabs), prompts.settle, settleEdits, confirm);
}

EditorTabModel* EditorWindowModel::findPlanTab(const QString& path) const {
    for (const auto& tab : m_tabs)
        if (tab->planURL && normalizedPath(*tab->planURL) == path) return tab.get();
    return nullptr;
}

std::expected<EditorTabModel*, PlanFileError> EditorWindowModel::openPlan(const QString& path) {
    restoreSession();
    const QString normalized = normalizedPath(path);
    if (EditorTabModel* open = findPlanTab(normalized)) {
        setSelectedTabID(open->id());
        return open;
    }
    auto document = PlanFiles::read(normalized);
    if (!document) return std::unexpected(document.error());
    return openPlan(std::move(*document), QFileInfo(path).fileName(), normalized);
}

EditorTabModel* EditorWindowModel::openPlan(PlanDocument document, const QString& title,
                                            std::optional<QString> path) {
    auto tab = std::make_unique<EditorTabModel>(EditorTabKind::Plan);
    tab->title = title;
    tab->planDocument = std::move(document);
    tab->planURL = std::move(path);
    return adopt(std::move(tab));
}

} // namespace orvek
