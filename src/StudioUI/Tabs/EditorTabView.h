#pragma once
// What an editor group shows for a query tab: the banners (file changed on disk, another dialect),
// the tab's editor and, for SQL, the results area below it in a split the user can drag. Holds no
// state of its own: the editor comes from the controller caches, so rebuilding the view keeps it.

#include "StudioUI/Hubs/EditorHub.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QSplitter;
class QVBoxLayout;

namespace orvek {

class SQLEditorController;
class DialectBanner;
class EditorTabModel;
class QueryRunModel;
class ResultsBar;

class EditorTabView : public QWidget {
    Q_OBJECT
public:
    EditorTabView(EditorHub& hub, EditorTabModel& tab, std::shared_ptr<SQLEditorController> controller,
                  QWidget* parent = nullptr);
    ~EditorTabView() override;

    SQLEditorController& controller() const { return *m_controller; }
    EditorTabModel* tab() const;
    DialectBanner* dialectBanner() const { return m_dialectBanner; }
    QWidget* conflictBanner() const { return m_conflict; }
    // The line over the editor saying its text is shown without colours (too large to colour).
    QLabel* colouringNote() const { return m_colouringNote; }
    // The results area under an SQL editor; none for other languages.
    QWidget* results() const { return m_results; }
    QSplitter* split() const { return m_split; }
    // The collapsed results strip, shown while the results are not docked.
    ResultsBar* resultsBar() const { return m_bar; }
    // Where the results are shown over the editor while the overlay is open.
    QWidget* resultsOverlay() const { return m_overlay; }

    // What the results bar lists and shows for a run model (none: the tab has no connection).
    static QStringList barTitles(const QueryRunModel* run);
    static bool hasErrors(const QueryRunModel* run);
    static std::optional<QString> barBadge(const QueryRunModel* run);

protected:
    void resizeEvent(QResizeEvent* event) override;
    // The overlay's hover and the docked results' height go to the pane layout.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    void rebuildResults();
    void languageChanged();
    // Places the results by the pane layout's mode for this tab.
    void arrange();
    void updateBar();
    void watchRun();
    // The run's results, messages or plans changed: the bar and the split follow.
    void runOutputChanged();
    // The docked results' height, when they are docked and shown.
    void reportDockedHeight();
    // Editor above results: 340 over 260 until the tab has results; then the editor keeps what its
    // script needs (within 140 and two fifths of the split) and the results take the rest, until
    // the user drags the split.
    void splitForResults();
    QList<int> splitSizes() const;
    bool hasResults() const;

    QPointer<EditorHub> m_hub;
    QPointer<EditorTabModel> m_tab;
    std::shared_ptr<SQLEditorController> m_controller;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_conflict = nullptr;
    DialectBanner* m_dialectBanner = nullptr;
    QLabel* m_colouringNote = nullptr;
    QSplitter* m_split = nullptr;
    QWidget* m_results = nullptr;
    bool m_wasRunning = false;
    // The run's output changed while its model applied a slice of its stream.
    bool m_streamBehind = false;
    // The user dragged the split: it is theirs from then on.
    bool m_userSplit = false;
    // The results came while the split had no height yet: it is divided once it has one.
    bool m_splitPending = false;
    // The split was already divided for results.
    bool m_splitForResults = false;
    bool m_autoSplitting = false;
    ResultsBar* m_bar = nullptr;
    QWidget* m_overlay = nullptr;
    QList<QMetaObject::Connection> m_runWatch;
};

} // namespace orvek
