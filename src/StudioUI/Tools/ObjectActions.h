#pragma once
// The editor's object actions that the explorer offers: the dependency panel of an object, its
// quick documentation, and locating the current tab's object in the tree. The windows that show
// dependencies and documentation install their functions here; until one is installed the action
// says the tool isn't available yet.

#include "SQLKit/DataEdit/DBObjectName.h"
#include "SQLKit/Dependencies/DependencyQueries.h"

#include <QUuid>

#include <qcoro/qcorotask.h>

#include <functional>

class QWidget;

namespace orvek {

class EditorWindowModel;

class ObjectActions {
public:
    struct Functions {
        std::function<void(const DBObjectName&, DependencyDirection, const QUuid& serverID)> show;
        std::function<void(const DBObjectName&, const QUuid& serverID, QWidget* anchor)> quickDoc;
        std::function<QCoro::Task<>(EditorWindowModel&)> locate;
    };

    void install(Functions functions) { m_functions = std::move(functions); }

    // The dependency panel of the object: what uses it (usages) or what it uses.
    void show(const DBObjectName& object, DependencyDirection direction, const QUuid& serverID,
              QWidget* window);
    // The quick documentation card of the object, next to `anchor`.
    void quickDoc(const DBObjectName& object, const QUuid& serverID, QWidget* anchor);
    // Shows the current tab's object in the tree; beeps when there is nothing to show.
    QCoro::Task<> locate(EditorWindowModel& editor);

private:
    Functions m_functions;
};

} // namespace orvek
