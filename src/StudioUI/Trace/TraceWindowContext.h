#pragma once
// What a trace window needs of the application beyond its model: the environment its model and
// properties sheet read, the editor window it opens statements in, the settings window, and the
// application's menus for its bar. Every field may be left unset in a test; the window then does
// without (no menus, nothing opens).

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/Trace/TraceViewModel.h"

#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

class QMenuBar;

namespace orvek {

struct TraceWindowContext {
    // The connection, setup and password stores the models read.
    AppEnvironment env;
    // Opens a query tab with the text in the editor window, on the connection when there is one and
    // in the database, and brings the editor window forward.
    std::function<void(std::optional<QUuid> connectionID, const QString& database, const QString& text)>
        openInEditor;
    // Opens the settings window on its Highlighting tab ("Highlight Rules…").
    std::function<void()> openSettings;
    // Puts the application's menus into the window's bar; the File items act on the trace the getter
    // gives (none while the window has no model).
    std::function<void(QMenuBar*, std::function<TraceViewModel*()> trace)> installMenus;
    // The models' delays and clock, and the event table's column-order save; none: real timers and
    // the monotonic clock.
    TraceViewModel::Schedule schedule;
    TraceViewModel::Clock clock;
};

} // namespace orvek
