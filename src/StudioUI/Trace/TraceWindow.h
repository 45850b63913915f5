#pragma once
// The content of every trace window, live or from a document, over one trace model: the filter
// bar, the row filters, the mode bar, the events or query groups over the details pane and the
// status bar, with the file actions in the toolbar and, for a live trace, the capture controls and
// the first-run flow (the goal at once, else the goal picker). The window title follows the trace's
// title and state. The host stops the trace when the window closes.

#include "AppLogic/Trace/TraceViewModel.h"
#include "StudioUI/Trace/TraceGoalPicker.h"
#include "StudioUI/Trace/TracePropertiesSheet.h"
#include "StudioUI/Trace/TraceWindowContext.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QSplitter;
class QStackedWidget;

namespace orvek {

class CalmTraceBar;
class EventDetailsPane;
class EventTableView;
class FilterChips;
class FilterRowsToggle;
class FilterRowsView;
class QueryGroupsTable;
class TraceGoalPicker;
class TraceStatusBar;
class TraceWindowToolbar;

class TraceWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int tableMinimumHeight = 160;
    static constexpr int detailsMinimumHeight = 110;
    static constexpr int detailsIdealHeight = 200;
    static QString stopQuestion() { return QStringLiteral("Stop the trace to change its properties?"); }
    static QString stopAndEdit() { return QStringLiteral("Stop and Edit"); }

    // `onCloseWindow` closes the window (cancelling the first goal picker or properties sheet).
    TraceWindow(TraceViewModel& model, bool startsWithGoal, std::function<void()> onCloseWindow,
                TraceWindowContext context, QWidget* parent = nullptr);
    ~TraceWindow() override;

    TraceViewModel& model() const { return m_model; }
    // The host's share of the model: each stop or restart the window starts holds it until it
    // ends, so a window closed meanwhile doesn't take the model from under it.
    void setModelOwner(std::weak_ptr<TraceViewModel> owner) { m_owner = std::move(owner); }

    // "Trace running": the state as the window title says it.
    static QString stateText(const TraceViewModel::State& state);
    // "Sales — Trace running".
    static QString titleOf(const TraceViewModel& model);

    bool isLive() const;
    bool isFirstRun() const { return m_firstRun; }

    // The toolbar's and the sheets' roads, for the File menu and tests.
    // Properties… and Columns…: ask first while the trace runs, else open the sheet on the tab.
    void editProperties(PropertiesTab tab);
    // Opens the properties sheet over the saved connection as stored now, starting from what the
    // window shows; nothing for a document.
    void openProperties(PropertiesTab tab);
    void showGoals();
    void stopTrace();

    // Parts, for the hosts and tests.
    TraceWindowToolbar* toolbar() const { return m_toolbar; }
    FilterChips* filterChips() const { return m_chips; }
    FilterRowsToggle* filterRowsToggle() const { return m_rowsToggle; }
    FilterRowsView* filterRowsView() const { return m_rowsView; }
    CalmTraceBar* calmBar() const { return m_calmBar; }
    QSplitter* split() const { return m_split; }
    QStackedWidget* tablePane() const { return m_tables; }
    EventTableView* eventTable() const { return m_events; }
    QueryGroupsTable* queriesTable() const { return m_queries; }
    EventDetailsPane* detailsPane() const { return m_details; }
    TraceStatusBar* statusBar() const { return m_status; }
    QAction* findAction() const { return m_find; }
    // The open sheets; none while closed.
    TraceGoalPicker* goalPicker() const { return m_goalPicker; }
    TracePropertiesSheet* propertiesSheet() const { return m_sheet; }
    TracePropertiesModel* properties() const { return m_properties; }
    // The tab the properties sheet opened on last.
    PropertiesTab propertiesTab() const { return m_propertiesTab; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void firstRunStep();
    void startCapture(std::optional<TraceSetup> setup); // none: the model's setup when the task runs
    void closeGoals();
    void closeProperties();
    void openInEditor(const TraceEvent& event);
    void showViewMode();
    void followSelection();
    void refreshTitle();

    TraceViewModel& m_model;
    std::weak_ptr<TraceViewModel> m_owner;
    bool m_startsWithGoal = false;
    std::function<void()> m_onCloseWindow;
    TraceWindowContext m_context;

    bool m_firstRun = true;
    PropertiesTab m_propertiesTab = PropertiesTab::events;
    bool m_asking = false; // the stop question is up
    bool m_focusedOnce = false;
    QPointer<TraceGoalPicker> m_goalPicker;
    QPointer<TracePropertiesSheet> m_sheet;
    QPointer<TracePropertiesModel> m_properties;

    TraceWindowToolbar* m_toolbar = nullptr;
    FilterChips* m_chips = nullptr;
    FilterRowsToggle* m_rowsToggle = nullptr;
    FilterRowsView* m_rowsView = nullptr;
    CalmTraceBar* m_calmBar = nullptr;
    QSplitter* m_split = nullptr;
    QStackedWidget* m_tables = nullptr;
    EventTableView* m_events = nullptr;
    QueryGroupsTable* m_queries = nullptr;
    EventDetailsPane* m_details = nullptr;
    TraceStatusBar* m_status = nullptr;
    QAction* m_find = nullptr;
};

} // namespace orvek
