// Server report tabs and the query tabs of their fix scripts.

#include "AppLogic/ServerAnalysis/ServerReportModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

EditorTabModel* EditorWindowModel::openServerReport(std::shared_ptr<ServerReportModel> model) {
    for (auto entry = serverReports.begin(); entry != serverReports.end();) {
        if (tab(entry.key()))
            ++entry;
        else
            entry = serverReports.erase(entry);
    }
    for (EditorTabModel* open : tabs()) {
        if (open->kind().kind != EditorTabKind::Case::serverReport || open->title() != model->title())
            continue;
        serverReports.insert(open->id(), std::move(model));
        setSelectedTabID(open->id());
        // Same tab, new model: the views showing the tab must follow it.
        Q_EMIT tabsChanged();
        return open;
    }
    auto made = std::make_unique<EditorTabModel>(QUuid::createUuid(), EditorTabKind::serverReport,
                                                 model->title(), QString(), std::nullopt, std::nullopt);
    serverReports.insert(made->id(), std::move(model));
    return adopt(std::move(made));
}

std::shared_ptr<ServerReportModel> EditorWindowModel::serverReport(const EditorTabModel& tab) const {
    return serverReports.value(tab.id());
}

EditorTabModel* EditorWindowModel::openFix(const ServerFinding& finding, std::optional<QUuid> serverID) {
    if (!finding.fixScript) return nullptr;
    EditorTabModel* opened = newTab(serverID, finding.fixDatabase, *finding.fixScript);
    opened->setTitle(u"Fix: "_s + finding.title);
    return opened;
}

} // namespace orvek
