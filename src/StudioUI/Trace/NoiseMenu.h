#pragma once
// The trace bar's noise menu: a borderless pull-down whose label says how many stored events are
// hidden as background noise right now, and whose items hide or show each of the four kinds (with
// the number of stored events of each), show everything or hide all noise. It reads and changes
// only the window's trace model, and follows it as events arrive.

#include "Persistence/Trace/NoiseRule.h"

#include <QPointer>
#include <QToolButton>

#include <map>

class QAction;
class QMenu;

namespace orvek {

class TraceViewModel;

class NoiseMenu : public QToolButton {
    Q_OBJECT
public:
    explicit NoiseMenu(TraceViewModel& model, QWidget* parent = nullptr);

    // "No noise hidden", or "Hiding 1 noise event", "Hiding 1,234 noise events" in the user's locale.
    static QString label(qint64 hiddenCount);
    // "Hide Connection resets  (3)": two spaces before the count.
    static QString itemText(NoiseRule rule, qint64 count);

    QMenu* noiseMenu() const { return m_menu; }
    QAction* ruleItem(NoiseRule rule) const { return m_items.at(rule); }
    QAction* showEverythingItem() const { return m_showEverything; }
    QAction* hideAllItem() const { return m_hideAll; }
    // The symbol of the label of the moment.
    QString symbol() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    QPointer<TraceViewModel> m_model;
    QMenu* m_menu = nullptr;
    QAction* m_heading = nullptr;
    std::map<NoiseRule, QAction*> m_items;
    QAction* m_showEverything = nullptr;
    QAction* m_hideAll = nullptr;
};

} // namespace orvek
