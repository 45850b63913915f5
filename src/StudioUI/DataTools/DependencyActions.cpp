/*
 * Connects the dependency sheet to the rest of the window through callbacks built from one
 * Context. show() makes the model with a catalog reader and presents the sheet; the sheet's
 * callbacks lead to openDefinition() and reveal(), coroutines that ask the explorer's session and
 * then open a tab or select a tree item. Both take their arguments by value and check the
 * Context's QPointers again after waiting, because the explorer or the window may be gone by then.
 * Failures of a read end in tell(), while a missing prerequisite ends in beep().
 */
#include "StudioUI/DataTools/DependencyActions.h"

#include "AppLogic/DataTools/CatalogDependencyReader.h"
#include "AppLogic/DataTools/DependencyScripts.h"
#include "AppLogic/Explorer/ExplorerSession.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/TabOpener.h"
#include "OrvekUI/Modal/Modal.h"
#include "StudioUI/Hubs/EditorSidebarPane.h"
#include "StudioUI/Hubs/StudioNavigator.h"

#include <QApplication>

#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The callback replaces the system beep completely; it is not called in addition to it.
void beep(const DependencyActions::Context& context) {
    if (context.beep)
        context.beep();
    else
        QApplication::beep();
}

// The object asked for could not be shown: says which, and why when a read failed.
void tell(const QString& text, const QString& why) {
    ModalAlert alert;
    alert.text = text;
    alert.informativeText = why;
    alert.buttons = {u"OK"_s};
    Modal::run(alert, QApplication::activeWindow());
}

QString quotedName(const DBObjectName& object) {
    return u"\u201C"_s + object.displayName() + u"\u201D"_s;
}

QString notFoundText(const DBObjectName& object) {
    return u"There is no "_s + object.displayName() + u" in the database "_s + object.database +
           u" now: it may have been dropped or renamed."_s;
}

// What an object of a catalog type code is, for one the explorer has no kind (and so no script) for.
QString kindPhrase(const QString& typeCode) {
    // Looked up from top to bottom after trimming and upper-casing, because the catalog pads
    // one-letter codes to two characters: "F " becomes "F" and gives "a foreign key". A code that
    // is not listed is named as it is, so the sentence built around it still reads.
    static const std::pair<const char16_t*, const char16_t*> phrases[] = {
        {u"X", u"an extended stored procedure"},
        {u"SQ", u"a Service Broker queue"},
        {u"IT", u"an internal table"},
        {u"S", u"a system table"},
        {u"ET", u"an external table"},
        {u"TT", u"a table type"},
        {u"R", u"a rule"},
        {u"D", u"a default constraint"},
        {u"C", u"a check constraint"},
        {u"F", u"a foreign key"},
        {u"PK", u"a primary key"},
        {u"UQ", u"a unique constraint"},
        {u"EC", u"an edge constraint"},
        {u"PG", u"a plan guide"},
        {u"RF", u"a replication filter procedure"},
    };
    const QString code = typeCode.trimmed().toUpper();
    for (const auto& [c, phrase] : phrases)
        if (code == QStringView(c)) return QString::fromUtf16(phrase);
    return u"an object of type "_s + code;
}

// The object is there, but its kind is not one the explorer writes a CREATE script for.
QString noScriptText(const DBObjectName& object, const QString& typeCode) {
    return object.displayName() + u" is "_s + kindPhrase(typeCode) +
           u": there is no CREATE script of it to open."_s;
}

} // namespace

std::unique_ptr<DependencyReading> DependencyActions::reader(QPointer<ObjectExplorerModel> explorer,
                                                             QUuid serverID) {
    // The reader gets a query tied to this one server; a reader for another server has to be made
    // anew.
    return std::make_unique<CatalogDependencyReader>(ExplorerSession(explorer).query(serverID));
}

// The callbacks capture the whole Context by value, so they do not depend on the caller's copy.
// Its defaults member is a plain pointer, so that object must outlive the sheet.
DependencyViewContext DependencyActions::viewContext(const Context& context) {
    DependencyViewContext c;
    c.defaults = context.defaults;
    // The task is dropped, not awaited: the coroutine continues by itself and reports its own
    // failures.
    c.openDefinition = [context](const DBObjectName& object, const QUuid& serverID) {
        openDefinition(context, object, serverID);
    };
    c.reveal = [context](const DBObjectName& object, const std::optional<QString>& typeCode,
                         const QUuid& serverID) { reveal(context, object, typeCode, serverID); };
    c.beep = context.beep;
    return c;
}

DependencyView* DependencyActions::show(const Context& context, const DBObjectName& object,
                                        DependencyDirection direction, const QUuid& serverID,
                                        QWidget* window) {
    auto* model = new DependencyModel(object, direction, reader(context.explorer, serverID));
    return DependencyView::present(model, serverID, viewContext(context), window);
}

QCoro::Task<> DependencyActions::openDefinition(Context context, DBObjectName object, QUuid serverID) {
    if (!context.explorer || !context.editor) {
        beep(context);
        co_return;
    }
    // Without a session, the saved connection with this id is connected first. If none matches,
    // the loop ends and the script is asked for all the same, so the outcome below covers that
    // case too.
    if (!context.explorer->hasSession(serverID)) {
        for (const SavedConnection& saved : context.editor->connections()) {
            if (saved.id != serverID) continue;
            QCoro::Task<> connecting = context.explorer->connect(saved);
            co_await std::move(connecting);
            // Leaving right after the wait also means that the loop's iterator is not used again
            // once other code has had a chance to run.
            break;
        }
    }
    if (!context.explorer || !context.editor) co_return;
    QCoro::Task<CatalogSession::Result<DependencyScripts::Script>> running =
        DependencyScripts::createOnExplorer(ExplorerSession(context.explorer), serverID, object);
    const CatalogSession::Result<DependencyScripts::Script> outcome = co_await std::move(running);
    if (!context.editor) co_return;
    // Four layers, tested from the outside in: the outer result, the inner result, whether the
    // object was found, and whether it has a script text. The order matters, since each test
    // dereferences the layer before it. A found foreign key without text, type code "F ", gets as
    // far as noScriptText() and is described as "a foreign key".
    if (!outcome || !*outcome || !**outcome || !(**outcome)->text) {
        const QString why = !outcome     ? outcome.error().description()
                            : !*outcome  ? outcome->error().description()
                            : !**outcome ? notFoundText(object)
                                         : noScriptText(object, (**outcome)->typeCode);
        tell(u"Couldn't open "_s + quotedName(object), why);
        co_return;
    }
    // Without a tab there is nothing to title or announce. The title is set before
    // definitionOpened runs, so that callback sees the finished tab.
    EditorTabModel* tab = context.editor->newTab(serverID, object.database, *(**outcome)->text);
    if (!tab) co_return;
    tab->setTitle(object.displayName() + u" (definition)"_s);
    if (context.definitionOpened) context.definitionOpened(*tab);
}

QCoro::Task<> DependencyActions::reveal(Context context, DBObjectName object, std::optional<QString> typeCode,
                                        QUuid serverID) {
    // A type code that maps to no explorer kind beeps here, before anything is asked of the
    // explorer.
    const std::optional<ExplorerItemKind> kind = DependencyObjectTypes::explorerKind(typeCode);
    if (!kind || !context.explorer) {
        beep(context);
        co_return;
    }
    QCoro::Task<std::optional<QString>> revealing =
        context.explorer->reveal(serverID, object.database, object.schema, object.name, *kind);
    const std::optional<QString> id = co_await std::move(revealing);
    if (!id) {
        tell(u"Couldn't show "_s + quotedName(object) + u" in Object Explorer"_s,
             context.explorer && !context.explorer->hasSession(serverID)
                 ? u"Its server isn't connected in Object Explorer."_s
                 : notFoundText(object));
        co_return;
    }
    // The explorer pane is brought forward before the id is set on the navigator. Pane and
    // navigator are each optional.
    if (context.pane) context.pane->setValue(u"explorer"_s);
    if (context.navigator) {
        context.navigator->setRevealID(std::nullopt); // the same id twice is revealed twice
        context.navigator->setRevealID(*id);
    }
}

} // namespace orvek
