#pragma once
// The toolbar of a trace window. A live trace leads with its capture controls (Stop or Run, Pause
// or Resume, Clear) and offers Properties… and Columns…; every trace window ends with Highlight
// Rules…, Save and Export. The bar shows what the model's state allows and nothing more: one key,
// Ctrl+P, pauses a capturing trace and resumes a paused one, so it is bound only on whichever of
// the two actions is shown (two actions sharing a key would fire neither).

#include <QToolBar>

class QAction;
class QMenu;
class QToolButton;

namespace orvek {

class TraceViewModel;

class TraceWindowToolbar : public QToolBar {
    Q_OBJECT
public:
    // The capture controls exist only for a live trace (a model with a saved connection).
    explicit TraceWindowToolbar(TraceViewModel& model, QWidget* parent = nullptr);

    // The capture controls; none for a trace opened from a document.
    QAction* stopAction() const { return m_stop; }
    QAction* runAction() const { return m_run; }
    QAction* pauseAction() const { return m_pause; }
    QAction* resumeAction() const { return m_resume; }
    QAction* clearAction() const { return m_clear; }
    QAction* propertiesAction() const { return m_properties; }
    QAction* columnsAction() const { return m_columns; }
    // In every trace window.
    QAction* highlightRulesAction() const { return m_highlight; }
    QAction* saveAction() const { return m_save; }
    QToolButton* exportButton() const { return m_exportButton; }
    QMenu* exportMenu() const { return m_exportMenu; }
    QAction* exportCSVAction() const { return m_exportCSV; }
    QAction* exportJSONAction() const { return m_exportJSON; }

    // The button that shows an action in the bar.
    QToolButton* buttonOf(QAction* action) const;

Q_SIGNALS:
    void stopRequested();
    void runRequested(); // opens the goal picker
    void propertiesRequested();
    void columnsRequested();
    void highlightRulesRequested();
    void saveRequested();
    void exportCSVRequested();
    void exportJSONRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    QAction* addButton(const QString& title, const QString& symbol, const QString& objectName);
    void refresh();
    void refreshIcons();

    TraceViewModel& m_model;
    QAction* m_stop = nullptr;
    QAction* m_run = nullptr;
    QAction* m_pause = nullptr;
    QAction* m_resume = nullptr;
    QAction* m_clear = nullptr;
    QAction* m_properties = nullptr;
    QAction* m_columns = nullptr;
    QAction* m_highlight = nullptr;
    QAction* m_save = nullptr;
    QToolButton* m_exportButton = nullptr;
    QMenu* m_exportMenu = nullptr;
    QAction* m_exportCSV = nullptr;
    QAction* m_exportJSON = nullptr;
};

} // namespace orvek
