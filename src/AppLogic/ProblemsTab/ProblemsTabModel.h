#pragma once
// The model of a Problems tab: the analysis report it shows. Main thread.

#include "AppLogic/FolderAnalysis/FolderAnalysis.h"

#include <QObject>

namespace orvek {

class ProblemsTabModel : public QObject {
    Q_OBJECT
public:
    explicit ProblemsTabModel(AnalysisReport report, QObject* parent = nullptr);
    const AnalysisReport& report() const { return m_report; }
    // An equal report (problem ids aside) still replaces the stored one, without a notification.
    void setReport(AnalysisReport report);

Q_SIGNALS:
    void reportChanged();

private:
    AnalysisReport m_report;
};

} // namespace orvek
