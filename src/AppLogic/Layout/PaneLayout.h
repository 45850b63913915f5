#pragma once
// How the editor window arranges what surrounds the text: the explorer sidebar and the AI panel (each
// an auto-hiding pane) and the results area of query tabs, docked under the editor or collapsed into a
// bar with an overlay. Also decides what a click and the Escape key do to open overlays.

#include "AppLogic/Layout/AutoHidePane.h"
#include "TextKit/TimeSource.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace orvek {

class UserDefaults;

class PaneLayout : public QObject {
    Q_OBJECT
public:
    using ExplorerMode = AutoHidePane::Mode;
    enum class ResultsMode { docked, hidden, bar, overlay };

    static constexpr double hoverOpenDelay = AutoHidePane::openDelay;
    static constexpr double leaveCloseDelay = AutoHidePane::closeDelay;
    static constexpr double stripWidth = 24;
    static constexpr double defaultResultsHeight = 260;
    static constexpr double minimumResultsHeight = 60;
    // A stored height beyond this (written by something else) is brought back to it.
    static constexpr double maximumResultsHeight = 10000;

    // The panes wait by `time`. The store must outlive the layout.
    PaneLayout(UserDefaults* defaults, std::shared_ptr<TimeSource> time, QObject* parent = nullptr);

    AutoHidePane& explorer() { return *m_explorer; }
    AutoHidePane& ai() { return *m_ai; }
    const AutoHidePane& explorer() const { return *m_explorer; }
    const AutoHidePane& ai() const { return *m_ai; }

    // The explorer, passed through.
    ExplorerMode explorerMode() const { return m_explorer->mode(); }
    bool explorerPinned() const { return m_explorer->pinned(); }
    void setExplorerPinned(bool pinned) { m_explorer->setPinned(pinned); }
    bool sidebarVisible() const { return m_explorer->visible(); }
    bool explorerOverlayOpen() const { return m_explorer->overlayOpen(); }
    bool pointerIsOverExplorer() const { return m_explorer->pointerIsOver(); }
    void toggleSidebar() { m_explorer->toggle(); }
    void showSidebar() { m_explorer->show(); }
    void explorerPointer(bool inside) { m_explorer->pointer(inside); }
    void openExplorerOverlay() { m_explorer->openOverlay(); }
    void beginExplorerHold() { m_explorer->beginHold(); }
    void endExplorerHold() { m_explorer->endHold(); }
    void clickOutside() { m_explorer->closeOverlay(); }

    // The results area.
    bool resultsPinned() const { return m_resultsPinned; }
    // Stores the value and closes the results overlay, also when the value did not change.
    void setResultsPinned(bool pinned);
    bool resultsOverlayOpen() const { return m_resultsOverlayOpen; }
    int resultsPulse() const { return m_resultsPulse; }
    double resultsHeight() const { return m_resultsHeight; }
    bool resultsPointerInside() const { return m_resultsPointerInside; }

    ResultsMode resultsMode(bool tabHidesResults) const;
    // Pinned: the tab's new results-hidden flag, for the caller to keep; unpinned: flips the overlay.
    std::optional<bool> toggleResults(bool tabHidesResults);
    void openResultsOverlay();
    void resultsPointer(bool inside) { m_resultsPointerInside = inside; }
    void runFinished();
    // The user dragged the docked results to `height`; small, non-finite or sub-point changes are ignored.
    void dockedResultsHeight(double height);
    // The text of the collapsed results bar: "Running…", "⚠ Error", "1 row", "⚠ 1,234 rows", or none.
    static std::optional<QString> resultsBadge(std::optional<qint64> rows, bool hasErrors, bool isRunning);

    // Window events.
    void clickInEditor();
    // True when an overlay was open, so the Escape key is used up.
    bool escape();
    void mouseDown();

    // Only the value and its notification; nothing is stored.
    void setResultsOverlayOpen(bool open);
    void setResultsPulse(int pulse);
    void setResultsHeight(double height);

Q_SIGNALS:
    void resultsPinnedChanged();
    void resultsOverlayOpenChanged();
    void resultsPulseChanged();
    void resultsHeightChanged();

private:
    void assignResultsPinned(bool pinned);

    UserDefaults* m_defaults = nullptr;
    bool m_resultsPointerInside = false;
    AutoHidePane* m_explorer = nullptr;
    AutoHidePane* m_ai = nullptr;
    bool m_resultsPinned = true;
    bool m_resultsOverlayOpen = false;
    int m_resultsPulse = 0;
    double m_resultsHeight = defaultResultsHeight;
};

} // namespace orvek
