#pragma once
// The content of a data browser tab: the filter rows above; the page in the editable grid with the
// pending changes bar (or the read-only grid for a view or a table that can't be edited, or the
// error with Retry); the row inspector at the right; a footer with paging, the page size, Copy
// SELECT, Open in Editor, reload and the inspector switch. Every action that would replace the page
// runs behind one gate that first settles pending edits with the pending-edits prompt. Shown, the
// view loads the first page when the browser holds no rows and no error, unless edits are pending
// (new rows of an empty table would otherwise be dropped by the load).

#include "AppLogic/Query/ResultSetModel.h"
#include "AppLogic/Results/GridRowID.h"
#include "SQLClient/SQLValue.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QToolButton;

namespace orvek {

class BrowseFilterRows;
class DataBrowserModel;
class EditableGridView;
class EditorTabModel;
class EditorWindowModel;
class PendingChangesBar;
class ResultGridView;
class RowInspector;

class DataBrowserView : public QWidget {
    Q_OBJECT
public:
    DataBrowserView(EditorWindowModel* model, EditorTabModel* tab, DataBrowserModel* browser,
                    QWidget* parent = nullptr);

    // Runs the action once pending edits are settled; not at all when the user cancels or applying
    // them fails.
    void gate(std::function<QCoro::Task<>()> action);
    // Header sort of either grid: the page's column index and direction.
    void sort(int column, bool ascending);
    // Opens the table a foreign-key value leads to, filtered to the referenced row.
    void follow(const QString& column, const std::vector<SQLValue>& row);
    void copySelect();
    void openInEditor();
    // The row handed to the inspector.
    std::optional<std::vector<SQLValue>> inspectedRow() const;
    void setShowInspector(bool on);
    bool showInspector() const { return m_showInspector; }

    BrowseFilterRows* filterRows() const { return m_filters; }
    EditableGridView* editableGrid() const { return m_editable; }
    ResultGridView* readOnlyGrid() const { return m_readOnly; }
    PendingChangesBar* bar() const { return m_bar; }
    RowInspector* inspector() const { return m_inspector; }
    QWidget* errorPanel() const { return m_errorPanel; }
    QLabel* errorText() const { return m_errorText; }
    QPushButton* retryButton() const { return m_retry; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QLabel* rangeLabel() const { return m_range; }
    QComboBox* pageSizeMenu() const { return m_pageSize; }
    QLabel* readOnlyLabel() const { return m_readOnlyLabel; }
    QPushButton* copySelectButton() const { return m_copySelect; }
    QPushButton* openInEditorButton() const { return m_openInEditor; }
    QToolButton* reloadButton() const { return m_reload; }
    QToolButton* inspectorToggle() const { return m_inspectorToggle; }
    QProgressBar* loadingIndicator() const { return m_loading; }
    // The first load ran (or was skipped) when the view was last shown.
    bool firstLoadStarted() const { return m_firstLoadStarted; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void refreshPage();
    void refreshInspector();
    void placeLoading();

    QPointer<EditorWindowModel> m_model;
    QPointer<EditorTabModel> m_tab;
    QPointer<DataBrowserModel> m_browser;

    std::optional<int> m_selectedRow;
    std::optional<GridRowID> m_selectedID;
    std::vector<GridRowID> m_selection;
    std::optional<QString> m_editMessage;
    bool m_showInspector = true;
    bool m_firstLoadStarted = false;
    ResultSetModel m_page;

    BrowseFilterRows* m_filters = nullptr;
    QSplitter* m_split = nullptr;
    QStackedWidget* m_area = nullptr;
    QWidget* m_errorPanel = nullptr;
    QLabel* m_errorText = nullptr;
    QPushButton* m_retry = nullptr;
    ResultGridView* m_readOnly = nullptr;
    QWidget* m_editablePane = nullptr;
    EditableGridView* m_editable = nullptr;
    PendingChangesBar* m_bar = nullptr;
    RowInspector* m_inspector = nullptr;
    QProgressBar* m_loading = nullptr;
    QToolButton* m_previous = nullptr;
    QLabel* m_range = nullptr;
    QToolButton* m_next = nullptr;
    QComboBox* m_pageSize = nullptr;
    QLabel* m_readOnlyLabel = nullptr;
    QPushButton* m_copySelect = nullptr;
    QPushButton* m_openInEditor = nullptr;
    QToolButton* m_reload = nullptr;
    QToolButton* m_inspectorToggle = nullptr;
};

} // namespace orvek
