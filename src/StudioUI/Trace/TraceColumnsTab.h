#pragma once
// The "Columns" tab of the trace properties sheet: the grid's columns in two lists, "Available"
// (always in the fixed column order) and the shown ones in their order, with a button and a double
// click each way, and the shown rows dragged to reorder them.
//
// Each list's selection is held here as a column, not a row: the lists are redrawn from the model
// after every change, and a selection keeps naming its column even when a double click has moved
// that column to the other list. Only the buttons empty their own list's selection.

#include "AppLogic/Trace/TracePropertiesModel.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class QListWidget;
class QToolButton;

namespace orvek {

class TraceColumnsTab : public QWidget {
    Q_OBJECT
public:
    explicit TraceColumnsTab(TracePropertiesModel& model, QWidget* parent = nullptr);

    QListWidget* availableList() const { return m_available; }
    QListWidget* shownList() const { return m_shown; }
    QToolButton* showButton() const { return m_showButton; }
    QToolButton* hideButton() const { return m_hideButton; }
    const std::optional<Column>& availableSelection() const { return m_availableSelection; }
    const std::optional<Column>& shownSelection() const { return m_shownSelection; }

    // What a drop of dragged shown rows does: the rows at `offsets` land before the row
    // `destination` (both counted before the move), the gap under the point `at` of the list's
    // viewport.
    void moveShown(const QSet<int>& offsets, int destination);
    int shownDropDestination(const QPoint& at) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void restyle();
    void showSelected();
    void hideSelected();
    void takeSelection(QListWidget* list, std::optional<Column>& selection);

    QPointer<TracePropertiesModel> m_model;
    QListWidget* m_available = nullptr;
    QListWidget* m_shown = nullptr;
    QToolButton* m_showButton = nullptr;
    QToolButton* m_hideButton = nullptr;
    std::optional<Column> m_availableSelection;
    std::optional<Column> m_shownSelection;
};

} // namespace orvek
