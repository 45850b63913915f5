#pragma once
// The activity monitor's Processes section: the sessions table with its filter, system-session
// switch and sort keys; the blocking chains; the selected session's statement; and each session's
// menu (kill, plan, copy row, copy statement). The section holds no data of its own: the rows come
// from the model, the filter, switches, sort and selection live in the window's view state, and
// kill and plan go to the window's actions. Refreshes update the rows by session id, so the sort,
// the filter, the selection and the open chain nodes stay; a selection restored after a refresh is
// not the user's and loads nothing.

#include "AppLogic/ActivityMonitor/MonitorQueries.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QSplitter;

namespace orvek {

class ActivityMonitorModel;
class BlockingChainsView;
class MonitorViewState;
class ProcessTable;

class ProcessesSection : public QWidget {
    Q_OBJECT
public:
    ProcessesSection(ActivityMonitorModel& model, MonitorViewState& state, QWidget* parent = nullptr);
    ~ProcessesSection() override;

    QLineEdit* filterField() const { return m_filter; }
    QCheckBox* showSystemBox() const { return m_showSystem; }
    QCheckBox* showChainsBox() const { return m_showChains; }
    ProcessTable* table() const { return m_table; }
    BlockingChainsView* chains() const { return m_chains; }
    QLabel* detailCaption() const { return m_detailCaption; }
    QPlainTextEdit* statementView() const { return m_statement; }
    // The menu of the session, as a right click on its row builds it; no items for none or for a
    // session that has left the list. The section owns it until it closes or the next one.
    QMenu* menuFor(std::optional<int> sessionID);
    // The menu the last right click built (shown only when it has items).
    QMenu* lastMenu() const { return m_menu; }

private:
    void followModel();
    void relist();
    void showDetail();
    void userSelected(std::optional<int> sessionID);
    void chainClicked(int sessionID);
    void openMenu(const QPoint& viewportPoint);

    QPointer<ActivityMonitorModel> m_model;
    MonitorViewState& m_state;
    QLineEdit* m_filter = nullptr;
    QCheckBox* m_showSystem = nullptr;
    QCheckBox* m_showChains = nullptr;
    QSplitter* m_split = nullptr;
    ProcessTable* m_table = nullptr;
    BlockingChainsView* m_chains = nullptr;
    QLabel* m_detailCaption = nullptr;
    QPlainTextEdit* m_statement = nullptr;
    QPointer<QMenu> m_menu;
    // What the section last drew of the model, to tell its changes from the model's other fields'.
    std::vector<MonitorProcess> m_processes;
    std::optional<int> m_own;
    std::optional<SessionDetail> m_detail;
    bool m_shownDetail = false;
};

} // namespace orvek
