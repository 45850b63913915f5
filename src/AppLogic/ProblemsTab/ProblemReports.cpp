#include "AppLogic/ProblemsTab/ProblemReports.h"

#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/TabOpener.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

EditorTabModel* ProblemReports::openProblems(const AnalysisReport& report) {
    const QString title = u"Problems: "_s + report.title;
    for (EditorTabModel* tab : m_window.tabs()) {
        if (tab->kind() != EditorTabKind::problems || tab->title() != title) continue;
        const auto model = m_byTab.find(tab->id());
        if (model == m_byTab.end()) break; // left open as it is; a new tab goes beside it
        (*model)->setReport(report);
        m_window.setSelectedTabID(tab->id());
        return tab;
    }
    QSet<QUuid> open;
    for (EditorTabModel* tab : m_window.tabs())
        open.insert(tab->id());
    for (auto it = m_byTab.begin(); it != m_byTab.end();) {
        if (!open.contains(it.key()))
            it = m_byTab.erase(it);
        else
            ++it;
    }
    auto tab = std::make_unique<EditorTabModel>(QUuid::createUuid(), EditorTabKind::problems, title,
                                                QString(), std::nullopt, std::nullopt);
    m_byTab.insert(tab->id(), std::make_shared<ProblemsTabModel>(report));
    return m_window.adopt(std::move(tab));
}

ProblemsTabModel* ProblemReports::problems(const EditorTabModel& tab) const {
    const auto it = m_byTab.find(tab.id());
    return it == m_byTab.end() ? nullptr : it->get();
}

std::optional<AnalysisReport> ProblemReports::problemsReport(const EditorTabModel& tab) const {
    if (const ProblemsTabModel* model = problems(tab)) return model->report();
    return std::nullopt;
}

} // namespace orvek
