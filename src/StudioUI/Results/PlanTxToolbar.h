#pragma once
// The editor window toolbar's group for the selected query tab: the estimated plan, the actual-plan
// and statistics toggles, the transaction mode, and while a transaction may be open a badge with
// Commit and Rollback. Empty unless the selected tab is an SQL query tab with a run model. Owns no
// data: it follows the window model, the tab, its run model and the two settings. Main thread only.

#include "StudioUI/Results/CentredTitle.h"

#include <QMetaObject>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <vector>

class QAction;
class QLabel;

namespace orvek {

class EditorHub;
class EditorTabModel;
class QueryRunModel;

// A toggle drawn as a pressed button while on: accent fill and outline.
class PressedToggle : public QToolButton {
    Q_OBJECT
public:
    PressedToggle(const QString& title, const QString& iconName, const QString& help, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The toolbar repaints on every tab switch; laying the title out again each time was most of
    // the paint.
    CentredTitle m_title;
};

class PlanTxToolbar : public QWidget {
    Q_OBJECT
public:
    explicit PlanTxToolbar(EditorHub& hub, QWidget* parent = nullptr);

    // Whether the group shows its controls.
    bool hasContent() const { return !m_content->isHidden(); }

    QToolButton* estimatedPlan() const { return m_estimated; }
    PressedToggle* actualPlan() const { return m_actual; }
    PressedToggle* statistics() const { return m_statistics; }
    QToolButton* transactionMenu() const { return m_txMenu; }
    QAction* autoMode() const { return m_auto; }
    QAction* manualMode() const { return m_manual; }
    QLabel* badge() const { return m_badge; }
    QToolButton* commit() const { return m_commit; }
    QToolButton* rollback() const { return m_rollback; }

private:
    void follow();  // connects to the selected tab and its run model
    void refresh(); // shows what they hold now

    EditorHub& m_hub;
    QPointer<EditorTabModel> m_tab;
    QPointer<QueryRunModel> m_run;
    std::vector<QMetaObject::Connection> m_followed;
    QWidget* m_content = nullptr;
    QToolButton* m_estimated = nullptr;
    PressedToggle* m_actual = nullptr;
    PressedToggle* m_statistics = nullptr;
    QToolButton* m_txMenu = nullptr;
    QAction* m_auto = nullptr;
    QAction* m_manual = nullptr;
    QLabel* m_badge = nullptr;
    QToolButton* m_commit = nullptr;
    QToolButton* m_rollback = nullptr;
};

} // namespace orvek
