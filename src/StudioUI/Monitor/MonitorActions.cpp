#include "StudioUI/Monitor/MonitorActions.h"

#include "AppLogic/Connections/ConnectionsViewModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"

#include <QApplication>

using namespace Qt::Literals::StringLiterals;

namespace orvek::MonitorActions {

void analyzeServer(const QUuid& connectionID, EditorWindowModel& editor,
                   const ConnectionsViewModel& connections) {
    const auto saved = connections.connection(connectionID);
    if (!saved) {
        QApplication::beep();
        return;
    }
    const QString label = saved->name + u" ("_s + saved->host + u',' + QString::number(saved->port) + u')';
    EditorTabModel* tab =
        editor.newTab(connectionID, std::nullopt,
                      u"-- Server analysis of "_s + label + u" isn't available in this version yet.\n"_s);
    if (tab) tab->setTitle(u"Server Analysis: "_s + label);
}

} // namespace orvek::MonitorActions
