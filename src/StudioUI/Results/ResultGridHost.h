#pragma once
// The grid of one result set of a query tab's last run. It asks the window model whether the result
// maps to one table it can edit and shows the editable grid with the pending changes bar when it
// does, else the read-only grid with a strip that says why. A run in progress always shows the
// read-only grid. The check is keyed by (index, the result's source SQL, running): it runs again
// whenever the key changes, and an answer for an older key is dropped. The results pane's find
// searches whichever grid is shown, and follows when the host swaps them.

#include "AppLogic/Query/ResultEditorState.h"
#include "AppLogic/Results/GridRowID.h"
#include "AppLogic/Results/ResultAnalysis.h"
#include "StudioUI/Results/FindInResults.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QLabel;

namespace orvek {

class ElidedLabel;

class EditableGridView;
class EditorTabModel;
class PendingChangesBar;
class QueryRunModel;
class ResultGridView;
class TabConnections;

class ResultGridHost : public QWidget {
    Q_OBJECT
public:
    struct Key {
        std::int64_t index = 0;
        std::optional<QString> sql;
        bool running = false;
        bool operator==(const Key&) const = default;
    };

    ResultGridHost(TabConnections* model, EditorTabModel* tab, QueryRunModel* run, std::int64_t index,
                   bool dataBars, QWidget* parent = nullptr);

    ResultGridView* grid() const { return m_grid; }
    EditableGridView* editableGrid() const { return m_editable; }
    PendingChangesBar* bar() const { return m_bar; }
    QLabel* readOnlyStrip() const { return m_strip; }
    ElidedLabel* readOnlyReason() const { return m_reason; }
    const std::optional<ResultEditorState>& state() const { return m_state; }
    const std::vector<GridRowID>& selection() const { return m_selection; }
    const std::optional<QString>& message() const { return m_message; }
    void setDataBars(bool on);
    // On: Ctrl+F in either grid asks for the pane's find bar (`findRequested`).
    void setOffersFind(bool on);
    // The pane's search while its find bar is open, none otherwise; the grid shown applies it.
    void setSearch(std::optional<FindInResults> search);
    // Whether the read-only grid is the one shown.
    bool showsReadOnlyGrid() const { return m_readOnlyShown; }
    // Whether either grid is shown (none while the edit check has not answered yet).
    bool showsGrid() const { return m_readOnlyShown || m_editableShown; }
    // The run's results or running state changed: shows what they call for and checks again when
    // the key changed.
    void refresh();
    // The key now; none when the run holds no result set at the index.
    std::optional<Key> key() const;

Q_SIGNALS:
    // The selected rows of the result set (result order) and the column in focus, from either grid.
    void selectionReported(const orvek::GridSelection& selection);
    // The grid shown changed (an edit check's answer swaps the read-only grid for the editable one).
    void gridSwapped();
    // Ctrl+F in the grid shown, and what the search matched in it.
    void findRequested();
    void searchCounted(std::int64_t cells, std::int64_t rows);

private:
    void check(Key key);
    void showState();

    QPointer<TabConnections> m_model;
    QPointer<EditorTabModel> m_tab;
    QPointer<QueryRunModel> m_run;
    std::int64_t m_index = 0;
    ResultGridView* m_grid = nullptr;
    QWidget* m_stripRow = nullptr;
    QLabel* m_strip = nullptr;
    ElidedLabel* m_reason = nullptr;
    EditableGridView* m_editable = nullptr;
    QWidget* m_divider = nullptr;
    PendingChangesBar* m_bar = nullptr;

    std::optional<ResultEditorState> m_state;
    std::optional<Key> m_checked;
    quint64 m_generation = 0;
    // The results changed while the run model applied a slice of its stream.
    bool m_streamBehind = false;
    std::vector<GridRowID> m_selection;
    std::optional<QString> m_message;
    std::optional<FindInResults> m_search;
    bool m_readOnlyShown = false;
    bool m_editableShown = false;
};

} // namespace orvek
