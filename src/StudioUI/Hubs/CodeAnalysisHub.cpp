/*
 * Runs code analysis for the open editors, for a single script and for a folder, over one settings
 * store, one resolver of project files and one JavaScript rule session. useDirectory builds the
 * store and the resolver; attach registers a tab, and configure gives its editor a closure that
 * does the analysis. Edits of the settings go through change, which saves and then has reloadAll
 * configure every tab again. Reports come from two coroutines that work in the background and open
 * their result if the hub still exists. Trust questions are shared between threads through
 * CodeAnalysisTrustQuestions, under its lock.
 */
#include "StudioUI/Hubs/CodeAnalysisHub.h"

#include "AppLogic/AnalysisTarget/AnalysisTarget.h"
#include "AppLogic/CodeAnalysisSettings/LintConfigResolver.h"
#include "AppLogic/CodeAnalysisSettings/ProjectTrustStore.h"
#include "AppLogic/Dialect/TabDialect.h"
#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/FolderAnalysis/FolderAnalysis.h"
#include "AppLogic/ProblemsTab/ProblemReports.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/FileTabs.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Modal/Modal.h"
#include "Persistence/AppPaths.h"
#include "Persistence/UserDefaults.h"
#include "SQLKit/Analysis/CodeAnalyzer.h"
#include "SQLKit/Analysis/JavaScriptRuleSession.h"
#include "StudioUI/Hubs/FolderAnalysisProgress.h"
#include "StudioUI/Shell/DesktopServices.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <atomic>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

// The project folders asked about in this run, shared with the resolver's question, which
// background passes call.
struct CodeAnalysisTrustQuestions {
    // Guards both fields below: passes read hub and asked from their own threads while the main
    // thread changes them.
    std::mutex lock;
    QSet<QString> asked;
    QPointer<CodeAnalysisHub> hub; // set once on the main thread; only dereferenced there
};

namespace {

constexpr char legacyEnabledKey[] = "codeAnalysisEnabled";

// Without an application object there is no main thread to compare with, so the caller counts as
// being on it and nothing gets queued to a loop that doesn't exist.
bool onMainThread() {
    return !QCoreApplication::instance() ||
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

QString categoryWord(AnalysisCategory category) {
    switch (category) {
    case AnalysisCategory::design:
        return u"Design"_s;
    case AnalysisCategory::performance:
        return u"Performance"_s;
    case AnalysisCategory::naming:
        return u"Naming"_s;
    case AnalysisCategory::correctness:
        return u"Correctness"_s;
    case AnalysisCategory::security:
        return u"Security"_s;
    case AnalysisCategory::deprecated:
        return u"Deprecated"_s;
    case AnalysisCategory::style:
        return u"Style"_s;
    }
    // Reached only for a value outside the enumeration, since the switch covers each named
    // category.
    return {};
}

// All that a script's analysis needs, copied out of the tab and the editor up front, so that the
// coroutine never goes back to them and the tab may close meanwhile.
struct ScriptInputs {
    QString text;
    std::optional<SchemaSnapshot> schema;
    AnalysisConfig config;
    QString title;
    std::optional<QString> fileURL;
    QUuid tabID;
    std::vector<std::pair<ExternalLinterKind, QString>> linters;
    std::shared_ptr<JavaScriptRuleSession> js;
};

// The built-in analysis off the main thread, then the linters, then the report into its tab.
QCoro::Task<> analyzeScriptTask(QPointer<CodeAnalysisHub> hub, ScriptInputs in,
                                std::function<void(const AnalysisReport&)> open) {
    // The worker gets its own copies and a share of the JavaScript session, so it doesn't depend
    // on the coroutine's frame. It also turns the diagnostics into problems, which keeps that work
    // off the main thread.
    auto builtIn = QtConcurrent::run([text = in.text, schema = in.schema, config = in.config,
                                      fileURL = in.fileURL, title = in.title, js = in.js] {
        const auto diagnostics = CodeAnalyzer::analyze(text, schema, config, std::nullopt, *js);
        return FolderAnalysis::problems(diagnostics, text, fileURL, title);
    });
    std::vector<AnalysisProblem> problems = co_await std::move(builtIn);
    if (!in.linters.empty()) {
        // Starts only after the built-in pass has ended; its findings are appended, so built-in
        // problems come first in the report.
        const auto linted = co_await ExternalLinters::diagnostics(in.linters, in.text, in.fileURL, in.config);
        auto more = FolderAnalysis::problems(linted, in.text, in.fileURL, in.title);
        problems.insert(problems.end(), std::make_move_iterator(more.begin()),
                        std::make_move_iterator(more.end()));
    }
    // The hub may have gone during either wait; the result is then dropped.
    if (!hub) co_return;
    AnalysisReport report;
    report.title = in.title;
    report.problems = std::move(problems);
    report.scannedFiles = 1;
    report.sourceTabID = in.tabID;
    open(report);
}

// The coroutine owns the panel, because the run sends its progress to a plain pointer to it. The
// panel may therefore go only after the run has ended, which is what the wait on the future
// ensures.
QCoro::Task<> analyzeFolderTask(QPointer<CodeAnalysisHub> hub, std::unique_ptr<FolderAnalysisProgress> panel,
                                QFuture<AnalysisReport> run,
                                std::function<void(const AnalysisReport&)> open) {
    const AnalysisReport report = co_await std::move(run);
    // The panel goes before the report opens, and also when the hub is gone. Whatever the run
    // returned is opened, with no separate path for a cancelled run.
    panel->hide();
    panel.reset();
    if (hub) open(report);
}

} // namespace

CodeAnalysisHub::CodeAnalysisHub(Services services)
    : m_services(std::move(services))
    , m_jsSession(std::make_shared<JavaScriptRuleSession>())
    , m_questions(std::make_shared<CodeAnalysisTrustQuestions>()) {
    // Must be set before useDirectory, whose reloadAll gives passes a resolver that may ask
    // through this pointer.
    m_questions->hub = this;
    useDirectory(AppPaths::supportDirectory());
}

CodeAnalysisHub::~CodeAnalysisHub() {
    // A pass may be copying the pointer at this moment, so it is cleared under the same lock that
    // the copy takes.
    std::lock_guard guard(m_questions->lock);
    m_questions->hub = nullptr;
}

// Replaces the store, the trust store and the resolver together, as all three belong to one
// directory. Passes already running keep the old resolver through their own shared pointer. The
// folders already asked about are kept, so a change of directory doesn't repeat those questions.
void CodeAnalysisHub::useDirectory(const QString& directory) {
    m_store = std::make_unique<CodeAnalysisSettingsStore>(directory, m_services.time);
    m_trust = std::make_shared<ProjectTrustStore>(directory, m_services.time);
    // Weak, because the resolver can outlive the hub inside a running pass; the question is then
    // answered with no.
    std::weak_ptr<CodeAnalysisTrustQuestions> questions = m_questions;
    m_resolver = std::make_shared<LintConfigResolver>(m_services.desktop.homeFolder(), m_trust,
                                                      [questions](const QString& folder) {
                                                          const auto shared = questions.lock();
                                                          if (!shared) return false;
                                                          QPointer<CodeAnalysisHub> hub;
                                                          {
                                                              std::lock_guard guard(shared->lock);
                                                              // Only the pointer is copied under the lock. The
                                                              // lock must be free again before askTrust, which
                                                              // takes it itself and would otherwise block on this
                                                              // same thread.
                                                              hub = shared->hub;
                                                          }
                                                          if (onMainThread()) {
                                                              // Asked while an on-demand analysis builds its
                                                              // configuration: a yes also brings the folder's
                                                              // rules to the open editors, once the resolver
                                                              // has stored the trust.
                                                              const bool yes = hub && hub->askTrust(folder);
                                                              if (yes)
                                                                  QTimer::singleShot(0, hub, [hub] {
                                                                      if (hub) hub->reloadAll();
                                                                  });
                                                              return yes;
                                                          }
                                                          // A background pass never asks: the question goes
                                                          // to the main thread once per folder, and a yes
                                                          // analyses the editors again.
                                                          {
                                                              // Looking up and inserting under one lock makes this
                                                              // once per folder: of two passes that reach the same
                                                              // folder together, the second finds it listed and
                                                              // returns without queuing another question.
                                                              std::lock_guard guard(shared->lock);
                                                              if (shared->asked.contains(folder))
                                                                  return false;
                                                              shared->asked.insert(folder);
                                                          }
                                                          QMetaObject::invokeMethod(
                                                              QCoreApplication::instance(),
                                                              [hub, folder] {
                                                                  if (hub) hub->askTrustOnMainThread(folder);
                                                              },
                                                              Qt::QueuedConnection);
                                                          // The pass doesn't wait for the user: for now the
                                                          // answer is no, and a later yes starts fresh passes
                                                          // through reloadAll.
                                                          return false;
                                                      });
    // Comes before reloadAll, so that the settings loaded there already hold the switch carried
    // over.
    carryOverDefaultsSwitch();
    reloadAll();
}

void CodeAnalysisHub::carryOverDefaultsSwitch() {
    // Analysis was once switched off in the user defaults; the settings file now holds the switch.
    // A stored "off" moves there once, so nobody finds analysis back on; then the key goes.
    UserDefaults& defaults = m_services.defaults;
    const QString key = QString::fromLatin1(legacyEnabledKey);
    if (!defaults.contains(key)) return;
    // Only a stored "off" needs moving. Any other stored value just has its key removed, and the
    // same goes for an "off" that the settings file already has.
    if (defaults.boolean(key) == false) {
        CodeAnalysisSettings copy = m_store->load();
        if (copy.enabled) {
            copy.enabled = false;
            if (!m_store->save(copy)) return; // kept for the next start rather than lost
        }
    }
    defaults.remove(key);
}

bool CodeAnalysisHub::askTrust(const QString& folder) {
    {
        std::lock_guard guard(m_questions->lock);
        // The folder is listed before the question opens, so a second request for it while the
        // alert is up gets no instead of a second alert. After a refusal it stays listed, and the
        // user isn't asked again in this run.
        if (m_questions->asked.contains(folder)) return false;
        m_questions->asked.insert(folder);
    }
    ModalAlert alert;
    alert.style = ModalAlert::Style::warning;
    alert.text = u"Run the JavaScript rules of this project?"_s;
    alert.informativeText = u"The analysis file \".orveklint.json\" in "_s +
                            QDir::toNativeSeparators(folder) +
                            u" has JavaScript rules. They run as programs on this computer; trust the "
                            u"folder only if you know where its files came from."_s;
    alert.buttons = {u"Trust Folder"_s, u"Don't Run"_s};
    return Modal::run(alert, m_services.window()).isButton(0);
}

void CodeAnalysisHub::askTrustOnMainThread(const QString& folder) {
    {
        // Asked here on the main thread, so the direct question must not skip it as asked.
        std::lock_guard guard(m_questions->lock);
        // The pass that queued this call listed the folder, and askTrust would take that as
        // already asked and return false. askTrust lists it again itself.
        m_questions->asked.remove(folder);
    }
    // Trust may have been given between the queuing and this call, so it is checked before asking.
    if (m_trust->isTrusted(folder) || !askTrust(folder)) return;
    // Unlike the direct question, whose yes goes back to the resolver, this one has no caller
    // waiting for it, so the trust is stored here. If that fails, the editors aren't configured
    // again.
    if (auto saved = m_trust->trust(folder); !saved) {
        ModalAlert alert;
        alert.text = u"Couldn't trust the folder"_s;
        alert.informativeText = saved.error().description();
        Modal::run(alert, m_services.window());
        return;
    }
    reloadAll();
}

void CodeAnalysisHub::attach(SQLEditorController& controller, EditorTabModel& tab) {
    const QUuid id = tab.id();
    // A pass still running when the tab closes may hold the last reference; the target follows the
    // tab through main-thread objects, so it is always deleted there.
    std::shared_ptr<AnalysisTarget> target(new AnalysisTarget, [](AnalysisTarget* gone) {
        // Deletes at once on the main thread, or when no application is left to queue to;
        // otherwise the deletion is posted to the main thread.
        if (onMainThread() || !QCoreApplication::instance()) {
            delete gone;
            return;
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [gone] { delete gone; }, Qt::QueuedConnection);
    });
    // Attaching the same id again replaces the entry and starts its count at 0. It has to be in
    // the map before configure, which finds the tab by id.
    m_byTab[id] = Entry{&controller, &tab, target, false, 0};
    QPointer<CodeAnalysisHub> self(this);
    controller.setOnAnalysisCommand([self](const AnalysisRuleCommand& command) {
        if (self) self->perform(command);
    });
    configure(id);
    QPointer<SQLEditorController> weakController(&controller);
    target->follow(tab, m_services.fileTabs, [weakController] {
        if (weakController) weakController->recheckDiagnostics();
    });
}

void CodeAnalysisHub::configure(const QUuid& id) {
    const auto found = m_byTab.find(id);
    if (found == m_byTab.end()) return;
    Entry& entry = found->second;
    // The entry can outlast its editor or tab until remove is called; such an entry is skipped.
    if (!entry.controller || !entry.tab) return;
    entry.on = m_settings.enabled && entry.tab->dialect().tsqlChecksOn();
    // Counts the switch to off as well: a tab configured once on and once off has a count of 2.
    ++entry.configured;
    if (!entry.on) {
        // An empty function takes the analysis away from the editor, so one that was on doesn't go
        // on using its earlier closure.
        entry.controller->setCodeAnalysis({});
        return;
    }
    // What a pass reads: the settings file afresh (so rules and severities follow it), the project
    // file through the resolver's cache, and the database the tab has now.
    entry.controller->setCodeAnalysis(
        [target = entry.target, resolver = m_resolver, store = *m_store, database = entry.tab->database(),
         js = m_jsSession](const QString& text, const std::optional<SchemaSnapshot>& schema) {
            // The closure holds copies and shared pointers and never the hub, so it can run off
            // the main thread and outlive the hub. The file's location is asked for on each pass,
            // while the database stays the one from the last configure.
            const AnalysisTarget::Location location = target->location();
            const AnalysisConfig config = resolver->config(location.fileURL, location.folder, store.load());
            return CodeAnalyzer::analyze(text, schema, config, database, *js);
        });
}

void CodeAnalysisHub::remove(const QUuid& id) {
    // The editor isn't touched: its closure has its own share of the target, so a pass still
    // running can finish.
    m_byTab.erase(id);
}

void CodeAnalysisHub::setSettings(CodeAnalysisSettings settings) {
    // Equal settings raise no signal, so a reload that changes nothing stays quiet for listeners.
    if (settings == m_settings) return;
    m_settings = std::move(settings);
    Q_EMIT settingsChanged();
}

void CodeAnalysisHub::reloadAll() {
    // The editors are configured below even if these settings are unchanged, because a reload also
    // follows newly given trust, which isn't part of them.
    setSettings(m_store->load());
    // The ids are collected first, so the loop doesn't depend on the map staying as it is while
    // editors are configured; configure looks each one up again and ignores those that are gone.
    std::vector<QUuid> ids;
    for (const auto& [id, entry] : m_byTab)
        ids.push_back(id);
    for (const QUuid& id : ids)
        configure(id);
}

void CodeAnalysisHub::change(const std::function<void(CodeAnalysisSettings&)>& edit) {
    // The edit is made on a copy, and m_settings changes only through reloadAll. After a failed
    // save, the reload brings back what the file holds, so the window never shows a change that
    // wasn't stored.
    CodeAnalysisSettings copy = m_settings;
    edit(copy);
    if (auto saved = m_store->save(copy); !saved) {
        ModalAlert alert;
        alert.text = u"Couldn't save the code analysis settings"_s;
        alert.informativeText = saved.error().description();
        Modal::run(alert, m_services.window());
    }
    reloadAll();
}

void CodeAnalysisHub::setEnabled(bool on) {
    change([on](CodeAnalysisSettings& s) { s.enabled = on; });
}

void CodeAnalysisHub::perform(const AnalysisRuleCommand& command) {
    switch (command.kind) {
    case AnalysisRuleCommand::Kind::disable: {
        // Rules are keyed in upper case here, so ab12 and AB12 end up as one entry. Inserting
        // replaces a severity set earlier for the same rule.
        const QString id = command.ruleID.toUpper();
        change([id](CodeAnalysisSettings& s) { s.rules.insert(id, AnalysisSeverity::off); });
        return;
    }
    case AnalysisRuleCommand::Kind::explain:
        explain(command.ruleID);
        return;
    }
}

void CodeAnalysisHub::explain(const QString& ruleID) {
    // The user's own layer only: a rule a project file defines has no explanation here.
    const AnalysisConfig config =
        AnalysisConfig::layered(m_settings.lintFile(), std::nullopt, std::nullopt, ProjectTrust{});
    ModalAlert alert;
    alert.style = ModalAlert::Style::informational;
    const auto title = CodeAnalyzer::title(ruleID, &config);
    // An id without a known title stands alone as the heading.
    alert.text = title ? ruleID + u" \u00b7 "_s + *title : ruleID;
    alert.informativeText =
        CodeAnalyzer::explanation(ruleID, &config).value_or(u"No explanation for this rule."_s);
    // The category and source are added only when the analyzer knows the rule by its id.
    if (const AnalysisRule* rule = CodeAnalyzer::rule(ruleID))
        alert.informativeText +=
            u"\n\n"_s + categoryWord(rule->category()) + u" \u00b7 from "_s + rule->source();
    alert.buttons = {u"OK"_s};
    Modal::run(alert, m_services.window());
}

std::vector<std::pair<ExternalLinterKind, QString>> CodeAnalysisHub::enabledLinters() const {
    std::vector<std::pair<ExternalLinterKind, QString>> found;
    const DesktopServices& desktop = m_services.desktop;
    const std::optional<QString> searchPath = desktop.programSearchPath();
    const QString home = desktop.homeFolder();
    for (const ExternalLinterKind kind : ExternalLinterKinds::allCases) {
        if (!m_settings.isEnabled(ExternalLinterKinds::rawValue(kind))) continue;
        // A linter that is switched on but not found on this computer is left out without a
        // message. The result keeps the order of allCases.
        if (auto path = ExternalLinters::locate(kind, searchPath, home)) found.emplace_back(kind, *path);
    }
    return found;
}

void CodeAnalysisHub::openReport(const AnalysisReport& report) {
    m_services.problemReports.openProblems(report);
    Q_EMIT reportOpened(report.title);
}

void CodeAnalysisHub::analyzeScript() {
    FileTabs& model = m_services.fileTabs;
    EditorTabModel* tab = model.selectedTab();
    // Beyond plain query tabs, those that show a browser, a plan or a comparison are refused, as
    // is any language other than SQL; a beep is the only answer.
    if (!tab || !tab->kind().isQuery() || tab->browser() || tab->planDocument() || tab->compare() ||
        tab->language() != EditorLanguage::sql) {
        Modal::beep();
        return;
    }
    ScriptInputs in;
    // What the editor holds now, saved or not.
    const SQLEditorController* editor = m_services.editor(tab->id());
    in.text = editor ? editor->text() : tab->text();
    in.config = m_resolver->config(tab->fileURL(), model.folderRoot(), m_settings);
    in.schema = tab->schema();
    in.title = tab->title();
    in.fileURL = tab->fileURL();
    in.tabID = tab->id();
    in.linters = enabledLinters();
    in.js = m_jsSession;
    QPointer<CodeAnalysisHub> self(this);
    // The coroutine starts running at the call, and its returned task needn't be kept. Its
    // arguments are passed by value, since its frame outlives this method.
    analyzeScriptTask(self, std::move(in), [self](const AnalysisReport& report) {
        if (self) self->openReport(report);
    });
}

void CodeAnalysisHub::analyzeFolder(const QString& folder) {
    // One copy of the settings for the whole run.
    const CodeAnalysisSettings settings = m_settings;
    const std::shared_ptr<LintConfigResolver> resolver = m_resolver;
    // Owned by the run, not the window: the run's progress reaches it until the run has ended.
    auto panel = std::make_unique<FolderAnalysisProgress>(folder);
    // Taken now, because the panel is moved into the coroutine below while the connections and the
    // window calls still need it.
    FolderAnalysisProgress* shown = panel.get();
    const auto linters = enabledLinters();
    FolderAnalysis::External external;
    // Left empty when no linter was found. The blocking form is used because this is called from
    // within the folder run, on a worker thread.
    if (!linters.empty())
        external = [linters, resolver, settings](const QString& file, const QString& text) {
            const AnalysisConfig config = resolver->config(file, std::nullopt, settings);
            return ExternalLinters::diagnosticsBlocking(linters, text, file, config);
        };
    // Shared by the run and the Cancel connection, so the flag lives as long as either of them
    // needs it.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    auto run = QtConcurrent::run([folder, resolver, settings, external, cancel, shown, js = m_jsSession] {
        const FolderAnalysis::ConfigFor config = [resolver, settings](const QString& file) {
            // Called off the main thread, so a folder not yet trusted has its question queued, and
            // the resolver is told no for the time being.
            return resolver->config(file, std::nullopt, settings);
        };
        // The panel lives until this run has ended; updates for it queue on the main thread.
        const FolderAnalysis::Progress progress = [shown](qint64 done, qint64 total) {
            QMetaObject::invokeMethod(
                shown, [shown, done, total] { shown->update(done, total); }, Qt::QueuedConnection);
        };
        return FolderAnalysis::run(folder, config, progress, external, *js, cancel.get());
    });
    connect(shown, &FolderAnalysisProgress::cancelRequested, shown, [cancel] { cancel->store(true); });
    if (const QScreen* screen = shown->screen() ? shown->screen() : QGuiApplication::primaryScreen())
        shown->move(screen->availableGeometry().center() - shown->rect().center());
    shown->show();
    shown->raise();
    shown->activateWindow();
    m_panels.emplace_back(shown);
    // Entries of finished runs have turned null by themselves; they are cleared here so the list
    // doesn't grow with each analysis.
    std::erase_if(m_panels, [](const QPointer<FolderAnalysisProgress>& p) { return !p; });
    QPointer<CodeAnalysisHub> self(this);
    analyzeFolderTask(self, std::move(panel), std::move(run), [self](const AnalysisReport& report) {
        if (self) self->openReport(report);
    });
}

bool CodeAnalysisHub::analysisOn(const QUuid& id) const {
    const auto found = m_byTab.find(id);
    // False as well for an unknown id and for a tab whose editor has gone, even if it was last
    // configured as on.
    return found != m_byTab.end() && found->second.controller && found->second.on;
}

int CodeAnalysisHub::configureCount(const QUuid& id) const {
    const auto found = m_byTab.find(id);
    // An id that isn't attached reads as 0, the same as an entry not yet configured.
    return found == m_byTab.end() ? 0 : found->second.configured;
}

std::vector<FolderAnalysisProgress*> CodeAnalysisHub::folderPanels() const {
    std::vector<FolderAnalysisProgress*> out;
    for (const auto& panel : m_panels)
        if (panel) out.push_back(panel);
    return out;
}

} // namespace orvek
