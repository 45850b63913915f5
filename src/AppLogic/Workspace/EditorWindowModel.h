#pragma once
// The editor window's tabs: their order and selection, adopting and closing them (with the
// questions a close settles first), the recently closed query tabs, and plan tabs. Main thread only.

#include "AppLogic/PlanFiles/PlanFiles.h"
#include "AppLogic/Query/TransactionGuard.h"
#include "AppLogic/Results/PendingEditsGuard.h"
#include "AppLogic/Workspace/EditorTabModel.h"

#include <QObject>
#include <QString>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <deque>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvek {

// The window's prompts for closing tabs.
struct TabClosePrompts {
    TabClosing::TabStep settle; // the tab's open transaction; true lets it go
    TabClosing::AskClose ask;   // the unsaved-text question
    TabClosing::TabStep save;   // saves the text; true when saved
    std::function<void(EditorTabModel&)> didClose;
    PendingEditsGuard::Ask settleEdits; // apply, discard or cancel pending grid edits
};

// What reopening a closed query tab needs.
struct ClosedTab {
    QString title;
    QString text;
    std::optional<QUuid> connectionID;
    std::optional<QString> database;
    std::optional<QString> fileURL;
};

class EditorWindowModel : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t closedTabsKept = 20;

    explicit EditorWindowModel(QObject* parent = nullptr);
    ~EditorWindowModel() override;

    // In tab order.
    std::vector<EditorTabModel*> tabs() const;
    EditorTabModel* tab(const QUuid& id) const;

    std::optional<QUuid> selectedTabID() const { return m_selectedTabID; }
    void setSelectedTabID(std::optional<QUuid> id);

    // The recently closed query tabs, newest first.
    const std::deque<ClosedTab>& closedTabs() const { return m_closedTabs; }

    // The saved session is restored on the first call only. Saved sessions are not written yet, so
    // there is nothing to read; the call only marks the session as restored.
    void restoreSession();
    bool sessionRestored() const { return m_sessionRestored; }

    // Appends the tab (after restoring the session) and selects it.
    EditorTabModel* adopt(std::unique_ptr<EditorTabModel> tab);

    // Closes the tab at once, without asking: remembers a query tab for reopening, cancels its run
    // and removes it. The tab object is deleted once control returns to the event loop.
    void close(const QUuid& id);

    // Tabs whose session may hold an open transaction, in tab order.
    std::vector<EditorTabModel*> tabsWithOpenTransactions() const;

    // Settles the tab's transaction, pending edits and unsaved text, then closes it.
    QCoro::Task<bool> closeTab(EditorTabModel& tab, TabClosePrompts prompts);
    // The same for each tab in order; stops at the first that stays open.
    QCoro::Task<bool> closeTabs(std::vector<EditorTabModel*> tabs, TabClosePrompts prompts);

    // Selects the tab already showing this plan file (also through links or "..") or opens one.
    std::expected<EditorTabModel*, PlanFileError> openPlan(const QString& path);
    // A new plan tab for an already parsed plan.
    EditorTabModel* openPlan(PlanDocument document, const QString& title, std::optional<QString> path);

Q_SIGNALS:
    void tabsChanged();
    void selectedTabIDChanged();

private:
    EditorTabModel* findPlanTab(const QString& normalizedPath) const;

    std::vector<std::unique_ptr<EditorTabModel>> m_tabs;
    std::optional<QUuid> m_selectedTabID;
    std::deque<ClosedTab> m_closedTabs;
    bool m_sessionRestored = false;
};

} // namespace orvek
