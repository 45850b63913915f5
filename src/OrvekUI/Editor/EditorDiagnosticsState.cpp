/*
 * Keeps a range-sorted list of problems for each source and builds one shared, merged list from
 * them. New results come in through set(), which replaces one list and merges at once. Text edits
 * come through edit(), which changes only the lists per source; the merged list stays as it was
 * until settleEdits() finds a difference from the state before the first edit.
 */
#include "OrvekUI/Editor/EditorDiagnosticsState.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

bool EditorDiagnosticsState::before(const SQLDiagnostic& a, const SQLDiagnostic& b) {
    // Equal ranges come before each other in neither direction; the stable sort and the merge rely
    // on that to keep ties in order.
    if (a.range.start != b.range.start) return a.range.start < b.range.start;
    return a.range.end < b.range.end;
}

void EditorDiagnosticsState::set(std::vector<SQLDiagnostic> list, Source source) {
    auto& stored = bySource[size_t(source)];
    if (list.empty() && stored.empty()) return;
    for (SQLDiagnostic& d : list)
        d.source = source;
    // Producers mostly hand their problems over in text order already.
    if (!std::is_sorted(list.begin(), list.end(), before)) std::stable_sort(list.begin(), list.end(), before);
    stored = std::move(list);
    merge();
}

void EditorDiagnosticsState::merge() {
    // One pass over all the sources at once, so each problem is copied once: merged a source at a
    // time, the problems of the earlier sources were copied again for each later one.
    std::array<const std::vector<SQLDiagnostic>*, SQLDiagnostic::allSources.size()> lists{};
    // The next unread index of each entry in `lists`, which holds only the sources that have
    // problems, in the order of allSources.
    std::array<size_t, SQLDiagnostic::allSources.size()> at{};
    size_t count = 0, total = 0;
    for (const Source source : SQLDiagnostic::allSources) {
        const auto& list = bySource[size_t(source)];
        if (list.empty()) continue;
        lists[count++] = &list;
        total += list.size();
    }
    std::vector<SQLDiagnostic> result;
    result.reserve(total);
    for (;;) {
        // The smallest head; among equal ranges the earlier source's goes first.
        size_t best = count;
        // With heads 5–8, 5–8 and 3–4 the third is taken first, then the first: an equal head does
        // not displace the best so far.
        for (size_t k = 0; k < count; ++k) {
            if (at[k] == lists[k]->size()) continue;
            if (best == count || before((*lists[k])[at[k]], (*lists[best])[at[best]])) best = k;
        }
        if (best == count) break;
        result.push_back((*lists[best])[at[best]++]);
    }
    // A new vector each time, so a worker still holding the previous one reads on undisturbed.
    m_all = std::make_shared<const std::vector<SQLDiagnostic>>(std::move(result));
    ++revision;
    linesStale = true;
    if (listener) listener->diagnosticsChanged();
}

void EditorDiagnosticsState::edit(TextRange edited, qsizetype delta) {
    const qsizetype start = edited.start;
    // The end of the replaced text in old offsets. Deleting 3 units at 10 gives 10..10 with delta
    // -3, so 13; inserting 4 there gives 10..14 with delta 4, so 10.
    const qsizetype oldEnd = edited.end - delta;
    ++revision;
    // Only the first edit since the last settling saves the lists; later ones add to the same
    // change.
    if (!m_beforeEdits) m_beforeEdits = bySource;
    for (auto& list : bySource) {
        std::vector<SQLDiagnostic> kept;
        kept.reserve(list.size());
        for (SQLDiagnostic& d : list) {
            if (d.fix) {
                auto moved = d.fix->shifted(edited, delta);
                d.fix = std::move(moved);
            }
            if (d.range.end <= start) {
                kept.push_back(std::move(d));
            } else if (d.range.start < oldEnd) {
                // the edit touched its text: dropped
            } else {
                // After that deletion a problem at 13–18 moves to 10–15. Text inserted exactly at
                // a problem's start pushes it along, and inserted inside it drops it.
                d.range = d.range.shifted(delta);
                kept.push_back(std::move(d));
            }
        }
        list = std::move(kept);
    }
}

void EditorDiagnosticsState::settleEdits() {
    if (!m_beforeEdits) return;
    // Replacing 3 units by 3 others moves a later problem from 20 to 17 and back to 20, so the
    // lists can end up equal and nobody is told.
    const bool changed = *m_beforeEdits != bySource;
    // Cleared before merging, so an edit made by the listener starts from a fresh copy.
    m_beforeEdits.reset();
    if (changed) merge();
}

QString
EditorDiagnosticsState::tipText(const SQLDiagnostic& d,
                                const std::function<std::optional<QString>(const QString&)>& ruleTitle) {
    QString text = d.message;
    if (d.ruleID) {
        // The title function may be empty or not know the rule; the tip then shows the rule's ID
        // and the message alone.
        const auto title = ruleTitle ? ruleTitle(*d.ruleID) : std::nullopt;
        text =
            title ? *d.ruleID + u" · "_s + *title + u" — "_s + d.message : *d.ruleID + u" · "_s + d.message;
    }
    if (d.suggestion) text += u"\nDid you mean "_s + *d.suggestion + u"?"_s;
    return text;
}

QString EditorDiagnosticsState::tipAt(const std::vector<TipArea>& areas, QPoint point) {
    QStringList texts;
    for (const TipArea& area : areas) {
        if (!area.rect.adjusted(-1, -2, 1, 2).contains(point)) continue;
        // Neighbouring areas can carry the same text, which is listed once.
        if (!texts.contains(area.text)) texts.append(area.text);
    }
    return texts.join(u'\n');
}

} // namespace orvek
