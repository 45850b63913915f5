#pragma once
// The object navigation of the SQL editor and of the views that name database objects: from a name
// written in a query tab to the object's definition (a new read-only tab), its quick documentation
// card, the objects that use it or that it uses (the dependency panel), and its node in Object
// Explorer. Catalog work goes through the explorer's catalog session of the server. Every failure
// is one beep and leaves the window as it was; nothing here shows a message.
//
// The instance is what the explorer, the ER diagrams and the sidebar call; the application installs
// its three functions once (`live` builds them). The editor's hooks are installed on every query
// editor the window makes (`installOn`). Main thread; only the name at the caret is resolved on a
// worker, over copies.

#include "SQLKit/DataEdit/DBObjectName.h"
#include "SQLKit/Dependencies/DependencyQueries.h"
#include "StudioUI/DataTools/DependencyActions.h"
#include "StudioUI/Tools/QuickDocView.h"

#include <QPointer>
#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace orvek {

class EditorHub;
class EditorTabModel;
class SQLEditorController;
class ToolTabs;
enum class EditorNavigation;

class ObjectActions {
public:
    struct Functions {
        std::function<void(const DBObjectName&, DependencyDirection, const QUuid& serverID)> show;
        std::function<void(const DBObjectName&, const QUuid& serverID, QWidget* anchor)> quickDoc;
        std::function<QCoro::Task<>(ToolTabs&)> locate;
    };

    // What the live operations work over. `dependencies` carries the explorer, the window model,
    // the sidebar's pane choice, the navigator and the beep.
    struct Context {
        DependencyActions::Context dependencies;
        // The window's editors: the caret of "Select Opened Object" and read-only definition tabs.
        QPointer<EditorHub> hub;
    };

    // What an editor action is about: the object and the saved connection whose catalog has it.
    struct Target {
        DBObjectName object;
        QUuid serverID;
        bool operator==(const Target&) const = default;
    };

    void install(Functions functions) { m_functions = std::move(functions); }

    // The dependency panel of the object: what uses it (usages) or what it uses.
    void show(const DBObjectName& object, DependencyDirection direction, const QUuid& serverID,
              QWidget* window);
    // The quick documentation card of the object, next to `anchor`.
    void quickDoc(const DBObjectName& object, const QUuid& serverID, QWidget* anchor);
    // Shows the current tab's object in the tree; beeps when there is nothing to show.
    QCoro::Task<> locate(ToolTabs& editor);

    // --- The live operations ---
    static Functions live(Context context);
    // The navigation handler and the context menu's group on one query editor of `tab`.
    static void installOn(SQLEditorController& controller, EditorTabModel& tab, Context context);
    // The card's loader: the object's documentation read on the explorer's session of the server.
    static QuickDocView::Load quickDocLoader(Context context, DBObjectName object, QUuid serverID);
    // True when the explorer holds a working connection to the server, connecting it first.
    static QCoro::Task<bool> ensureSession(Context context, QUuid serverID);
    // The object named at `offset` of `text`, on the tab's server; none when it can't be named.
    static QCoro::Task<std::optional<Target>> resolve(Context context, QString text, qsizetype offset,
                                                      QPointer<EditorTabModel> tab);
    // Runs one navigation from a text and offset of the editor.
    static QCoro::Task<> run(Context context, EditorNavigation navigation, QString text, qsizetype offset,
                             QPointer<SQLEditorController> controller, QPointer<EditorTabModel> tab);
    static QCoro::Task<> runDependencies(Context context, QString text, qsizetype offset,
                                         QPointer<EditorTabModel> tab);
    // Opens the object's CREATE script in a new read-only tab, or beeps.
    static QCoro::Task<> openDefinition(Context context, DBObjectName object, QUuid serverID);
    // Selects the current tab's object at the caret, else its database, in Object Explorer.
    static QCoro::Task<> locateIn(Context context);
    // A definition tab's editor takes no typing.
    static void makeReadOnly(EditorHub& hub, EditorTabModel& tab);

private:
    Functions m_functions;
};

} // namespace orvek
