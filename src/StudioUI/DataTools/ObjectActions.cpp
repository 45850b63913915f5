/*
 * Turns a name in a query tab into an object on a server and then acts on that object. The
 * editor's hooks pass text and an offset to resolve, which parses the name on a worker, makes sure
 * the explorer is connected and fills in the missing database; run and runDependencies then open a
 * script, a card or the dependency panel. Views that already know the object call the instance,
 * which forwards to the functions installed in it. The coroutines take their arguments by value
 * and test guarded pointers again after a wait, because tabs, editors and the explorer can go away
 * meanwhile.
 */
#include "StudioUI/DataTools/ObjectActions.h"

#include "AppLogic/DataTools/CatalogDependencyReader.h"
#include "AppLogic/DataTools/QuickDocs.h"
#include "AppLogic/Explorer/ExplorerSession.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/TabOpener.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Modal/Modal.h"
#include "SQLKit/Dependencies/DependencyObjectType.h"
#include "SQLKit/Editing/ObjectNameAtCaret.h"
#include "SQLKit/Tools/ToolSQL.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/EditorSidebarPane.h"
#include "StudioUI/Hubs/StudioNavigator.h"
#include "StudioUI/Tools/QuickDocPopover.h"

#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The beep in the context wins, so a caller can replace the sound; the modal one is the fallback.
void objectActionBeep(const ObjectActions::Context& context) {
    if (context.dependencies.beep)
        context.dependencies.beep();
    else
        Modal::beep();
}

// Selects a node: the sidebar switches to Object Explorer, and the id is cleared first so the same
// node asked twice is selected twice.
void objectActionSelect(const ObjectActions::Context& context, const QString& id) {
    if (context.dependencies.pane) context.dependencies.pane->setValue(u"explorer"_s);
    if (StudioNavigator* navigator = context.dependencies.navigator) {
        // The empty step doesn't open the sidebar: ObjectNavigationPresenter::revealChanged acts
        // only while an id is set.
        navigator->setRevealID(std::nullopt);
        navigator->setRevealID(id);
    }
}

} // namespace

// --- The instance the views call ---

void ObjectActions::show(const DBObjectName& object, DependencyDirection direction, const QUuid& serverID,
                         QWidget*) {
    // Until install has been called the function is empty, and calling an empty std::function
    // would throw, so the request ends in a beep.
    if (m_functions.show)
        m_functions.show(object, direction, serverID);
    else
        Modal::beep();
}

void ObjectActions::quickDoc(const DBObjectName& object, const QUuid& serverID, QWidget* anchor) {
    if (m_functions.quickDoc)
        m_functions.quickDoc(object, serverID, anchor);
    else
        Modal::beep();
}

QCoro::Task<> ObjectActions::locate(ToolTabs& editor) {
    // The early return keeps the beep below for the case where nothing is installed.
    if (m_functions.locate) {
        QCoro::Task<> job = m_functions.locate(editor);
        co_await std::move(job);
        co_return;
    }
    Modal::beep();
}

// --- The live operations ---

ObjectActions::Functions ObjectActions::live(Context context) {
    // Each function keeps its own copy of the context, so the set can outlive the caller's. The
    // functions don't depend on an ObjectActions instance, which is why run can build a set just
    // to use one of them.
    Functions f;
    f.show = [context](const DBObjectName& object, DependencyDirection direction, const QUuid& serverID) {
        if (StudioNavigator* navigator = context.dependencies.navigator)
            navigator->showPanel(object, direction, serverID);
        else
            objectActionBeep(context);
    };
    f.quickDoc = [context](const DBObjectName& object, const QUuid& serverID, QWidget* anchor) {
        QuickDocPopover::showNear(anchor, quickDocLoader(context, object, serverID));
    };
    // The tabs passed in are ignored; the current tab is taken from the context's editor.
    f.locate = [context](ToolTabs&) -> QCoro::Task<> { return locateIn(context); };
    return f;
}

// Call this once for each controller, as a second call would connect the navigation signal twice.
// The tab and the controller are guarded separately because either may go first.
void ObjectActions::installOn(SQLEditorController& controller, EditorTabModel& tab, Context context) {
    QPointer<SQLEditorController> weakController(&controller);
    QPointer<EditorTabModel> weakTab(&tab);
    QObject::connect(&controller, &SQLEditorController::navigationRequested, &controller,
                     [context, weakController, weakTab](EditorNavigation navigation, qsizetype offset) {
                         if (!weakController || !weakTab || !context.dependencies.editor) return;
                         run(context, navigation, weakController->text(), offset, weakController, weakTab);
                     });
    controller.addContextMenuExtras([context, weakController, weakTab](std::optional<QString> clicked) {
        std::vector<std::vector<EditorMenuItem>> groups;
        // Without a clicked name the group list stays empty and the menu gets no entries from
        // here.
        if (!clicked || !weakController || !weakTab || !context.dependencies.editor) return groups;
        // The caret normally sits on the clicked name: the whole text is resolved there, so a
        // qualifier or an alias counts. A click inside a selection that starts elsewhere resolves
        // the clicked name alone.
        const auto request = [context, weakController, weakTab,
                              clicked](std::optional<EditorNavigation> navigation) {
            // Tested again because the menu can stay open for a while between being built and an
            // entry being chosen.
            if (!weakController || !weakTab) return;
            const QString& text = weakController->text();
            const qsizetype caret = weakController->selection().start;
            // Take "select * from dbo.Orders" with Orders clicked. If the identifier at caret 20
            // is also Orders, the whole text goes on with offset 20 and dbo is seen. If the caret
            // is elsewhere, the text becomes just "Orders" with offset 0, and the default schema
            // has to fill in.
            const bool atCaret = ObjectNameAtCaret::identifier(text, caret) == clicked;
            const QString resolved = atCaret ? text : *clicked;
            const qsizetype offset = atCaret ? caret : 0;
            // No navigation value stands for the Dependencies entry, which has a route of its own.
            if (navigation)
                run(context, *navigation, resolved, offset, weakController, weakTab);
            else
                runDependencies(context, resolved, offset, weakTab);
        };
        groups.push_back({
            {u"Go to Definition"_s, u"F12"_s, [request] { request(EditorNavigation::goToDefinition); }},
            {u"Quick Documentation"_s, u"F1"_s, [request] { request(EditorNavigation::quickDocumentation); }},
            {u"Find Usages"_s, u"⌥F7"_s, [request] { request(EditorNavigation::findUsages); }},
            {u"Dependencies"_s, std::nullopt, [request] { request(std::nullopt); }},
        });
        return groups;
    });
}

// Nothing is read here. The returned loader holds copies of the session, server and object, and
// each call to it starts a read.
QuickDocView::Load ObjectActions::quickDocLoader(Context context, DBObjectName object, QUuid serverID) {
    ExplorerSession session(context.dependencies.explorer);
    return [session, object, serverID]() { return QuickDocs::loadOnExplorer(session, serverID, object); };
}

// A server node without an error counts as connected and returns at once. A missing node or one
// with an error leads to a connection attempt, which needs the editor's list of saved connections.
QCoro::Task<bool> ObjectActions::ensureSession(Context context, QUuid serverID) {
    QPointer<ObjectExplorerModel> explorer = context.dependencies.explorer;
    if (!explorer) co_return false;
    if (const auto node = explorer->server(serverID); node && !node->error) co_return true;
    if (!context.dependencies.editor) co_return false;
    // The connection is copied out of the list, so the attempt below doesn't depend on the list
    // staying unchanged while it waits.
    std::optional<SavedConnection> saved;
    for (const SavedConnection& c : context.dependencies.editor->connections())
        if (c.id == serverID) saved = c;
    if (!saved) co_return false;
    QCoro::Task<> connecting = explorer->connect(*saved);
    co_await std::move(connecting);
    if (!explorer) co_return false;
    // The connecting task returns no result, so success is read from the node afterwards. It has
    // to be fetched anew, since the earlier one was missing or had an error.
    const auto node = explorer->server(serverID);
    co_return node && !node->error;
}

// Gives none for a tab without a connection, for text that names no object at the offset and for a
// server that can't be reached; the caller decides whether that beeps. The editor pointer is used
// only before the first wait.
QCoro::Task<std::optional<ObjectActions::Target>>
ObjectActions::resolve(Context context, QString text, qsizetype offset, QPointer<EditorTabModel> tab) {
    TabOpener* editor = context.dependencies.editor;
    if (!tab || !editor || !tab->connectionID()) co_return std::nullopt;
    const QUuid serverID = *tab->connectionID();
    const std::optional<SavedConnection> saved = editor->connection(*tab);
    if (!saved) co_return std::nullopt;
    // A name without a schema gets the tab's default one, or dbo while the tab has no schema
    // loaded.
    const QString defaultSchema = tab->schema() ? tab->schema()->defaultSchema : u"dbo"_s;
    // The name's resolution reads the whole text: a worker does it, over copies.
    auto resolving = QtConcurrent::run([text = std::move(text), offset, defaultSchema] {
        return ObjectNameAtCaret::resolve(text, offset, defaultSchema);
    });
    const std::optional<ObjectReference> reference = co_await resolving;
    if (!reference) co_return std::nullopt;
    // Connecting comes after the name is resolved, so a request on text that names nothing doesn't
    // open a connection.
    QCoro::Task<bool> ensuring = ensureSession(context, serverID);
    const bool ready = co_await std::move(ensuring);
    if (!ready || !tab) co_return std::nullopt;
    // The most specific database wins. With the tab on Sales, Archive.dbo.Orders resolves in
    // Archive and dbo.Orders in Sales. If the tab names none, the saved connection's database is
    // used, and master comes last.
    const QString database = reference->database ? *reference->database
                             : tab->database()   ? *tab->database()
                                                 : saved->database.value_or(u"master"_s);
    co_return Target{DBObjectName{database, reference->schema, reference->name}, serverID};
}

QCoro::Task<> ObjectActions::run(Context context, EditorNavigation navigation, QString text, qsizetype offset,
                                 QPointer<SQLEditorController> controller, QPointer<EditorTabModel> tab) {
    // The text is copied here, not moved, because the quick documentation case compares it with
    // the editor's text afterwards.
    QCoro::Task<std::optional<Target>> resolving = resolve(context, text, offset, tab);
    const std::optional<Target> target = co_await std::move(resolving);
    if (!target) {
        objectActionBeep(context);
        co_return;
    }
    switch (navigation) {
    case EditorNavigation::goToDefinition: {
        QCoro::Task<> opening = openDefinition(context, target->object, target->serverID);
        co_await std::move(opening);
        break;
    }
    case EditorNavigation::quickDocumentation: {
        // The card is attached to the editor, so when the editor has closed there is nowhere to
        // show it.
        if (!controller) co_return;
        // Text changed while the name resolved: the card goes to the caret instead.
        const qsizetype anchor = controller->text() == text ? offset : controller->selection().start;
        QuickDocView::Load load = quickDocLoader(context, target->object, target->serverID);
        QuickDocPopover::show(anchor, *controller, std::move(load));
        break;
    }
    case EditorNavigation::findUsages:
        // Goes straight to the navigator through a fresh set of live functions, not through
        // whatever is installed on an instance.
        live(context).show(target->object, DependencyDirection::usages, target->serverID);
        break;
    }
}

QCoro::Task<> ObjectActions::runDependencies(Context context, QString text, qsizetype offset,
                                             QPointer<EditorTabModel> tab) {
    // Unlike in run, the text can be moved, as nothing reads it after this.
    QCoro::Task<std::optional<Target>> resolving = resolve(context, std::move(text), offset, tab);
    const std::optional<Target> target = co_await std::move(resolving);
    if (!target) {
        objectActionBeep(context);
        co_return;
    }
    live(context).show(target->object, DependencyDirection::dependencies, target->serverID);
}

QCoro::Task<> ObjectActions::openDefinition(Context context, DBObjectName object, QUuid serverID) {
    DependencyActions::Context dependencies = context.dependencies;
    // Fills in the beep when the context has none, so that DependencyActions receives a callable
    // one in either case.
    if (!dependencies.beep) dependencies.beep = [] { Modal::beep(); };
    QCoro::Task<> opening = DependencyActions::openDefinition(std::move(dependencies), object, serverID);
    co_await std::move(opening);
}

void ObjectActions::makeReadOnly(EditorHub& hub, EditorTabModel& tab) {
    hub.controllers().controller(tab)->setReadOnly(true);
}

// Tries two targets in turn: the object at the caret, then the tab's database. Most misses in the
// first stage fall through to the second, but once the object is known to be of a kind the tree
// shows, the answer is its node or a beep.
QCoro::Task<> ObjectActions::locateIn(Context context) {
    TabOpener* editor = context.dependencies.editor;
    QPointer<EditorTabModel> tab = editor ? editor->selectedTab() : nullptr;
    // A tab can only be set when the editor was, so testing the tab is enough before using the
    // editor.
    const std::optional<SavedConnection> saved = tab ? editor->connection(*tab) : std::nullopt;
    if (!tab || !tab->connectionID() || !saved) {
        objectActionBeep(context);
        co_return;
    }
    const QUuid serverID = *tab->connectionID();
    QCoro::Task<bool> ensuring = ensureSession(context, serverID);
    if (!co_await std::move(ensuring)) {
        objectActionBeep(context);
        co_return;
    }
    QPointer<ObjectExplorerModel> explorer = context.dependencies.explorer;
    if (!explorer || !tab) co_return;

    // The object at the caret, when the tree can show its kind.
    SQLEditorController* controller = context.hub ? context.hub->controllers().existing(tab->id()) : nullptr;
    if (controller) {
        QCoro::Task<std::optional<Target>> resolving =
            resolve(context, controller->text(), controller->selection().start, tab);
        const std::optional<Target> target = co_await std::move(resolving);
        // An unresolved name doesn't beep here, unlike in run, because the database can still be
        // selected.
        if (target && explorer) {
            // The reader is held by this frame until the lookup has finished. The cast is needed
            // because lookup is called on the catalog reader, not on the general interface.
            std::unique_ptr<DependencyReading> reading = DependencyActions::reader(explorer, serverID);
            auto* reader = dynamic_cast<CatalogDependencyReader*>(reading.get());
            if (!reader) co_return;
            auto looking =
                reader->lookup(target->object.schema, target->object.name, target->object.database);
            const auto lookup = co_await std::move(looking);
            // The result is wrapped twice, and an empty outer or inner layer leads to the database
            // stage.
            if (lookup && *lookup && explorer) {
                const ObjectLookup& found = **lookup;
                const auto kind = DependencyObjectTypes::explorerKind(found.typeCode);
                // The path is built only to see whether it is empty, which marks a kind the tree
                // has no place for. The random id and the "x" names are fillers and reach no
                // server.
                if (kind &&
                    !ObjectExplorerModel::revealPath(QUuid::createUuid(), u"x"_s, u"x"_s, u"x"_s, *kind)
                         .isEmpty()) {
                    // The tree shows this kind: the object's node or nothing. Selecting its database
                    // instead would pass off a missing node as found.
                    QCoro::Task<std::optional<QString>> revealing = explorer->reveal(
                        serverID, found.object.database, found.object.schema, found.object.name, *kind);
                    const std::optional<QString> id = co_await std::move(revealing);
                    if (id)
                        objectActionSelect(context, *id);
                    else
                        objectActionBeep(context);
                    co_return;
                }
            }
        }
    }
    if (!explorer || !tab) co_return;
    // Else the tab's database (the server itself when nothing names one).
    const std::optional<QString> database = tab->database() ? tab->database() : saved->database;
    QCoro::Task<std::optional<QString>> revealing = explorer->revealDatabase(serverID, database);
    const std::optional<QString> id = co_await std::move(revealing);
    if (id)
        objectActionSelect(context, *id);
    else
        objectActionBeep(context);
}

} // namespace orvek
