#pragma once
// What completion keeps of one editor's text between requests. The requests run off the main
// thread; each reads a copy of the text held here with its per-line lexer states and a ScopeCache,
// brought up to date by the edits made since the last request instead of read again, so that a
// request in a large script costs what the caret's batch costs, edited or not. The main thread
// notes the edits and hands each request the text and what changed; the copy is the requests' own.

#include "SQLKit/Completion/CompletionItem.h"
#include "SQLKit/Completion/CompletionList.h"
#include "SQLKit/Lexing/LineLexCache.h"
#include "SQLKit/Schema/SchemaSnapshot.h"
#include "SQLKit/Scope/ScopeCache.h"
#include "SQLKit/Scope/TableAliasing.h"
#include "SQLKit/Snippets/Snippets.h"
#include "SQLKit/Text/TextRange.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace orvek {

class CompletionScope {
public:
    CompletionScope();

    // One request: the text (shared, not copied), which edit it is at, and the edits since the
    // request before as one replacement of [start, oldEnd) of that text by `inserted`.
    struct Request {
        struct State;
        std::shared_ptr<State> state;
        QString text;
        quint64 generation = 0;
        quint64 base = 0;
        bool whole = true;
        qsizetype start = 0;
        qsizetype oldEnd = 0;
        QString inserted;
    };

    // Main thread: one edit as the document reports it, in new-text offsets.
    void noteEdit(TextRange edited, qsizetype delta);
    // Main thread: the next request over `text`; the noted edits go with it.
    Request request(const QString& text);

    // Any thread: the ranked proposals at `caret`, equal to CompletionEngine::list over the
    // request's text. Requests over one scope run one at a time.
    static CompletionList items(Request request, qsizetype caret, const std::optional<SchemaSnapshot>& schema,
                                const std::vector<Snippet>& snippets, const AliasConfig& aliases);

private:
    struct Pending {
        qsizetype start = 0;
        qsizetype oldEnd = 0; // in the text of the last request
        qsizetype newEnd = 0; // in the current text
    };
    std::shared_ptr<Request::State> m_state;
    quint64 m_generation = 0;
    quint64 m_base = 0;
    bool m_whole = true;
    std::optional<Pending> m_pending;
};

} // namespace orvek
