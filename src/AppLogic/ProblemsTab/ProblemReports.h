#pragma once
// The Problems tabs of one editor window and their models. One report title has one tab: a later
// report of the same title replaces the earlier one in place. Kept beside the window model (one
// table per window rather than one per process). Main thread.

#include "AppLogic/ProblemsTab/ProblemsTabModel.h"

#include <QHash>
#include <QUuid>

#include <memory>

namespace orvek {

class EditorTabModel;
class TabOpener;

class ProblemReports {
public:
    explicit ProblemReports(TabOpener& window)
        : m_window(window) {}

    // The tab now showing the report, selected; titled "Problems: " and the report's title.
    EditorTabModel* openProblems(const AnalysisReport& report);
    ProblemsTabModel* problems(const EditorTabModel& tab) const;
    std::optional<AnalysisReport> problemsReport(const EditorTabModel& tab) const;
    qsizetype modelCount() const { return m_byTab.size(); }

private:
    TabOpener& m_window;
    QHash<QUuid, std::shared_ptr<ProblemsTabModel>> m_byTab;
};

} // namespace orvek
