#pragma once
// The content of a schema compare tab: a header with the state of the comparison and its commands,
// the compared objects grouped by kind with a check box each, a name filter and a kinds menu, and the
// selected object's two definitions side by side in the tab's compare editors. Everything shown is
// read from the compare model; the editors belong to the tab's cache entry and outlive this view.
// "Generate Update Script" only opens the script in a new query tab. Main thread only.

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeView;

namespace orvek {

class CompareEditorsController;
class SchemaCompareModel;
class SchemaCompareTreeModel;
class ToolTabs;

class SchemaCompareTabView : public QWidget {
    Q_OBJECT
public:
    SchemaCompareTabView(ToolTabs& model, SchemaCompareModel& compare, CompareEditorsController& editors,
                         QWidget* parent = nullptr);
    ~SchemaCompareTabView() override;

    // "No differences", "1 difference", "<n> differences".
    static QString countText(int changed);

    QLabel* statusLabel() const { return m_statusLabel; }
    QProgressBar* progress() const { return m_progress; }
    QLabel* progressLabel() const { return m_progressLabel; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* swapButton() const { return m_swap; }
    QPushButton* againButton() const { return m_again; }
    QToolButton* ignoreButton() const { return m_ignore; }
    QCheckBox* showSame() const { return m_showSame; }
    QCheckBox* includeDrops() const { return m_includeDrops; }
    QPushButton* generateButton() const { return m_generate; }
    QLineEdit* filterField() const { return m_filter; }
    QToolButton* kindsButton() const { return m_kinds; }
    QTreeView* tree() const { return m_tree; }
    SchemaCompareTreeModel* treeModel() const { return m_treeModel; }
    QLabel* listNote() const { return m_listNote; }
    QLabel* sourceTitle() const { return m_sourceTitle; }
    QLabel* targetTitle() const { return m_targetTitle; }
    QLabel* diffPlaceholder() const { return m_placeholder; }
    CompareEditorsController& editors() const { return *m_editors; }
    // The section header's "All" and "None" of a kind's section; none when the kind lists nothing.
    QPushButton* sectionButton(int section, bool all) const;
    int diffRefreshes() const { return m_refreshes; }

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader();
    QStackedWidget* buildStatus(QWidget* header);
    QToolButton* buildIgnoreButton(QWidget* header);
    QWidget* buildTreePane(QWidget* split, SchemaCompareModel& compare);
    QToolButton* buildKindsButton(QWidget* treePane);
    QTreeView* buildTree(QWidget* treePane, SchemaCompareModel& compare);
    QWidget* buildDiffPane(QWidget* split, CompareEditorsController& editors);
    void wireControls();
    void wireModel(SchemaCompareModel& compare);
    void followPhase();
    void followGroups();
    void followSelection();
    void followSides();
    void refreshDiff();
    void placeNote();

    QPointer<ToolTabs> m_model;
    QPointer<SchemaCompareModel> m_compare;
    CompareEditorsController* m_editors = nullptr;
    QPointer<QWidget> m_panes;
    QWidget* m_paneHost = nullptr;
    SchemaCompareTreeModel* m_treeModel = nullptr;

    QStackedWidget* m_status = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusLabel = nullptr;
    QProgressBar* m_progress = nullptr;
    QLabel* m_progressLabel = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_swap = nullptr;
    QPushButton* m_again = nullptr;
    QToolButton* m_ignore = nullptr;
    QCheckBox* m_showSame = nullptr;
    QCheckBox* m_includeDrops = nullptr;
    QPushButton* m_generate = nullptr;
    QLineEdit* m_filter = nullptr;
    QToolButton* m_kinds = nullptr;
    QTreeView* m_tree = nullptr;
    QLabel* m_listNote = nullptr;
    QLabel* m_sourceTitle = nullptr;
    QLabel* m_targetTitle = nullptr;
    QLabel* m_placeholder = nullptr;
    bool m_selecting = false;
    int m_refreshes = 0;
};

} // namespace orvek
