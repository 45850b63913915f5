/*
 * Runs find and replace for one text view: the term's UTF-8 bytes go to Scintilla's target search,
 * and the byte positions it returns are turned into the UTF-16 ranges kept in m_hits. search()
 * drops the old state and starts anew, searchOn() takes the text stretch by stretch, and each turn
 * marks its new hits, may select one and refreshes the count. A notice that an edit is coming
 * clears m_hitsComplete, since m_hits then describes an older text. Steps and replacements
 * therefore go through completeSearch() before they use m_hits. The bar keeps a plain pointer to
 * its target beside a guard on its lifetime, so code asks target() afresh and handles null.
 */
#include "OrvekUI/Editor/FindBar.h"

#include "OrvekUI/Editor/EditorDocument.h"
#include "OrvekUI/Editor/EditorKeyChord.h"
#include "OrvekUI/Editor/FindTarget.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Editor/SQLTextViewClient.h"
#include "OrvekUI/Editor/SQLTheme.h"
#include "OrvekUI/Editor/ScintillaCall.h"
#include "OrvekUI/Editor/Utf16Positions.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

using FindSci = QsciScintillaBase;

// A one-line selection at most this long becomes the term when the bar opens.
constexpr qsizetype longestSeededTerm = 200;
// The bar's gap to the pane's right edge.
constexpr int findBarInset = 12;

enum class FindKey { none, open, openReplace, next, previous };

// The modifiers must match exactly once the keypad flag is taken off: Shift+Ctrl+G gives previous,
// while Shift+Ctrl+F gives none and stays free for others.
FindKey findKeyOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    const bool ctrlShift = mods == (Qt::ControlModifier | Qt::ShiftModifier);
    switch (event.key()) {
    case Qt::Key_F:
        return ctrl ? FindKey::open : FindKey::none;
    case Qt::Key_H:
        return ctrl ? FindKey::openReplace : FindKey::none;
    case Qt::Key_G:
        return ctrl ? FindKey::next : ctrlShift ? FindKey::previous : FindKey::none;
    case Qt::Key_F3:
        return mods == Qt::NoModifier      ? FindKey::next
               : mods == Qt::ShiftModifier ? FindKey::previous
                                           : FindKey::none;
    default:
        return FindKey::none;
    }
}

// The result says whether the key was used up, not whether a hit was found, so the event filters
// can return it as it is. F3 with no match still counts as handled.
bool runFindKey(FindBar& bar, FindKey key) {
    switch (key) {
    case FindKey::open:
        bar.open(false);
        return true;
    case FindKey::openReplace:
        bar.open(true);
        return true;
    case FindKey::next:
        bar.findNext();
        return true;
    case FindKey::previous:
        bar.findPrevious();
        return true;
    case FindKey::none:
        break;
    }
    return false;
}

// Watches one text view for the find keys the keymap leaves free; the bar is made on first use.
class FindBarKeys : public QObject {
public:
    FindBarKeys(FindTarget& target, QObject* parent)
        : QObject(parent)
        , m_target(&target)
        , m_alive(target.lifetime()) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Once the target is gone, m_target must not be touched, so every event takes the base
        // class's path.
        if (event->type() != QEvent::KeyPress || !m_alive) return QObject::eventFilter(watched, event);
        const auto& key = *static_cast<QKeyEvent*>(event);
        const FindKey find = findKeyOf(key);
        if (find == FindKey::none) return false;
        // A chord the user's keymap gives to a command (the editor's or a menu's) stays that command's.
        if (const auto chord = EditorKeyChord::fromEvent(key);
            chord && m_target->hasCommand(*chord, std::nullopt))
            return false;
        // The bar is made only here, after the key has proved to be a find key that no command
        // claims. Typing in a pane that never searches creates nothing.
        return runFindKey(*FindBar::of(*m_target), find);
    }

private:
    FindTarget* m_target;
    QPointer<QObject> m_alive;
};

} // namespace

// Four indicators a pane are taken from INDIC_CONTAINER on, and this is the first number after
// them. Raising maxPanes moves it up, and the assertion stops the build once it would pass
// Scintilla's last indicator.
int FindBar::indicator() {
    // Past the panes' statement, bracket, run and occurrence indicators.
    constexpr int hits = FindSci::INDIC_CONTAINER + 4 * EditorDocument::maxPanes;
    static_assert(hits <= FindSci::INDIC_MAX);
    return hits;
}

void FindBar::attach(FindTarget& target) {
    SQLTextView* view = target.textView();
    // The view is the filter's parent, so the filter is deleted with the view it watches.
    view->installEventFilter(new FindBarKeys(target, view));
    // The hits live in the shared text; a pane whose bar is closed does not show another's.
    sci(view, FindSci::SCI_INDICSETSTYLE, indicator(), FindSci::INDIC_HIDDEN);
}

FindBar* FindBar::of(FindTarget& target) {
    // The constructor makes the bar a direct child of the text view, which is why this lookup
    // finds it on later calls and no separate table of bars is kept.
    if (auto* bar = target.textView()->findChild<FindBar*>(QString(), Qt::FindDirectChildrenOnly)) return bar;
    return new FindBar(target);
}

FindBar* FindBar::around(QWidget* widget) {
    // The walk starts at the widget itself and goes up through its parents. From a field inside
    // the bar it meets the bar before the text view; from the view it goes through the client,
    // which may be unset and then gives null.
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* bar = qobject_cast<FindBar*>(w)) return bar;
        if (auto* view = qobject_cast<SQLTextView*>(w))
            return view->client() ? of(view->client()->findTarget()) : nullptr;
    }
    return nullptr;
}

FindBar::FindBar(FindTarget& target)
    : QFrame(target.textView())
    , m_target(&target)
    , m_targetAlive(target.lifetime()) {
    setObjectName(u"findBar"_s);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    // The text's cursor would show through otherwise.
    setCursor(Qt::ArrowCursor);

    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(6, 4, 6, 4);
    rows->setSpacing(4);

    auto* top = new QHBoxLayout;
    top->setSpacing(4);
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(u"Find"_s);
    m_field->setClearButtonEnabled(true);
    m_field->setMinimumWidth(140);
    m_count = new QLabel(this);
    m_count->setForegroundRole(QPalette::PlaceholderText);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Wide enough for most counts, so the bar does not jump as they change.
    m_count->setMinimumWidth(m_count->fontMetrics().horizontalAdvance(u"8888 matches"_s));
    m_previous = new QToolButton(this);
    m_previous->setArrowType(Qt::UpArrow);
    m_previous->setAutoRaise(true);
    m_previous->setToolTip(u"Find Previous (Shift+Ctrl+G)"_s);
    m_next = new QToolButton(this);
    m_next->setArrowType(Qt::DownArrow);
    m_next->setAutoRaise(true);
    m_next->setToolTip(u"Find Next (Ctrl+G)"_s);
    m_matchCase = new QCheckBox(u"Match Case"_s, this);
    m_wholeWords = new QCheckBox(u"Whole Words"_s, this);
    m_done = new QToolButton(this);
    m_done->setText(u"Done"_s);
    m_done->setToolTip(u"Close the find bar (Escape)"_s);
    top->addWidget(m_field, 1);
    top->addWidget(m_count);
    top->addWidget(m_previous);
    top->addWidget(m_next);
    top->addWidget(m_matchCase);
    top->addWidget(m_wholeWords);
    top->addWidget(m_done);
    rows->addLayout(top);

    m_replaceRow = new QWidget(this);
    auto* bottom = new QHBoxLayout(m_replaceRow);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(4);
    m_replaceField = new QLineEdit(m_replaceRow);
    m_replaceField->setPlaceholderText(u"Replace"_s);
    m_replace = new QPushButton(u"Replace"_s, m_replaceRow);
    m_replaceAll = new QPushButton(u"Replace All"_s, m_replaceRow);
    // In a dialog an auto-default button would answer Return. Here Return belongs to the fields,
    // through eventFilter().
    for (QPushButton* b : {m_replace, m_replaceAll})
        b->setAutoDefault(false);
    bottom->addWidget(m_replaceField, 1);
    bottom->addWidget(m_replace);
    bottom->addWidget(m_replaceAll);
    rows->addWidget(m_replaceRow);
    m_replaceRow->hide();

    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    // With an interval of zero the timer fires when the event loop comes round again, so keys and
    // painting get their turn between two stretches.
    m_searchTimer->setInterval(0);
    connect(m_searchTimer, &QTimer::timeout, this, [this] { searchOn(false); });
    // textEdited comes from the user's typing only, not from setText(). So open() can fill in the
    // term without starting a search that moves the selection.
    connect(m_field, &QLineEdit::textEdited, this, [this] { search(true); });
    connect(m_matchCase, &QCheckBox::toggled, this, [this] { search(true); });
    connect(m_wholeWords, &QCheckBox::toggled, this, [this] { search(true); });
    connect(m_previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(m_next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(m_done, &QToolButton::clicked, this, &FindBar::close);
    connect(m_replace, &QPushButton::clicked, this, &FindBar::replaceCurrent);
    connect(m_replaceAll, &QPushButton::clicked, this, &FindBar::replaceAll);

    SQLTextView* v = view();
    // Edits elsewhere (typing, undo, another pane) move the hits; a click moves the current one.
    // From the edit on, the hits are the text's no more, and a search under way would go on from
    // offsets of the text before it: both are known at once, from Scintilla's notice that an edit
    // is about to be made (the only notices the editor has it send). Searched again once the edit
    // is over: indicators must not change inside the notice, and a burst of edits searches once.
    connect(v, &QsciScintillaBase::SCN_MODIFIED, this, [this](int, int change) {
        if (!(change & (FindSci::SC_MOD_BEFOREINSERT | FindSci::SC_MOD_BEFOREDELETE))) return;
        // m_hits itself stays filled until search() runs again. This flag alone tells that its
        // offsets may no longer fit the text, and completeSearch() goes by it.
        m_hitsComplete = false;
        m_searching.reset();
        m_searchTimer->stop();
        // A hidden bar needs no new search here: the next step or opening searches anyway. The
        // queued flag keeps a burst of edits to one pending call.
        if (!isVisible() || m_researchQueued) return;
        m_researchQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Cleared before the search, so that a later edit can queue another one.
                m_researchQueued = false;
                if (isVisible()) search(false);
            },
            Qt::QueuedConnection);
    });
    connect(v, &QsciScintilla::selectionChanged, this, [this] {
        if (isVisible()) refreshCount();
    });
    // Many hits are marked around the lines in view: others come into view as it scrolls.
    connect(v, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        // Up to maxMarkedHits every hit is already marked, and scrolling changes nothing.
        if ((updated & FindSci::SC_UPDATE_V_SCROLL) && isVisible() && m_hits.size() > maxMarkedHits)
            markHits();
    });
    v->installEventFilter(this);
    for (QLineEdit* f : {m_field, m_replaceField})
        f->installEventFilter(this);
    hide();
}

SQLTextView* FindBar::view() const {
    // The cast holds because the constructor passes the text view as parent; the bar must not be
    // moved to another parent.
    return static_cast<SQLTextView*>(parentWidget());
}

bool FindBar::showsReplace() const {
    // isHidden() tells whether the row itself was hidden, so the answer is right even while the
    // whole bar is closed; isVisible() would then be false in both cases.
    return !m_replaceRow->isHidden();
}

QString FindBar::countText(std::optional<int> current, int total, bool hasTerm) {
    if (!hasTerm) return {};
    if (total == 0) return u"Not found"_s;
    if (current) return u"%1 of %2"_s.arg(*current + 1).arg(total);
    return total == 1 ? u"1 match"_s : u"%1 matches"_s.arg(total);
}

// The binary search needs m_hits sorted by start, which searching forward ensures. The selection
// must equal the hit at both ends: with hits 0-3 and 10-13, a selection of 10-13 gives index 1,
// but 10-12 gives none.
std::optional<int> FindBar::currentHit() const {
    FindTarget* t = target();
    if (!t) return std::nullopt;
    const TextRange selected = t->selection();
    const auto it = std::lower_bound(m_hits.begin(), m_hits.end(), selected.start,
                                     [](const TextRange& hit, qsizetype at) { return hit.start < at; });
    if (it == m_hits.end() || *it != selected) return std::nullopt;
    return int(it - m_hits.begin());
}

void FindBar::open(bool withReplace) {
    FindTarget* t = target();
    if (!t) return;
    const TextRange selected = t->selection();
    if (!selected.isEmpty() && selected.length() <= longestSeededTerm) {
        const QString picked = t->text().mid(selected.start, selected.length());
        if (!picked.contains(u'\n') && !picked.contains(u'\r')) m_field->setText(picked);
    }
    // Typing looks for the nearest hit from here, not from the hit last selected, so a growing
    // term does not drift down the text.
    m_origin = selected.start;
    m_replaceRow->setVisible(withReplace);
    const bool editable = !view()->isReadOnly();
    m_replace->setEnabled(editable);
    m_replaceAll->setEnabled(editable);
    styleIndicator();
    show();
    adjustSize();
    place();
    raise();
    // Opening only finds and marks the hits; the selection stays where the user left it.
    search(false);
    // With a term already there, the replacement is what remains to be typed. Without one, the
    // term comes first even when replacing was asked for.
    QLineEdit* focus = withReplace && !m_field->text().isEmpty() ? m_replaceField : m_field;
    focus->setFocus(Qt::ShortcutFocusReason);
    focus->selectAll();
}

void FindBar::close() {
    m_searching.reset();
    m_searchTimer->stop();
    // Edits go on while the bar is closed, so the next F3 must search the text again rather than
    // rely on these hits.
    m_hitsComplete = false;
    hide();
    if (FindTarget* t = target()) t->layoutDiagnosticViews(); // the problem counter moves back up
    clearMarks();
    sci(view(), FindSci::SCI_INDICSETSTYLE, indicator(), FindSci::INDIC_HIDDEN);
    view()->setFocus(Qt::OtherFocusReason);
}

// Called on each opening, since attach() and close() leave the indicator hidden in this view, and
// on a palette change, since colour and opacity depend on the theme.
void FindBar::styleIndicator() {
    SQLTextView* v = view();
    const EditorColors colors = SQLTheme::colors(v->palette());
    sci(v, FindSci::SCI_INDICSETSTYLE, indicator(), FindSci::INDIC_ROUNDBOX);
    v->SendScintilla(FindSci::SCI_INDICSETFORE, static_cast<unsigned long>(indicator()), colors.yellow);
    sci(v, FindSci::SCI_INDICSETALPHA, indicator(), SQLTheme::isDark(v->palette()) ? 90 : 110);
    sci(v, FindSci::SCI_INDICSETOUTLINEALPHA, indicator(), 200);
    sci(v, FindSci::SCI_INDICSETUNDER, indicator(), 1);
}

void FindBar::place() {
    SQLTextView* v = view();
    const QRect area = v->viewport()->geometry();
    // As wide as its contents ask, within the pane.
    const int width = std::max(120, std::min(sizeHint().width(), area.width() - 2 * findBarInset));
    // QRect::right() is the last pixel inside, hence the + 1. In a viewport 800 wide from x 0,
    // with a hint of 420, the bar starts at 799 - 12 - 420 + 1 = 368 and ends at 787, leaving 12
    // pixels free. In a very narrow pane the minimum of 120 wins over the inset.
    setGeometry(area.right() - findBarInset - width + 1, area.top(), width, sizeHint().height());
    if (FindTarget* t = target()) t->layoutDiagnosticViews(); // the problem counter moves below the bar
}

void FindBar::search(bool moveSelection) {
    m_searchTimer->stop();
    m_searching.reset();
    m_hits.clear();
    clearMarks();
    m_hitsComplete = false;
    if (!target()) return;
    const QByteArray needle = m_field->text().toUtf8();
    if (needle.isEmpty()) {
        // Having no term counts as a finished search with no hits; otherwise completeSearch()
        // would start it again each time.
        m_hitsComplete = true;
        refreshCount();
        return;
    }
    int flags = 0;
    if (m_matchCase->isChecked()) flags |= FindSci::SCFIND_MATCHCASE;
    if (m_wholeWords->isChecked()) flags |= FindSci::SCFIND_WHOLEWORD;
    m_searching = Searching{needle, flags, 0, moveSelection, false};
    searchOn(false);
}

void FindBar::searchOn(bool all) {
    FindTarget* t = target();
    if (!m_searching || !t) {
        m_searching.reset();
        return;
    }
    SQLTextView* v = view();
    const Utf16Positions& positions = t->positions();
    Searching& s = *m_searching;
    const qint64 end = positions.byteLength();
    const size_t before = m_hits.size();
    // The flags are state of the view, which other code may set between two turns, so each turn
    // sets its own.
    sci(v, FindSci::SCI_SETSEARCHFLAGS, s.flags);
    do {
        // At least one byte is taken, so that a searchSlice of zero still moves forward.
        const qint64 sliceEnd = std::min(end, s.from + std::max<qint64>(1, searchSlice));
        // A hit starts before the stretch's end but may end past it: the target reaches further by
        // more than the longest a match of the term can be, case folded.
        const qint64 targetEnd = std::min(end, sliceEnd + 4 * qint64(s.needle.size()) + 16);
        while (s.from < sliceEnd) {
            sci(v, FindSci::SCI_SETTARGETRANGE, s.from, targetEnd);
            const qint64 at =
                v->SendScintilla(FindSci::SCI_SEARCHINTARGET, static_cast<unsigned long>(s.needle.size()),
                                 s.needle.constData());
            // A match that starts in the overlap belongs to the next stretch and is left for it,
            // so none is counted twice. With a stretch ending at 1000 and a term of 6 bytes, the
            // target reaches 1040: a hit at 998 is taken whole, one at 1000 waits.
            if (at < 0 || at >= sliceEnd) {
                s.from = sliceEnd;
                break;
            }
            const qint64 stop = sci(v, FindSci::SCI_GETTARGETEND);
            m_hits.push_back({positions.offset(at), positions.offset(stop)});
            // Going on from the match's end keeps hits from overlapping: "aa" in "aaaa" is found
            // at 0 and 2, not at 1. The at + 1 guarantees progress even for an empty match.
            s.from = std::max(stop, at + 1);
            // A term that is everywhere ("S") ends the turn by its hits rather than its bytes.
            if (!all && m_hits.size() - before >= hitsPerTurn) break;
        }
    } while (all && s.from < end);
    // Only this turn's hits are passed on, as those of earlier turns have been dealt with.
    markFrom(before);
    const bool done = s.from >= end;
    if (s.moveSelection && !s.selected) {
        // As the term grows, the nearest hit at or after where the search began; with none after
        // it, the first.
        const auto it = std::find_if(m_hits.begin() + std::ptrdiff_t(before), m_hits.end(),
                                     [this](const TextRange& hit) { return hit.start >= m_origin; });
        if (it != m_hits.end()) {
            s.selected = true;
            select(int(it - m_hits.begin()));
        } else if (done && !m_hits.empty()) {
            s.selected = true;
            select(0);
        }
    }
    if (done) {
        // s refers into m_searching and must not be used after this reset.
        m_searching.reset();
        m_hitsComplete = true;
    } else if (!all) {
        m_searchTimer->start();
    }
    refreshCount();
}

void FindBar::completeSearch() {
    if (m_hitsComplete) return;
    // A short text may be finished by this first stretch, which is why m_searching is tested again
    // below.
    if (!m_searching) search(false);
    if (m_searching) {
        m_searchTimer->stop();
        searchOn(true);
    }
}

TextRange FindBar::linesAroundView() const {
    SQLTextView* v = view();
    const Utf16Positions& positions = target()->positions();
    const qint64 firstRow = sci(v, FindSci::SCI_GETFIRSTVISIBLELINE);
    const qint64 rows = std::max<qint64>(1, sci(v, FindSci::SCI_LINESONSCREEN));
    const qint64 lines = sci(v, FindSci::SCI_GETLINECOUNT);
    const qint64 first =
        std::max<qint64>(0, sci(v, FindSci::SCI_DOCLINEFROMVISIBLE, firstRow) - markedLinesAround);
    const qint64 last =
        std::min(lines - 1, sci(v, FindSci::SCI_DOCLINEFROMVISIBLE, firstRow + rows) + markedLinesAround);
    return {positions.offset(sci(v, FindSci::SCI_POSITIONFROMLINE, first)),
            positions.offset(sci(v, FindSci::SCI_GETLINEENDPOSITION, last))};
}

void FindBar::markHits() {
    clearMarks();
    markFrom(0);
}

void FindBar::markFrom(size_t first) {
    FindTarget* t = target();
    if (!t || first >= m_hits.size()) return;
    auto from = m_hits.begin() + std::ptrdiff_t(first);
    auto to = m_hits.end();
    if (m_hits.size() > maxMarkedHits) {
        // Past the bound all at once: what was marked of every hit goes, the view's are marked.
        if (first <= maxMarkedHits && first > 0) {
            clearMarks();
            from = m_hits.begin();
        }
        const TextRange around = linesAroundView();
        // Hits are sorted and do not overlap, so their ends are sorted too and can be searched by
        // halves. Comparing the end here and the start below keeps a hit that only partly reaches
        // into the range.
        from = std::lower_bound(from, to, around.start,
                                [](const TextRange& hit, qsizetype at) { return hit.end <= at; });
        to = std::lower_bound(from, to, around.end,
                              [](const TextRange& hit, qsizetype at) { return hit.start < at; });
        // A line of millions of characters is one line.
        to = from + std::min<std::ptrdiff_t>(to - from, std::ptrdiff_t(maxMarkedHits));
    }
    SQLTextView* v = view();
    const Utf16Positions& positions = t->positions();
    sci(v, FindSci::SCI_SETINDICATORCURRENT, indicator());
    for (auto hit = from; hit != to; ++hit) {
        // Scintilla fills by byte position and byte length, so both ends are converted; the UTF-16
        // length would be wrong for text beyond ASCII.
        const qint64 a = positions.position(hit->start);
        sci(v, FindSci::SCI_INDICATORFILLRANGE, a, positions.position(hit->end) - a);
    }
    m_marked = true;
}

void FindBar::clearMarks() {
    FindTarget* t = target();
    // m_marked spares a pass over the whole text when nothing was marked, as search() calls this
    // for each change of the term.
    if (!m_marked || !t) return;
    SQLTextView* v = view();
    sci(v, FindSci::SCI_SETINDICATORCURRENT, indicator());
    sci(v, FindSci::SCI_INDICATORCLEARRANGE, 0, t->positions().byteLength());
    m_marked = false;
}

void FindBar::refreshCount() {
    // "Not found" only once the whole text has been searched.
    if (m_searching && m_hits.empty()) {
        m_count->clear();
        return;
    }
    m_count->setText(countText(currentHit(), int(m_hits.size()), !m_field->text().isEmpty()));
}

void FindBar::select(int hit) {
    FindTarget* t = target();
    if (!t || hit < 0 || hit >= int(m_hits.size())) return;
    t->setSelection(m_hits[size_t(hit)]);
    refreshCount();
}

// True promises a living target and at least one hit. findNext() and findPrevious() rely on both
// when they use target() and index m_hits without a check.
bool FindBar::searchBeforeStep() {
    FindTarget* t = target();
    if (!t) return false;
    // With no term a step opens the bar to ask for one.
    if (m_field->text().isEmpty()) {
        open(false);
        return false;
    }
    completeSearch();
    if (m_hits.empty()) {
        t->alert();
        return false;
    }
    return true;
}

void FindBar::findNext() {
    if (!searchBeforeStep()) return;
    const TextRange selected = target()->selection();
    const auto it = std::find_if(m_hits.begin(), m_hits.end(), [&](const TextRange& hit) {
        // A caret at 10 takes the hit 10-13, but when that hit is already selected the step goes
        // on to the next. Past the last hit it wraps to index 0.
        return hit.start > selected.start || (hit.start == selected.start && hit != selected);
    });
    const int at = it == m_hits.end() ? 0 : int(it - m_hits.begin());
    // Typing after a step searches on from the hit reached, not from where the bar was opened.
    m_origin = m_hits[size_t(at)].start;
    select(at);
}

void FindBar::findPrevious() {
    if (!searchBeforeStep()) return;
    const TextRange selected = target()->selection();
    const auto it = std::find_if(m_hits.rbegin(), m_hits.rend(),
                                 [&](const TextRange& hit) { return hit.start < selected.start; });
    // The distance to rend() is the hit's index plus one. With hits at 0, 10 and 20 and the
    // selection at 20, the iterator stands on 10, the distance is 2 and the index 1. With none
    // before, the last hit is taken.
    const int at = it == m_hits.rend() ? int(m_hits.size()) - 1 : int(m_hits.rend() - it) - 1;
    m_origin = m_hits[size_t(at)].start;
    select(at);
}

void FindBar::replaceCurrent() {
    FindTarget* t = target();
    if (!t || view()->isReadOnly()) return;
    completeSearch();
    // If the selection is not exactly a hit, nothing is replaced and the call only steps to one,
    // so the user sees a hit before it is changed.
    if (const auto current = currentHit()) {
        const TextRange hit = m_hits[size_t(*current)];
        const QString with = m_replaceField->text();
        // The caret goes behind the new text, so the step that follows does not find the term
        // inside it: replacing "a" by "aa" would otherwise meet its own result. For a hit at 10-13
        // and "users" the caret is at 15.
        const qsizetype after = hit.start + with.size();
        t->replace(hit, with, TextRange{after, after});
    }
    // The edit has cleared m_hitsComplete, so this step searches the changed text instead of using
    // the old offsets.
    findNext();
}

int FindBar::replaceAll() {
    FindTarget* t = target();
    if (!t || view()->isReadOnly()) return 0;
    completeSearch();
    if (m_hits.empty()) {
        t->alert();
        return 0;
    }
    const QString with = m_replaceField->text();
    // Taken now, because the search at the end empties m_hits and fills it with the matches of the
    // new text.
    const int count = int(m_hits.size());
    // The caret after the last replacement.
    const qsizetype caret =
        m_hits.back().end + qsizetype(m_hits.size()) * with.size() -
        std::accumulate(m_hits.begin(), m_hits.end(), qsizetype(0),
                        [](qsizetype sum, const TextRange& h) { return sum + h.length(); });
    // One edit of the changed middle: one undo step.
    t->replaceHits(m_hits, with, TextRange{caret, caret});
    search(false);
    return count;
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view()) {
        if (event->type() == QEvent::Resize && isVisible()) place();
        if (event->type() == QEvent::PaletteChange && isVisible()) styleIndicator();
        // The view's events are only observed here and go on to the view.
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool escape = key->key() == Qt::Key_Escape && mods == Qt::NoModifier;
    const bool ours = escape || (enter && (mods == Qt::NoModifier || mods == Qt::ShiftModifier));
    if (event->type() == QEvent::ShortcutOverride) {
        // Return and Escape in the fields are the bar's, before any window shortcut.
        if (!ours) return false;
        // Accepting the override makes Qt send the key on as an ordinary KeyPress, which comes
        // back through this filter and is acted on below.
        event->accept();
        return true;
    }
    if (escape) {
        close();
        return true;
    }
    if (enter && ours) {
        // In the replace field Return replaces with or without Shift; only the term's field tells
        // the two directions apart.
        if (watched == m_replaceField)
            replaceCurrent();
        else if (mods == Qt::ShiftModifier)
            findPrevious();
        else
            findNext();
        return true;
    }
    // The find keys, where no menu item took them first.
    return runFindKey(*this, findKeyOf(*key));
}

// Takes the keys that the bar's child widgets leave unhandled, such as F3 or Escape with the focus
// on a checkbox or button. The two fields are served earlier, by eventFilter().
void FindBar::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (runFindKey(*this, findKeyOf(*event))) return;
    QFrame::keyPressEvent(event);
}

} // namespace orvek
