#pragma once
// The button that opens and closes a trace window's row filters (Ctrl+Alt+F), "Filter rows (N)"
// while N conditions are in force. Checked while the panel is open; the window joins its toggled()
// to FilterRowsView::setExpanded. The count follows the model's row conditions, so a closed panel
// still shows that rows are being filtered.

#include "Persistence/Trace/RowCondition.h"

#include <QPointer>
#include <QToolButton>

#include <vector>

class QShortcut;

namespace orvek {

class TraceViewModel;

class FilterRowsToggle : public QToolButton {
    Q_OBJECT
public:
    explicit FilterRowsToggle(TraceViewModel& model, QWidget* parent = nullptr);
    ~FilterRowsToggle() override;

    // The conditions in force: switched on and complete. The others let every row through.
    static int countInForce(const std::vector<RowCondition>& conditions);

    int count() const { return m_count; }
    // The symbol drawn beside the title: the outline filter, or the filled one while any condition
    // is in force.
    QString symbol() const;
    QShortcut* shortcut() const { return m_shortcut; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
    void paintSymbol();

    QPointer<TraceViewModel> m_model;
    QShortcut* m_shortcut = nullptr;
    int m_count = -1;
};

} // namespace orvek
