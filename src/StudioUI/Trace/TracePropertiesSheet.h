#pragma once
// The trace properties sheet: what a trace captures and shows (the Events, Columns and Filters
// tabs over one TracePropertiesModel), the named setups to load, save and delete, and the line that
// says why the setup can't run or what last failed. Run commits the setup and hands it to the
// presenter; Cancel tells the presenter. The sheet never closes itself: Escape and the window's
// close button only call onCancel, and the presenter closes it (close(), accept() or done()), or
// drops the model, which closes it too.
//
// Only Run is a default button, so Return runs the setup when it can and does nothing while Run is
// disabled; Return in a filter entry adds the entry instead.

#include "AppLogic/Environment/AppError.h"
#include "AppLogic/Trace/TracePropertiesModel.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace orvek {

class TraceColumnsTab;
class TraceEventsTab;
class TraceFiltersTab;

enum class PropertiesTab { events, columns, filters };

class TracePropertiesSheet : public QDialog {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> onCancel;
        std::function<void(const TraceSetup&)> onRun;
    };

    // The model stays the presenter's; the sheet opens on `tab`.
    TracePropertiesSheet(TracePropertiesModel& model, PropertiesTab tab, Actions actions,
                         QWidget* parent = nullptr);

    // Shows the sheet window-modally on `window` and returns at once; it deletes itself once
    // closed. Without a window nothing is shown.
    static TracePropertiesSheet* present(TracePropertiesModel& model, PropertiesTab tab, Actions actions,
                                         QWidget* window);

    PropertiesTab currentTab() const;
    QTabWidget* tabs() const { return m_tabs; }
    TraceEventsTab* eventsTab() const { return m_events; }
    TraceColumnsTab* columnsTab() const { return m_columns; }
    TraceFiltersTab* filtersTab() const { return m_filters; }
    QToolButton* loadButton() const { return m_load; }
    QMenu* loadMenu() const { return m_loadMenu; }
    QMenu* deleteMenu() const { return m_deleteMenu; }
    QPushButton* saveAsButton() const { return m_saveAs; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* runButton() const { return m_run; }
    QLabel* messageLabel() const { return m_message; }
    // What the bar says now: the last failure, else why the setup can't run, else why the named
    // setups couldn't be read; empty when all is well.
    QString message() const;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void run();
    void saveAs();
    void remove(const QUuid& id);
    void failed(const AppError& error);
    void rebuildMenus();
    void refresh();

    QPointer<TracePropertiesModel> m_model;
    Actions m_actions;
    std::optional<QString> m_error; // the latest failed action's text, kept while the sheet is open
    QTabWidget* m_tabs = nullptr;
    TraceEventsTab* m_events = nullptr;
    TraceColumnsTab* m_columns = nullptr;
    TraceFiltersTab* m_filters = nullptr;
    QToolButton* m_load = nullptr;
    QMenu* m_loadMenu = nullptr;
    QMenu* m_deleteMenu = nullptr;
    QPushButton* m_saveAs = nullptr;
    QLabel* m_message = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_run = nullptr;
};

} // namespace orvek
