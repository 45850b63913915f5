#include "OrvekUI/Editor/EditorDiagnosticsState.h"
#include "OrvekUI/Editor/SQLEditorController.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

bool EditorDiagnosticsState::before(const SQLDiagnostic& a, const SQLDiagnostic& b) {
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
    std::vector<SQLDiagnostic> result;
    for (const Source source : SQLDiagnostic::allSources) {
        const auto& next = bySource[size_t(source)];
        if (next.empty()) continue;
        if (result.empty()) {
            result = next;
            continue;
        }
        std::vector<SQLDiagnostic> merged;
        merged.reserve(result.size() + next.size());
        size_t i = 0, j = 0;
        while (i < result.size() && j < next.size()) {
            // The new list's head goes first only when strictly smaller: earlier sources win ties.
            if (before(next[j], result[i]))
                merged.push_back(next[j++]);
            else
                merged.push_back(result[i++]);
        }
        merged.insert(merged.end(), result.begin() + qsizetype(i), result.end());
        merged.insert(merged.end(), next.begin() + qsizetype(j), next.end());
        result = std::move(merged);
    }
    m_all = std::move(result);
    linesStale = true;
    if (controller) controller->diagnosticsChanged();
}

void EditorDiagnosticsState::edit(TextRange edited, qsizetype delta) {
    const qsizetype start = edited.start;
    const qsizetype oldEnd = edited.end - delta;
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
                d.range = d.range.shifted(delta);
                kept.push_back(std::move(d));
            }
        }
        list = std::move(kept);
    }
}

void EditorDiagnosticsState::settleEdits() {
    if (!m_beforeEdits) return;
    const bool changed = *m_beforeEdits != bySource;
    m_beforeEdits.reset();
    if (changed) merge();
}

QString
EditorDiagnosticsState::tipText(const SQLDiagnostic& d,
                                const std::function<std::optional<QString>(const QString&)>& ruleTitle) {
    QString text = d.message;
    if (d.ruleID) {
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
        if (!texts.contains(area.text)) texts.append(area.text);
    }
    return texts.join(u'\n');
}

} // namespace orvek
