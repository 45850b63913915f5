#pragma once
// The line under an editable grid: Add Row, Delete Row(s), Undo and Redo, the grid's notice or the
// last error, and, while edits are pending, their summary with Review Script…, Discard and Apply;
// without pending edits a hint, or the no-key notice for a table without a key. Every command goes
// to the GridEditModel; while it applies, the bar takes no edit (beep, and the notice says why).

#include "AppLogic/Results/GridRowID.h"
#include "OrvekUI/Style/SymbolLabel.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QToolButton;
class QPushButton;

namespace orvek {

class GridEditModel;

class PendingChangesBar : public QWidget {
    Q_OBJECT
public:
    explicit PendingChangesBar(QWidget* parent = nullptr);

    static constexpr char16_t hint[] =
        u"Double-click or Return edits a cell \u00B7 Ctrl+0 sets NULL \u00B7 paste from a spreadsheet";
    static constexpr char16_t noKey[] =
        u"No key: a row is found by all its values; an edit matching identical rows is rolled back";

    void setEditor(GridEditModel* editor);
    void setSelection(std::vector<GridRowID> selection);
    void setMessage(std::optional<QString> message);
    void refresh();

    // Parts, for the window's tests.
    QToolButton* addButton() const { return m_add; }
    QToolButton* deleteButton() const { return m_delete; }
    QToolButton* undoButton() const { return m_undo; }
    QToolButton* redoButton() const { return m_redo; }
    QPushButton* reviewButton() const { return m_review; }
    QPushButton* discardButton() const { return m_discard; }
    QPushButton* applyButton() const { return m_apply; }
    QLabel* notice() const { return m_notice; }
    QLabel* summary() const { return m_summary; }
    QLabel* trailingLabel() const { return m_trailing; }
    const std::optional<QString>& scriptError() const { return m_scriptError; }

Q_SIGNALS:
    // "Review Script…": the script Apply would run, for the host to open where the user can read it.
    void reviewRequested(const QString& script);

private:
    bool refuseBusy();

    QPointer<GridEditModel> m_editor;
    std::vector<GridRowID> m_selection;
    std::optional<QString> m_message;
    std::optional<QString> m_scriptError;
    QToolButton* m_add = nullptr;
    QToolButton* m_delete = nullptr;
    QToolButton* m_undo = nullptr;
    QToolButton* m_redo = nullptr;
    QLabel* m_notice = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_review = nullptr;
    QPushButton* m_discard = nullptr;
    QPushButton* m_apply = nullptr;
    SymbolLabel* m_trailing = nullptr;
};

} // namespace orvek
