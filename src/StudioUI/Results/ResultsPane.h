#pragma once
// The lower half of a query tab: a row of tabs (one per result set, "Messages", "Execution plan",
// "Statistics"), the status text and the pane's actions, and below it the view of the selected tab.
// It follows the tab's run model and picks the tab by itself as a run starts, streams and ends:
// Messages when a run starts, the first result set when it arrives, Execution plan for plans
// without results, Messages for errors without results. Main thread only.

#include "AppLogic/IndexCatalog/IndexAdviceProvider.h"
#include "AppLogic/Results/ResultAnalysis.h"
#include "SQLKit/Plans/PlanDocument.h"
#include "StudioUI/Results/FindInResults.h"
#include "StudioUI/Results/ResultExporter.h"
#include "StudioUI/Results/ResultsTabStrip.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QProgressBar;
class QToolButton;

namespace orvek {

class EditorTabModel;
class FindInResultsBar;
class MessagesList;
class PaneLayout;
class PersistedToggle;
class QueryRunModel;
class ResultGridHost;
class ResultGridView;
class SelectionSummaryBar;
class TabConnections;

// The editor window and this query tab, handed on to the editable grid host.
struct ResultsPaneEditing {
    TabConnections* model = nullptr;
    EditorTabModel* tab = nullptr;
};

struct ResultsPaneInputs {
    QueryRunModel* run = nullptr;
    std::function<void(int line)> onJumpToLine;
    PaneLayout* panes = nullptr;
    std::function<void()> onHide;
    // Given: result sets show through the editable grid host (find searches the grid it shows).
    std::optional<ResultsPaneEditing> editing;
    std::function<void(QString name, std::optional<int> line)> onDeclare;
    // The data-bars setting; none: the shared "resultsDataBars".
    PersistedToggle* dataBars = nullptr;
    // Saves a plan of the Execution plan tab.
    std::function<void(const PlanDocument&)> onSavePlan;
    // The Execution plan tab's index suggestions and their Open Script; none: no suggestions.
    QPointer<IndexAdviceProvider> indexAdvice;
    std::function<void(const QString&)> onOpenScript;
    // Asks the assistant to review the Execution plan tab's plans. The plan view offers it only
    // when `assistantReady` holds at the moment the view is built; none: no such action.
    std::function<void(const std::vector<PlanDocument>&)> onAskAI;
    std::function<bool()> assistantReady;
};

class ResultsPane : public QWidget {
    Q_OBJECT
public:
    static constexpr int messagesTag = -1;
    static constexpr int planTag = -2;
    static constexpr int statisticsTag = -3;

    explicit ResultsPane(ResultsPaneInputs inputs, QWidget* parent = nullptr);
    ~ResultsPane() override;

    int tab() const { return m_tab; }
    void setTab(int tag);
    const FindInResults& find() const { return m_find; }
    bool showFind() const { return m_showFind; }
    void setShowFind(bool on);
    void setFind(FindInResults find);
    std::pair<std::int64_t, std::int64_t> findCount() const { return m_findCount; }
    const GridSelection& gridSelection() const { return m_gridSelection; }
    // How exports run (window, defaults, desktop actions); the pane's window by default.
    ResultExportContext exportContext;

    // The tabs as shown: (title, tag, badge).
    using TabButton = ResultsTabStrip::Tab;
    std::vector<TabButton> tabButtons() const;
    QString status() const;
    static QString elapsedText(std::chrono::milliseconds elapsed);
    // The sheets of the export menu's items.
    std::optional<ExportSheet> currentSheet() const;
    std::vector<ExportSheet> allSheets() const;
    void exportCurrent(ResultExport::Format format);
    void exportAll();
    // Every export of the pane and its grids, through the export context.
    void exportSheets(ResultExport::Format format, std::vector<ExportSheet> sheets);

    // The widgets, for the window and for tests.
    ResultsTabStrip* tabStrip() const { return m_strip; }
    QToolButton* findButton() const { return m_findButton; }
    QToolButton* exportButton() const { return m_exportButton; }
    QWidget* analysisMenu() const { return m_analysis; }
    QWidget* optionsMenu() const { return m_options; }
    QWidget* hideButton() const { return m_hide; }
    QProgressBar* progress() const { return m_progress; }
    QLabel* statusLabel() const { return m_status; }
    FindInResultsBar* findBar() const { return m_findBar; }
    ResultGridView* grid() const;
    ResultGridHost* gridHost() const { return m_host; }
    MessagesList* messagesList() const { return m_messages; }
    SelectionSummaryBar* summaryBar() const { return m_summary; }
    QWidget* content() const { return m_current; }

Q_SIGNALS:
    // An export the pane started has ended: the file written, or not (refused, cancelled, failed),
    // after its notice or alert was answered.
    void exportFinished(bool written);

private:
    void resultsChanged();
    void planDocumentsChanged();
    void runningChanged();
    void rebuildTabRow();
    void readNewMessages();
    void syncResultButtons();
    void updateContent();
    // Takes a view out of the pane at once and deletes it once the event being handled is done.
    void dropLater(QWidget* view);
    // The find bar over a result grid while find is on: the pane's own, or the one a query tab's host shows.
    void updateFindBar();
    void findCounted(std::int64_t cells, std::int64_t rows);
    // Ctrl+F in a grid: the bar opens with its field focused.
    void findFromGrid();
    void updateStatus();
    void updateSummary();
    // The selection the summary bar sums up.
    void showSelection(const GridSelection& selection);
    bool namesResult(int tag) const;
    QString sheetName(std::int64_t index) const;
    ExportSheet exportSheet(std::int64_t index) const;

    ResultsPaneInputs m_in;
    QPointer<QueryRunModel> m_run;
    PersistedToggle* m_dataBars = nullptr;
    int m_tab = messagesTag;
    FindInResults m_find;
    bool m_showFind = false;
    std::pair<std::int64_t, std::int64_t> m_findCount{0, 0};
    GridSelection m_gridSelection;
    // The watched values, to react to changes only.
    size_t m_resultCount = 0;
    size_t m_planCount = 0;
    bool m_running = false;
    // The row is kept in step with the run one change at a time: a result set that arrives adds its
    // tab and leaves the others be (thousands of sets arrive in one run).
    bool m_resultsNumbered = false;
    // What the run's messages hold, each message read once: how many are read (and the last one's
    // id, to notice a cleared list refilled), whether one is an error, where the last timing line is.
    size_t m_messagesRead = 0;
    std::int64_t m_lastMessageID = -1;
    bool m_anyError = false;
    std::optional<size_t> m_lastTiming;
    int m_hostTab = -100;
    // Results or messages changed while the run model applied a slice of its stream.
    bool m_streamBehind = false;

    ResultsTabStrip* m_strip = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_status = nullptr;
    QToolButton* m_findButton = nullptr;
    QWidget* m_analysis = nullptr;
    QToolButton* m_exportButton = nullptr;
    QWidget* m_options = nullptr;
    QWidget* m_hide = nullptr;
    QBoxLayout* m_actions = nullptr;
    QBoxLayout* m_body = nullptr;
    FindInResultsBar* m_findBar = nullptr;
    QWidget* m_findDivider = nullptr;
    ResultGridView* m_grid = nullptr;
    ResultGridHost* m_host = nullptr;
    MessagesList* m_messages = nullptr;
    QWidget* m_plan = nullptr;
    QWidget* m_statistics = nullptr;
    QWidget* m_summaryDivider = nullptr;
    SelectionSummaryBar* m_summary = nullptr;
    QWidget* m_current = nullptr;
};

} // namespace orvek
