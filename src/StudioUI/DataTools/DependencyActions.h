#pragma once
// What the dependency sheet does beyond itself, over Object Explorer's catalog session of the
// object's server: the walk's catalog reads, opening an object's CREATE script in a new query tab
// (connecting the saved connection first when the explorer holds no session for it), and revealing
// an object in the explorer's tree. An object that can't be opened or shown is named in an alert,
// with the reason (gone from its database, or the read's error); only a road with nothing to ask
// beeps.

#include "AppLogic/DataTools/DependencyReading.h"
#include "StudioUI/DataTools/DependencyView.h"

#include <QPointer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace orvek {

class EditorSidebarPane;
class EditorTabModel;
class ObjectExplorerModel;
class StudioNavigator;
class TabOpener;

class DependencyActions {
public:
    struct Context {
        QPointer<ObjectExplorerModel> explorer;
        QPointer<TabOpener> editor;       // the window script tabs open in
        QPointer<EditorSidebarPane> pane; // switched to the explorer on a reveal
        QPointer<StudioNavigator> navigator;
        UserDefaults* defaults = nullptr; // the sheet's mode
        std::function<void()> beep;       // none: the system beep
        // A definition tab was opened (the window makes its editor read-only); none: nothing.
        std::function<void(EditorTabModel&)> definitionOpened;
    };

    // Catalog reads that run on the explorer's session of the server.
    static std::unique_ptr<DependencyReading> reader(QPointer<ObjectExplorerModel> explorer, QUuid serverID);
    // The sheet for one object and direction, window-modal over `window`.
    static DependencyView* show(const Context& context, const DBObjectName& object,
                                DependencyDirection direction, const QUuid& serverID, QWidget* window);
    static DependencyViewContext viewContext(const Context& context);

    // Opens the object's CREATE script in a new query tab titled "<schema>.<name> (definition)", or
    // says "Couldn't open “<schema>.<name>”" and why.
    static QCoro::Task<> openDefinition(Context context, DBObjectName object, QUuid serverID);
    // Shows the object in Object Explorer, or says it couldn't and why (beeps for a kind the tree
    // doesn't list).
    static QCoro::Task<> reveal(Context context, DBObjectName object, std::optional<QString> typeCode,
                                QUuid serverID);
};

} // namespace orvek
