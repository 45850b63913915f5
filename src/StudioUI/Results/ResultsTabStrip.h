#pragma once
// The results pane's row of tabs: one per result set, then the pane's own tabs ("Messages",
// "Execution plan", "Statistics"). One widget draws them all, as wide as the pane leaves it and
// scrolled sideways by the wheel when they do not fit (the row never widens the window). When they do
// not fit, a "▾" button at the row's end lists every tab to jump to. With keyboard focus (Tab or a
// click reaches it) the arrows, Home and End, and Ctrl+PgUp/PgDn select the neighbouring, first and last
// tabs, and Alt+Down opens the list.
//
// A run can bring thousands of result sets, so a result set's tab is a width, never a widget, and its
// title is asked for when it is drawn or measured: adding one costs the same however many there are,
// a hundred thousand keep no title each, and a paint measures and draws only the tabs in sight
// (those past the row's end are measured when something asks where they are). Screen readers see a
// page tab list with a page tab for each, which they can press.

#include "StudioUI/Results/TabTitleWidths.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace orvek {

class ResultsTabList;

class ResultsTabStrip : public QWidget {
    Q_OBJECT
public:
    struct Tab {
        QString title;
        int tag = 0;
        bool badge = false;
        bool operator==(const Tab&) const = default;
    };

    explicit ResultsTabStrip(QWidget* parent = nullptr);

    // The result sets' tabs come first, each tagged with its index and titled by `resultTitles`; they
    // are added at the end and dropped from the end.
    using ResultTitles = std::function<QString(int index)>;
    void setResultTitles(ResultTitles titles);
    int resultCount() const { return int(m_resultWidths.size()); }
    void setResultCount(int count);
    // Any result tab's title may have changed: they are measured again.
    void resultTitlesChanged();
    // The pane's own tabs, after the result sets.
    std::vector<Tab> fixedTabs() const;
    void setFixedTabs(std::vector<Tab> tabs);

    static constexpr int noTab = std::numeric_limits<int>::min();
    // The selected tab, drawn with the accent band; none when no tab carries the tag.
    int current() const { return m_current; }
    void setCurrent(int tag);
    // Scrolls the row so the tab is in sight, now and after the strip is next resized.
    void reveal(int tag);
    // Every tab in order, as drawn.
    std::vector<Tab> tabs() const;
    int count() const { return resultCount() + int(m_fixed.size()); }
    Tab tab(int index) const;
    std::optional<int> indexAt(QPoint point) const;
    bool contains(int tag) const { return indexOf(tag).has_value(); }
    std::optional<QString> title(int tag) const;
    // Where the tab is drawn, in the strip's coordinates (it may lie outside the strip's rect).
    std::optional<QRect> tabRect(int tag) const;
    int scrollOffset() const { return m_offset; }
    // The width all the tabs need side by side (measuring every one of them).
    int contentWidth() const;
    // How many tabs have been measured so far: those in sight and before them, not the thousands past
    // the row's end.
    int measuredCount() const;
    // The "▾" button that lists every tab: shown while the tabs do not all fit.
    bool hasListButton() const;
    QRect listButtonRect() const;
    // Opens the list of every tab under the button; the open list, while it is open.
    void openList();
    ResultsTabList* openedList() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // A click on a tab (the selected one too), or a tab chosen by the keys or the list.
    void tabClicked(int tag);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Placed {
        Tab tab;
        // Measured when first placed, again after a change of font.
        mutable int width = -1;
    };
    int tagAt(int index) const;
    // Where the tab's measured width is kept (-1: not measured yet).
    int& widthSlot(int index) const;
    std::optional<int> indexOf(int tag) const;
    // The tab's left edge and width, measuring the tabs before it that were not placed yet.
    int leftOf(int index) const;
    int widthOf(int index) const;
    // The right edge of the tabs, measuring them only until it passes `bound`: the exact content
    // width when it is at most `bound`, else some edge beyond it. A run may bring a hundred thousand
    // tabs, and shaping each title costs far more than adding the set did.
    int widthUpTo(int bound) const;
    int tabHeight() const;
    // The width the tabs are drawn in: the strip's, less the list button's when it shows.
    int tabsWidth() const;
    // Selects the tab `step` places from the selected one (or the first or last), as a click would.
    void step(int by);
    void choose(int index);
    void remeasure();
    void setOffset(int offset);
    void applyReveal();
    void tabsChanged();

    ResultTitles m_resultTitles;
    mutable std::vector<int> m_resultWidths;
    std::vector<Placed> m_fixed;
    // The left edges of the result tabs placed so far; the rest are placed on demand, so adding a
    // tab at the end never moves the ones before it.
    mutable std::vector<int> m_lefts;
    mutable TabTitleWidths m_titleWidths;
    int m_current = noTab;
    std::optional<int> m_reveal;
    std::optional<int> m_pressed;
    bool m_buttonPressed = false;
    int m_offset = 0;
    QPointer<ResultsTabList> m_list;
};

} // namespace orvek
