/*
 * Keeps one live validator per tab id and finds it a checking session whenever it asks. The
 * session depends on the tab's language, dialect and connection at that moment and comes from a
 * pool keyed by connection. Diagnostics come back by signal to the controller given to attach(),
 * while parseNow() awaits its result and passes it to the tab's run model. Without an earlier
 * attach() for the tab, text changes, parses and cancels do nothing.
 */
#include "StudioUI/Hubs/EditorValidation.h"

#include "AppLogic/Dialect/TabDialect.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/TabConnections.h"
#include "OrvekUI/Editor/SQLEditorController.h"

#include <QPointer>

namespace orvek {

namespace {

// Closed on its own, without the caller waiting.
QCoro::Task<> closeStale(std::shared_ptr<ValidationSession> session) {
    // The session is a by-value parameter, so the coroutine's frame keeps it alive until the close
    // has finished, after the caller has let go of it.
    co_await session->close();
}

} // namespace

EditorValidation::EditorValidation(TabConnections& connections, std::shared_ptr<TimeSource> time)
    : m_connections(connections)
    , m_time(std::move(time)) {}

EditorValidation::~EditorValidation() = default;

// Null means there is nothing to check on: the tab is gone, isn't SQL, has the T-SQL checks off,
// or has no validation key or opener.
std::shared_ptr<ParseChecking> EditorValidation::session(const QPointer<EditorTabModel>& tab) {
    if (!tab) return nullptr;
    if (tab->language() != EditorLanguage::sql || !tab->dialect().tsqlChecksOn()) return nullptr;
    const TabConnections& model = m_connections;
    const std::optional<ValidationSessionKey> key = model.validationKey(*tab);
    if (!key) return nullptr;
    std::optional<TabConnector> opener = model.validationOpener(*tab);
    if (!opener) return nullptr;
    auto lookup = m_sessions.session(*key, [&opener, this] {
        auto made = std::make_shared<ValidationSession>(std::move(*opener), m_time);
        made->setTimeLimit(checkTimeLimit);
        return made;
    });
    for (auto& stale : lookup.stale)
        closeStale(std::move(stale));
    return lookup.session;
}

void EditorValidation::attach(SQLEditorController& controller, EditorTabModel& tab) {
    QPointer<EditorTabModel> weakTab(&tab);
    // The validator is this one's own, so it never asks once this is gone.
    auto validator = std::make_unique<LiveValidator>(
        debounce, [this, weakTab]() -> std::shared_ptr<ParseChecking> { return session(weakTab); });
    QPointer<SQLEditorController> weakController(&controller);
    QObject::connect(validator.get(), &LiveValidator::diagnosticsChecked, validator.get(),
                     [weakController](const std::vector<SQLDiagnostic>& diagnostics, const QString& text) {
                         // An answer for older text is dropped, as its positions may no longer
                         // fit: a check of "SELECT 1" says nothing once the editor holds "SELECT
                         // 12".
                         if (!weakController || weakController->text() != text) return;
                         weakController->setDiagnostics(diagnostics, SQLDiagnostic::Source::server);
                     });
    // Taken before the move: the unique_ptr changes hands but the validator stays at its address.
    // Attaching again for the same tab destroys the previous validator.
    LiveValidator& fed = *validator;
    m_validators[tab.id()] = std::move(validator);
    fed.textChanged(tab.text());
}

void EditorValidation::textChanged(const QUuid& id, const QString& text) {
    if (LiveValidator* v = validator(id)) v->textChanged(text);
}

QCoro::Task<> EditorValidation::parseNow(EditorTabModel& tab, SQLEditorController& controller) {
    LiveValidator* v = validator(tab.id());
    if (!v) co_return;
    m_connections.release(tab); // the user asked for the check
    QPointer<EditorTabModel> weakTab(&tab);
    const QString text = controller.text();
    const std::optional<ParseCheckResult> result = co_await v->checkNow(text);
    // The tab may have been closed during the check, so it is reached only through the weak
    // pointer from here on. An empty result is passed on as it is.
    if (!weakTab) co_return;
    if (QueryRunModel* run = weakTab->runModel()) run->showParseResult(result);
}

void EditorValidation::connectionChanged(EditorTabModel& tab) {
    LiveValidator* v = validator(tab.id());
    if (!v) return;
    // The running check belongs to the former connection or dialect, so it is cancelled before the
    // same text is queued again.
    v->cancel();
    v->textChanged(tab.text());
}

void EditorValidation::connectionEdited(const QUuid& connectionID) {
    for (EditorTabModel* tab : m_connections.tabs())
        if (tab->connectionID() == connectionID) connectionChanged(*tab);
}

void EditorValidation::cancelCheck(const QUuid& id) {
    if (LiveValidator* v = validator(id)) v->cancel();
}

void EditorValidation::remove(const QUuid& id) {
    const auto found = m_validators.find(id);
    if (found == m_validators.end()) return;
    found->second->cancel();
    m_validators.erase(found);
}

LiveValidator* EditorValidation::validator(const QUuid& id) const {
    const auto found = m_validators.find(id);
    return found == m_validators.end() ? nullptr : found->second.get();
}

} // namespace orvek
