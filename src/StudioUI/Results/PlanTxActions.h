#pragma once
// The plan and transaction actions of the editor window: the estimated plan of the selected tab,
// ending its transaction, the open-transaction question asked before a tab loses its session,
// plan files, and the window's "Plan" menu. Main thread only.

#include "AppLogic/Workspace/TransactionGuard.h"
#include "SQLKit/Plans/PlanDocument.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class QAction;
class QMenu;
class QWidget;

namespace orvek {

class EditorHub;
class EditorTabModel;

namespace PlanTxActions {

// The estimated plan of the selected SQL tab's editor; nothing without one.
void explain(EditorHub& hub);
// Commits or rolls back the selected tab's transaction; the run model reports the outcome.
void endTransaction(EditorHub& hub, bool commit);

// Before an action that ends the tab's session ("closing the tab", "quitting"): asks when a
// transaction may be open, commits or rolls it back, and answers whether the action may go on.
QCoro::Task<bool> settle(EditorHub& hub, EditorTabModel& tab, QString before);
// The question alone.
OpenTransactionChoice ask(EditorTabModel& tab, const QString& before, QWidget* parent = nullptr);

// Opens plan files as plan tabs, one after another; an alert for each that can't be read. The files
// are read and parsed off the main thread, so the tabs open on later turns of the event loop.
QCoro::Task<> open(EditorHub& hub, QStringList paths);
void chooseAndOpen(EditorHub& hub);
// Asks where and writes the plan.
void save(EditorHub& hub, const PlanDocument& document);

// The window's "Plan" menu; its shortcuts follow the keymap through the window's MenuShortcuts.
QMenu* makePlanMenu(EditorHub& hub, QWidget* parent);
// "Open Execution Plan…" for the File menu.
QAction* makeOpenPlanAction(EditorHub& hub, QObject* parent);

} // namespace PlanTxActions
} // namespace orvek
