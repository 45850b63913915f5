// Tabs and their saved connections: the run model a connection gives a tab, the connectors that
// open its sessions with the password read at connect time, and the live validation's opener.

#include "AppLogic/Connections/PasswordRevisions.h"
#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Environment/SavedPassword.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/AppSettings.h"
#include "AppLogic/Validation/ValidationSessionKey.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/HistoryStore.h"
#include "Persistence/UserDefaults.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace orvek {

namespace {

// Takes its arguments by value because the coroutine can still be waiting when the caller's own
// are gone.
QCoro::Task<ConnectResult> open(ConnectionConfig config, QUuid connectionID, AppEnvironment env,
                                QString refusal) {
    // `refusal` is copied here, not moved, because it is needed again below.
    auto connecting = SavedPassword::connect(std::move(env), connectionID, std::move(config), refusal);
    ConnectResult opened = co_await std::move(connecting);
    // A connect can succeed and still bring no session. That is turned into an error carrying the
    // refusal text, so callers need not test for an empty success.
    if (opened && !*opened) co_return std::unexpected(SQLError::driver(refusal));
    co_return opened;
}

// Nothing connects until the returned function is called. It can be called repeatedly, since the
// captures are passed on as copies and not moved out.
TabConnector opener(ConnectionConfig config, QUuid connectionID, AppEnvironment env, QString refusal) {
    // The coroutine copies its arguments: a connect may outlive this function object.
    return [config = std::move(config), connectionID, env = std::move(env), refusal = std::move(refusal)] {
        return open(config, connectionID, env, refusal);
    };
}

// No window, or a window without a confirm hook, counts as a no, so nothing goes ahead unasked.
QCoro::Task<bool> askConfirm(QPointer<EditorWindowModel> window, QString message) {
    if (!window || !window->confirm()) co_return false;
    // Copied into the coroutine so that the hook outlives the wait even if the window goes away
    // meanwhile.
    const auto confirm = window->confirm();
    co_return co_await confirm(std::move(message));
}

QCoro::Task<bool> askDestructive(QPointer<EditorWindowModel> window, DestructiveConfirmation confirmation) {
    if (!window) co_return false;
    // The hook made for destructive statements comes first. Without it the same question is put
    // through the plain confirm, and without that too the answer is no.
    if (const auto hook = window->confirmDestructive()) co_return co_await hook(std::move(confirmation));
    co_return co_await askConfirm(window, confirmation.question());
}

} // namespace

// Goes to the store on each call. A missing store and a failed load both come back as an empty
// list, so callers can't tell them from having no connections.
std::vector<SavedConnection> EditorWindowModel::connections() const {
    if (!m_env->connectionStore) return {};
    auto loaded = m_env->connectionStore->load();
    if (!loaded) return {};
    return std::move(*loaded);
}

std::optional<QString> EditorWindowModel::takeConnectionsNotice() const {
    if (!m_env->connectionStore) return std::nullopt;
    (void)m_env->connectionStore->load(); // whoever reads first at launch, the file has been looked at
    const auto notice = m_env->connectionStore->takeSetAsideNotice();
    if (!notice) return std::nullopt;
    return notice->text;
}

// Returned by value, because the list it is found in lasts only for this call.
std::optional<SavedConnection> EditorWindowModel::savedConnection(const QUuid& id) const {
    for (SavedConnection& saved : connections())
        if (saved.id == id) return std::move(saved);
    return std::nullopt;
}

// Empty both for a tab without a connection and for one whose connection is no longer saved.
std::optional<SavedConnection> EditorWindowModel::connection(const EditorTabModel& tab) const {
    if (!tab.connectionID()) return std::nullopt;
    return savedConnection(*tab.connectionID());
}

// The settings are fixed when the connector is made, so later edits to the saved connection need a
// new connector.
TabConnector EditorWindowModel::connector(const SavedConnection& saved) const {
    return opener(saved.config(QString(), m_env->installID, true), saved.id, *m_env,
                  QStringLiteral("This connection can't run queries."));
}

std::optional<TabConnector> EditorWindowModel::validationOpener(const EditorTabModel& tab) const {
    // A held tab gets no opener, so validation can't reach its server before the user acts on the
    // tab.
    if (tab.isHeld()) return std::nullopt;
    const auto saved = connection(tab);
    if (!saved) return std::nullopt;
    ConnectionConfig config = saved->config(QString(), m_env->installID, false);
    // Set on this copy alone, so the tab's own runs keep their time limit.
    config.queryTimeout = validationTimeoutSeconds;
    return opener(std::move(config), saved->id, *m_env, QStringLiteral("This connection can't check SQL."));
}

std::optional<ValidationSessionKey> EditorWindowModel::validationKey(const EditorTabModel& tab) const {
    if (tab.isHeld()) return std::nullopt; // a link's text is checked once the user acts on it
    const auto saved = connection(tab);
    if (!saved) return std::nullopt;
    // The password revision is part of the key, so a new revision gives a different key even when
    // the saved connection itself is unchanged.
    return ValidationSessionKey(*saved, qint64(PasswordRevisions::current(saved->id)));
}

std::unique_ptr<QueryRunModel> EditorWindowModel::makeRunModel(const SavedConnection& saved,
                                                               const std::optional<QString>& database,
                                                               EditorTabModel& tab) {
    // The callbacks below can fire after the window or the tab is gone, so both are held through
    // guarded pointers.
    QPointer<EditorWindowModel> self(this);
    QPointer<EditorTabModel> guardedTab(&tab);
    // Has to come before m_defaults is copied on the next line, or the settings pointer captured
    // below could be empty.
    defaults(); // made on first use
    const std::shared_ptr<UserDefaults> settings = m_defaults;
    // The row cap is read once, here, while the two guard settings are read each time they are
    // asked for. A changed guard therefore reaches an existing model, and a changed row cap is not
    // passed on from here. The history is a bare pointer, so the model must not use it after
    // m_history is gone.
    auto model = std::make_unique<QueryRunModel>(QueryRunServices{
        .connect = connector(saved),
        .connectionName = saved.name,
        .database = database,
        .isProduction = saved.colorTag == ConnectionColorTag::production,
        .environment = saved.colorTag,
        .rowCap = int(AppSettings::editorRowCap(*settings)),
        .history = m_history.get(),
        .confirm = [self](QString message) { return askConfirm(self, std::move(message)); },
        .confirmDestructive =
            [self](DestructiveConfirmation c) { return askDestructive(self, std::move(c)); },
        .dmlGuard = [settings] { return AppSettings::dmlGuard(*settings); },
        .guardLevels = [settings] { return AppSettings::destructiveGuard(*settings); },
        .actualPlan = m_actualPlan,
        .statistics = m_statistics,
        .time = m_env->timeSource(),
    });
    // Keeps the text as it was before the run.
    connect(model.get(), &QueryRunModel::willRun, this, [self, guardedTab] {
        if (!self || !guardedTab) return;
        self->recordLocalHistory(*guardedTab, guardedTab->text(), LocalHistoryReason::beforeRun);
        if (guardedTab->isHeld()) { // running is the user's act: the tab reaches its server from now on
            self->release(*guardedTab);
            // Put off until control is back in the event loop, so the schema load does not start
            // inside the willRun signal. Both pointers are tested again, since either may be gone
            // by then.
            QTimer::singleShot(0, self, [self, guardedTab] {
                if (self && guardedTab) self->loadSchema(*guardedTab, false);
            });
        }
    });
    connect(model.get(), &QueryRunModel::sessionMovedTo, this, [self, guardedTab](QString name) {
        if (!self || !guardedTab) return;
        const auto& current = guardedTab->database();
        // A name that differs only in case is no move: a tab on "Sales" told "sales" keeps its
        // name and its schema. A tab with no database yet goes on and takes the name.
        if (current && current->compare(name, Qt::CaseInsensitive) == 0) return;
        guardedTab->setDatabase(name);
        // The old schema describes the database just left, so it is dropped at once and not shown
        // until the new one arrives.
        guardedTab->setSchema(std::nullopt, std::nullopt);
        QTimer::singleShot(0, self, [self, guardedTab] {
            if (self && guardedTab) self->loadSchema(*guardedTab, false);
        });
    });
    return model;
}

// Attaches directly, without the settling step that setConnection waits for. An id that is no
// longer saved leaves the tab without a connection or run model but still with the given database.
void EditorWindowModel::attachConnection(std::optional<QUuid> connectionID, std::optional<QString> database,
                                         EditorTabModel& tab) {
    const auto saved = connectionID ? savedConnection(*connectionID) : std::nullopt;
    if (!saved) {
        tab.attach(std::nullopt, std::move(database), nullptr);
        return;
    }
    // A database given by the caller wins over the saved one.
    const std::optional<QString> chosen = database ? database : saved->database;
    tab.attach(saved->id, chosen, makeRunModel(*saved, chosen, tab));
}

// The tab is held by reference across the wait, so it must outlive the task. The answer is that of
// attachSettling; the tab has been released from its hold whatever that answer is.
QCoro::Task<bool> EditorWindowModel::setConnection(std::optional<QUuid> connectionID,
                                                   std::optional<QString> database, EditorTabModel& tab) {
    release(tab); // choosing a connection is the user's act
    const auto saved = connectionID ? savedConnection(*connectionID) : std::nullopt;
    if (!saved)
        co_return co_await tab.attachSettling(std::nullopt, std::move(database), nullptr,
                                              m_settleTransaction);
    const std::optional<QString> chosen = database ? database : saved->database;
    // Bound to the tab before the old connection is settled, then handed over to attachSettling
    // along with its ownership.
    auto model = makeRunModel(*saved, chosen, tab);
    co_return co_await tab.attachSettling(saved->id, chosen, std::move(model), m_settleTransaction);
}

void EditorWindowModel::setDatabase(std::optional<QString> database, EditorTabModel& tab) {
    release(tab); // so is choosing a database
    tab.setDatabase(database);
    // The run model keeps a database of its own, so it has to be told as well.
    if (QueryRunModel* run = tab.runModel()) run->setDatabase(database);
    // Clears the schema of the previous database; loading the new one is not started here.
    tab.setSchema(std::nullopt, std::nullopt);
}

// Differs from connector in carrying its own limit of 30 seconds, set on a copy of the settings so
// that the tab's runs are not affected.
TabConnector EditorWindowModel::catalogConnector(const SavedConnection& saved) const {
    ConnectionConfig config = saved.config(QString(), m_env->installID, false);
    config.queryTimeout = 30;
    return opener(std::move(config), saved.id, *m_env,
                  QStringLiteral("This connection can't read the catalog."));
}

} // namespace orvek
