#pragma once
// The find bar of one editor pane, a small bar of ours over the top of the text (QScintilla has
// none): the term, its count ("3 of 12"), previous and next, match case, whole words, and a replace
// row with Replace and Replace All. Hits are found with Scintilla's target search and marked with an
// indicator as the term is typed; the nearest hit from where the search began is selected. Return
// and Shift+Return in the field step forward and back, Escape closes the bar and gives the focus back
// to the text. Replace All is one undo step.
//
// A pane gets its bar on first use (`of`); `attach` lets the pane's own Ctrl+F, Ctrl+H, Ctrl+G,
// Shift+Ctrl+G, F3 and Shift+F3 reach it where no menu item or keymap command took those keys.
//
// A long text is searched a stretch a turn (searchSlice bytes), so that typing a term over a script
// of tens of megabytes never holds the window; the count grows as the hits come. More hits than
// maxMarkedHits are marked around the lines in view only, again as the view scrolls: marking two
// million of them took seconds. A step or a replace takes the rest of the search at once.

#include "SQLKit/Text/TextRange.h"

#include <QByteArray>
#include <QFrame>
#include <QPointer>

#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace orvek {

class FindTarget;
class SQLTextView;

class FindBar : public QFrame {
    Q_OBJECT
public:
    // The pane's bar, made hidden on first call; the text view owns it.
    static FindBar* of(FindTarget& target);
    // The bar of the pane that holds this widget (the text view, the bar or a child), none elsewhere.
    static FindBar* around(QWidget* widget);
    // Routes the pane's own find keys to its bar.
    static void attach(FindTarget& target);

    // Shows the bar (with the replace row when asked), takes a one-line selection as the term,
    // selects the term in the field and focuses it.
    void open(bool withReplace);
    // Hides the bar, clears the marks and focuses the text.
    void close();
    // The next or previous hit from the selection, wrapping at the ends; with no term yet the bar
    // opens instead, with no hit the alert sounds.
    void findNext();
    void findPrevious();
    // Replaces the selected hit and goes on to the next one.
    void replaceCurrent();
    // Replaces every hit, as one undo step; returns how many.
    int replaceAll();

    QLineEdit* field() const { return m_field; }
    QLineEdit* replaceField() const { return m_replaceField; }
    QLabel* countLabel() const { return m_count; }
    QCheckBox* matchCase() const { return m_matchCase; }
    QCheckBox* wholeWords() const { return m_wholeWords; }
    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QToolButton* doneButton() const { return m_done; }
    QPushButton* replaceButton() const { return m_replace; }
    QPushButton* replaceAllButton() const { return m_replaceAll; }
    bool showsReplace() const;

    // The hits of the current term, in text order (UTF-16 offsets), and the selected one's index.
    const std::vector<TextRange>& hits() const { return m_hits; }
    std::optional<int> currentHit() const;
    // The indicator that marks the hits.
    static int indicator();

    // "3 of 12", "12 matches", "1 match", "Not found", or nothing without a term.
    static QString countText(std::optional<int> current, int total, bool hasTerm);
    // Whether the hits of the term are still being looked for.
    bool isSearching() const { return m_searching.has_value(); }

    // How many bytes of the text a turn searches, and how many hits it takes at most.
    qint64 searchSlice = qint64(1) << 20;
    static constexpr size_t hitsPerTurn = 4096;
    // Up to this many hits are all marked; more are marked around the lines in view.
    static constexpr size_t maxMarkedHits = 5000;
    // The lines above and below the view whose hits are marked then.
    static constexpr qint64 markedLinesAround = 100;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    explicit FindBar(FindTarget& target);
    // Starts the search of the term anew, and searches its first stretch now.
    void search(bool moveSelection);
    // Searches the next stretch; the one after is left to a later turn unless `all`.
    void searchOn(bool all);
    // The search brought to its end, started first if the hits are not the text's.
    void completeSearch();
    // The text from the lines markedLinesAround above the view to those as far below it.
    TextRange linesAroundView() const;
    // Marks the hits from `first` on, those around the view only when there are many.
    void markFrom(size_t first);
    // Searches for a step to the next or previous hit: false when there is nothing to step to.
    bool searchBeforeStep();
    void refreshCount();
    void markHits();
    void clearMarks();
    void styleIndicator();
    void place();
    void select(int hit);
    SQLTextView* view() const;
    // The target while it lives.
    FindTarget* target() const { return m_targetAlive ? m_target : nullptr; }

    FindTarget* m_target = nullptr;
    QPointer<QObject> m_targetAlive;
    QLineEdit* m_field = nullptr;
    QLineEdit* m_replaceField = nullptr;
    QWidget* m_replaceRow = nullptr;
    QLabel* m_count = nullptr;
    QCheckBox* m_matchCase = nullptr;
    QCheckBox* m_wholeWords = nullptr;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QToolButton* m_done = nullptr;
    QPushButton* m_replace = nullptr;
    QPushButton* m_replaceAll = nullptr;
    std::vector<TextRange> m_hits;
    // The search under way: the term's bytes, the search flags, the byte it goes on from, and
    // whether it is to select the nearest hit and has done so.
    struct Searching {
        QByteArray needle;
        int flags = 0;
        qint64 from = 0;
        bool moveSelection = false;
        bool selected = false;
    };
    std::optional<Searching> m_searching;
    QTimer* m_searchTimer = nullptr;
    // The hits are all those of the term in the text as it is.
    bool m_hitsComplete = false;
    // Where the incremental search starts: the selection's start when the bar opened or last moved.
    qsizetype m_origin = 0;
    bool m_marked = false;
    bool m_researchQueued = false;
};

} // namespace orvek
