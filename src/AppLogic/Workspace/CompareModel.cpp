/*
 * Keeps two texts and their line diff in step with the editor tabs they came from. A watched
 * signal drops all watches and, one event loop turn later, reaches scheduleRefresh, whose timer
 * ends in refreshNow; that reads the tabs, recomputes or just retitles, and watches again. The
 * side setters only store and signal, so a change of text needs recompute afterwards to bring the
 * diff, current hunk, revision and tab title into line.
 */
#include "AppLogic/Workspace/CompareModel.h"

#include "AppLogic/Workspace/EditorTabList.h"
#include "AppLogic/Workspace/EditorTabModel.h"

#include <utility>

namespace orvek {

// The diff is built from the members, not the parameters, which have been moved from by then; this
// relies on m_left, m_right and m_options being declared before m_diff.
CompareModel::CompareModel(CompareSide left, CompareSide right, EditorLanguage language, CompareLookup lookup,
                           std::shared_ptr<TimeSource> time, QObject* parent)
    : QObject(parent)
    , m_left(std::move(left))
    , m_right(std::move(right))
    , m_diff(m_left.text, m_right.text, m_options)
    , m_language(language)
    , m_lookup(std::move(lookup))
    , m_time(std::move(time)) {
    observeSources();
}

CompareModel::~CompareModel() {
    stopObserving();
}

void CompareModel::setOptions(TextDiff::Options options) {
    if (options == m_options) return;
    m_options = options;
    // Emitted before the diff is rebuilt: a slot that reads diff() here still gets the one for the
    // old options.
    Q_EMIT optionsChanged();
    recompute();
}

QString CompareModel::title() const {
    return m_left.title + QStringLiteral(" \u2194 ") + m_right.title;
}

std::optional<QString> CompareModel::notice() const {
    QStringList closed;
    for (const CompareSide* side : {&m_left, &m_right})
        if (side->isClosed) closed.append(side->title + QStringLiteral(" was closed"));
    if (closed.isEmpty()) return std::nullopt;
    return closed.join(QStringLiteral(" \u00b7 "));
}

void CompareModel::setLeft(CompareSide side) {
    if (side == m_left) return;
    m_left = std::move(side);
    Q_EMIT leftChanged();
}

void CompareModel::setRight(CompareSide side) {
    if (side == m_right) return;
    m_right = std::move(side);
    Q_EMIT rightChanged();
}

void CompareModel::setCurrentHunk(std::optional<qsizetype> index) {
    if (index == m_currentHunk) return;
    m_currentHunk = index;
    Q_EMIT currentHunkChanged();
}

void CompareModel::retitle() {
    if (tab) tab->setTitle(title());
}

void CompareModel::recompute() {
    TextDiff next(m_left.text, m_right.text, m_options);
    if (!(next == m_diff)) {
        m_diff = std::move(next);
        Q_EMIT diffChanged();
    }
    const qsizetype count = m_diff.differenceCount();
    // Keeps the current hunk within the new diff: with hunk 4 current and 2 differences left it
    // becomes 1, and with none left it is cleared.
    if (m_currentHunk && *m_currentHunk >= count)
        setCurrentHunk(count > 0 ? std::optional<qsizetype>(count - 1) : std::nullopt);
    ++m_revision; // also for an equal diff: the view redraws
    Q_EMIT revisionChanged();
    retitle();
}

void CompareModel::swapSides() {
    // Both sides are copied first, since setLeft overwrites m_left before setRight needs its old
    // value.
    CompareSide left = m_right;
    CompareSide right = m_left;
    setLeft(std::move(left));
    setRight(std::move(right));
    recompute();
}

std::optional<TextDiff::Hunk> CompareModel::nextDifference() {
    const qsizetype count = m_diff.differenceCount();
    if (count == 0) return std::nullopt;
    // Starts at the first difference when none is current, and stays on the last: with 3
    // differences, index 2 gives min(3, 2) = 2.
    const qsizetype index = m_currentHunk ? std::min(*m_currentHunk + 1, count - 1) : 0;
    setCurrentHunk(index);
    return m_diff.hunks()[std::size_t(index)];
}

std::optional<TextDiff::Hunk> CompareModel::previousDifference() {
    const qsizetype count = m_diff.differenceCount();
    if (count == 0) return std::nullopt;
    const qsizetype index = m_currentHunk ? std::max<qsizetype>(*m_currentHunk - 1, 0) : 0;
    setCurrentHunk(index);
    return m_diff.hunks()[std::size_t(index)];
}

CompareSide CompareModel::update(const CompareSide& side) const {
    // A fixed text has no tab to read, and a closed side stays frozen even if a tab with its id
    // can be found again.
    if (!side.sourceID || side.isClosed) return side;
    CompareSide next = side;
    EditorTabModel* source = m_lookup.tab ? m_lookup.tab(*side.sourceID) : nullptr;
    if (!source) {
        // Only the flag changes, so the side keeps the text and title last read from the tab.
        next.isClosed = true;
        return next;
    }
    next.text = source->text();
    next.title = source->title();
    return next;
}

void CompareModel::refreshNow() {
    // The handle is emptied before the cancel is called, so it is never used twice.
    if (m_pending) std::exchange(m_pending, {})();
    const CompareSide left = update(m_left);
    const CompareSide right = update(m_right);
    if (left != m_left || right != m_right) {
        // Compared before the setters run, as afterwards the members would equal the new values. A
        // mere rename or close then skips the diff.
        const bool textChanged = left.text != m_left.text || right.text != m_right.text;
        setLeft(left);
        setRight(right);
        if (textChanged)
            recompute();
        else
            retitle();
    }
    // Needed even when nothing differed: the change that led here ended the tracking, and without
    // this later edits would go unnoticed.
    observeSources();
}

void CompareModel::stopObserving() {
    for (const auto& connection : m_tracking)
        disconnect(connection);
    m_tracking.clear();
}

// Starts afresh each time, so repeated calls never leave a tab connected twice. With no side left
// to follow, the window isn't watched either.
void CompareModel::observeSources() {
    stopObserving();
    std::vector<QUuid> ids;
    for (const CompareSide* side : {&m_left, &m_right})
        if (side->sourceID && !side->isClosed) ids.push_back(*side->sourceID);
    if (ids.empty()) return;
    // One shot: the first change ends the tracking and asks for one refresh, on a later turn of
    // the event loop so that the refresh reads the changed values.
    auto changed = [guard = QPointer<CompareModel>(this)] {
        if (!guard) return;
        guard->stopObserving();
        guard->m_time->schedule(
            0,
            [guard] {
                if (guard) guard->scheduleRefresh();
            },
            guard.data());
    };
    if (m_lookup.window)
        m_tracking.push_back(connect(m_lookup.window.data(), &EditorTabList::tabsChanged, this, changed));
    for (const QUuid& id : ids) {
        EditorTabModel* source = m_lookup.tab ? m_lookup.tab(id) : nullptr;
        if (!source) continue;
        m_tracking.push_back(connect(source, &EditorTabModel::textChanged, this, changed));
        m_tracking.push_back(connect(source, &EditorTabModel::titleChanged, this, changed));
    }
}

// Replaces a waiting refresh, so the delay counts from the latest call. The time source takes
// seconds: the default debounce of 300 ms is passed as 0.3.
void CompareModel::scheduleRefresh() {
    if (m_pending) std::exchange(m_pending, {})();
    QPointer<CompareModel> self(this);
    m_pending = m_time->schedule(
        std::chrono::duration<double>(debounce).count(),
        [self] {
            if (self) self->refreshNow();
        },
        this);
}

} // namespace orvek
