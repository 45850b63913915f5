#include "SQLKit/Text/TextHistory.h"

#include <algorithm>

namespace orvek {

void TextHistory::open(Kind kind, std::optional<TextRange> selection) {
    if (m_replaying) return;
    if (m_depth++ > 0) return;
    m_openKind = kind;
    m_openSelection = selection;
    m_stepStarted = false;
}

void TextHistory::close(std::optional<TextRange> selection) {
    if (m_replaying || m_depth == 0) return;
    if (--m_depth > 0) return;
    if (m_stepStarted && selection) m_steps.back().after = selection;
    m_stepStarted = false;
}

bool TextHistory::continues(const TextChange& change) const {
    if (m_index == 0 || m_index != m_steps.size() || m_saved == m_index) return false;
    const Step& last = m_steps.back();
    if (last.kind != m_openKind || last.changes.empty()) return false;
    const TextChange& before = last.changes.back();
    switch (m_openKind) {
    case Kind::typing:
        return change.removed.isEmpty() && before.removed.isEmpty() &&
               change.at == before.at + before.inserted.size();
    case Kind::deletingBack:
        return change.inserted.isEmpty() && before.inserted.isEmpty() &&
               change.at + change.removed.size() == before.at;
    case Kind::deletingForward:
        return change.inserted.isEmpty() && before.inserted.isEmpty() && change.at == before.at;
    case Kind::other:
        break;
    }
    return false;
}

void TextHistory::newStep(Kind kind, std::optional<TextRange> before) {
    // A new step drops those taken back; the saved text among them can no longer be reached.
    m_steps.resize(m_index);
    if (m_saved && *m_saved > m_index) m_saved.reset();
    m_steps.push_back(Step{kind, {}, before, std::nullopt});
    ++m_index;
}

void TextHistory::record(TextChange change) {
    if (m_replaying) return;
    if (change.removed.isEmpty() && change.inserted.isEmpty()) return;
    if (m_depth == 0) {
        newStep(Kind::other, std::nullopt);
        m_steps.back().changes.push_back(std::move(change));
        return;
    }
    if (!m_stepStarted) {
        m_stepStarted = true;
        if (m_openKind != Kind::other && continues(change)) {
            TextChange& last = m_steps.back().changes.back();
            if (m_openKind == Kind::typing) {
                last.inserted += change.inserted;
            } else if (m_openKind == Kind::deletingBack) {
                last.at = change.at;
                last.removed.prepend(change.removed);
            } else {
                last.removed += change.removed;
            }
            return;
        }
        newStep(m_openKind, m_openSelection);
    }
    m_steps.back().changes.push_back(std::move(change));
}

std::optional<TextHistory::Replay> TextHistory::undo() {
    if (!canUndo() || m_depth > 0) return std::nullopt;
    const Step& step = m_steps[--m_index];
    Replay replay;
    // Each change reversed, the last first.
    for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it)
        replay.changes.push_back({it->at, it->inserted, it->removed});
    const TextChange& first = step.changes.front();
    const qsizetype caret = first.at + first.removed.size();
    replay.selection = step.before.value_or(TextRange{caret, caret});
    m_replaying = m_stepped = true;
    return replay;
}

std::optional<TextHistory::Replay> TextHistory::redo() {
    if (!canRedo() || m_depth > 0) return std::nullopt;
    const Step& step = m_steps[m_index++];
    Replay replay{step.changes, {}};
    const TextChange& last = step.changes.back();
    const qsizetype caret = last.at + last.inserted.size();
    replay.selection = step.after.value_or(TextRange{caret, caret});
    m_replaying = m_stepped = true;
    return replay;
}

} // namespace orvek
