#include "AppLogic/ProblemsTab/ProblemsTabModel.h"

namespace orvek {

ProblemsTabModel::ProblemsTabModel(AnalysisReport report, QObject* parent)
    : QObject(parent)
    , m_report(std::move(report)) {}

void ProblemsTabModel::setReport(AnalysisReport report) {
    const bool changed = !(report == m_report);
    m_report = std::move(report);
    if (changed) Q_EMIT reportChanged();
}

} // namespace orvek
