#include "OrvekUI/Editor/CompletionScope.h"

#include "SQLKit/Completion/CompletionEngine.h"

#include <algorithm>
#include <limits>

namespace orvek {

struct CompletionScope::Request::State {
    std::mutex lock;
    LineLexCache lines;                                       // of the cache's text
    ScopeCache cache;                                         // holds the copy of the text, edited in place
    quint64 generation = std::numeric_limits<quint64>::max(); // none read yet
};

CompletionScope::CompletionScope()
    : m_state(std::make_shared<Request::State>()) {}

void CompletionScope::noteEdit(TextRange edited, qsizetype delta) {
    ++m_generation;
    if (m_whole) return;
    const qsizetype start = edited.start;
    const qsizetype removedEnd = edited.end - delta; // the edit's end before it was made
    if (!m_pending) {
        m_pending = Pending{start, removedEnd, edited.end};
        return;
    }
    // One replacement of the last request's text: a stretch the edit reaches past the pending one
    // is unchanged text so far, the same length in both.
    Pending& p = *m_pending;
    const qsizetype reach = std::max(p.newEnd, removedEnd);
    p.oldEnd += reach - p.newEnd;
    p.newEnd = reach + delta;
    p.start = std::min(p.start, start);
}

CompletionScope::Request CompletionScope::request(const QString& text) {
    Request r;
    r.state = m_state;
    r.text = text;
    r.generation = m_generation;
    r.base = m_base;
    // A replacement as large as much of the text (a whole text set, a paste over all) is read afresh.
    r.whole = m_whole || (m_pending && m_pending->newEnd - m_pending->start > text.size() / 2 + 4096);
    if (!r.whole && m_pending) {
        r.start = m_pending->start;
        r.oldEnd = m_pending->oldEnd;
        r.inserted = text.mid(m_pending->start, m_pending->newEnd - m_pending->start);
    }
    m_base = m_generation;
    m_whole = false;
    m_pending.reset();
    return r;
}

CompletionList CompletionScope::items(Request request, qsizetype caret,
                                      const std::optional<SchemaSnapshot>& schema,
                                      const std::vector<Snippet>& snippets, const AliasConfig& aliases) {
    Request::State& state = *request.state;
    const std::lock_guard guard(state.lock);
    if (state.generation != request.generation) {
        const qsizetype length = state.cache.text().size();
        const bool follows =
            !request.whole && state.generation == request.base &&
            length - (request.oldEnd - request.start) + request.inserted.size() == request.text.size() &&
            state.cache.edit(state.lines, request.start, request.oldEnd, request.inserted);
        if (!follows) {
            // A copy of its own, so that the editor's next edit does not copy the text it shares.
            const QString copy(request.text.constData(), request.text.size());
            state.lines = LineLexCache(copy);
            (void)state.cache.window(copy, state.lines, 0);
        }
        state.generation = request.generation;
    }
    request.text = QString();
    return CompletionEngine::list(state.cache.text(), state.lines, caret, schema, snippets, aliases,
                                  state.cache);
}

} // namespace orvek
