#pragma once
// A Problems tab: one analysis report with its summary ("N problems in M files"), a toggle per
// severity showing the report's counts (filters never change them), "Copy as CSV" of what the
// filters show, and the findings grouped by rule. A double click on a finding takes the user to it:
// the file it came from, or the tab whose text was analysed, with the finding selected; a finding
// whose range the text no longer reaches goes to its line. A new report for the tab redraws it;
// the filters and the selection stay as the user left them. Main thread only.
//
// The list draws only the rows in view, so a report of tens of thousands of findings opens at once.

#include "AppLogic/FolderAnalysis/AnalysisReportGroups.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QIcon;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeView;

namespace orvek {

class EditorHub;
class ProblemsTabModel;
class ProblemsListModel;

class ProblemsTabView : public QWidget {
    Q_OBJECT
public:
    ProblemsTabView(EditorHub& hub, ProblemsTabModel& problems, QWidget* parent = nullptr);
    ~ProblemsTabView() override;

    const QSet<SQLDiagnostic::Severity>& shown() const { return m_shown; }
    void setShown(SQLDiagnostic::Severity severity, bool on);
    std::optional<QUuid> selection() const;

    // Goes to the finding (see the header comment); the system beep when it can't be reached.
    void open(const AnalysisProblem& problem);

    QLabel* summary() const { return m_summary; }
    QToolButton* filter(SQLDiagnostic::Severity severity) const;
    QPushButton* copyButton() const { return m_copy; }
    QTreeView* list() const { return m_list; }
    QLabel* emptyText() const { return m_empty; }
    // The list's row of a problem; none when the filters hide it.
    std::optional<int> rowOf(const QUuid& problem) const;
    // The text of a row as drawn: a group's title, or a finding's columns joined by tabs.
    QString rowText(int row) const;

    static QString summaryText(const AnalysisReport& report);
    static QString groupTitle(const AnalysisReportGroup& group);
    static QColor severityColor(SQLDiagnostic::Severity severity, const QPalette& palette);
    static QIcon severityIcon(SQLDiagnostic::Severity severity, const QPalette& palette);

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void updateHeader();
    void copyCSV();

    EditorHub& m_hub;
    QPointer<ProblemsTabModel> m_problems;
    QSet<SQLDiagnostic::Severity> m_shown;
    QLabel* m_summary = nullptr;
    QToolButton* m_filters[3] = {};
    QPushButton* m_copy = nullptr;
    QStackedWidget* m_body = nullptr;
    QTreeView* m_list = nullptr;
    QLabel* m_empty = nullptr;
    ProblemsListModel* m_model = nullptr;
};

} // namespace orvek
