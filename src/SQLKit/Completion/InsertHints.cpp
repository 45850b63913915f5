#include "SQLKit/Completion/InsertHints.h"

#include "SQLKit/Schema/SchemaSnapshot.h"

#include <optional>

namespace orvek {

namespace {

// A cursor over the significant tokens from one line on, lexing each further line on its own
// from the cached line start states.
class TokenStream {
public:
    TokenStream(QStringView text, const LineLexCache& cache, qsizetype line, std::vector<Token> first)
        : m_text(text)
        , m_cache(cache)
        , m_line(line)
        , m_buffer(std::move(first)) {}

    std::optional<Token> peek() {
        while (m_next >= m_buffer.size()) {
            if (m_line + 1 >= m_cache.lineCount()) return std::nullopt;
            ++m_line;
            m_buffer.clear();
            m_next = 0;
            for (const Token& t : m_cache.tokens(m_line, m_text))
                if (!t.isTrivia()) m_buffer.push_back(t);
        }
        return m_buffer[m_next];
    }
    // The next token, consumed; none at the end of the text or at a batch separator.
    std::optional<Token> take() {
        auto t = peek();
        if (!t || t->kind == TokenKind::batchSeparator) return std::nullopt;
        ++m_next;
        m_lastEnd = t->range.end;
        return t;
    }
    qsizetype lastEnd() const { return m_lastEnd; }
    QStringView text(const Token& t) const { return t.text(m_text); }
    bool is(const Token& t, QStringView s) const {
        return t.text(m_text).compare(s, Qt::CaseInsensitive) == 0;
    }
    bool isName(const Token& t) const {
        return t.kind == TokenKind::identifier || t.kind == TokenKind::quotedIdentifier ||
               (t.kind == TokenKind::variable && !t.text(m_text).startsWith(u"@@"));
    }

private:
    QStringView m_text;
    const LineLexCache& m_cache;
    qsizetype m_line;
    std::vector<Token> m_buffer;
    size_t m_next = 0;
    qsizetype m_lastEnd = 0;
};

std::vector<InsertHint> statement(TokenStream& s) {
    std::vector<InsertHint> hints;
    auto t = s.take();
    if (!t) return {};
    if (s.is(*t, u"INTO")) {
        t = s.take();
        if (!t) return {};
    }
    if (!s.isName(*t)) return {};
    t = s.take();
    if (!t) return {};
    while (s.is(*t, u".")) {
        const auto part = s.take();
        if (!part || !s.isName(*part)) return {};
        t = s.take();
        if (!t) return {};
    }
    if (!s.is(*t, u"(")) return {};
    QStringList columns;
    while (true) {
        t = s.take();
        if (!t) return {};
        if (s.is(*t, u")")) break;
        if (s.is(*t, u",")) continue;
        if (!s.isName(*t)) return {};
        columns << SchemaSnapshot::unquote(s.text(*t));
    }
    if (columns.isEmpty()) return {};
    t = s.take();
    if (!t || !s.is(*t, u"VALUES")) return {};
    while (true) {
        const auto open = s.peek();
        if (!open || open->kind == TokenKind::batchSeparator || !s.is(*open, u"(")) return hints;
        s.take();
        qsizetype column = 0, depth = 0;
        bool startOfValue = true;
        while (true) {
            const auto v = s.take();
            if (!v) return hints;
            if (depth == 0 && s.is(*v, u")")) break;
            if (depth == 0 && s.is(*v, u",")) {
                ++column;
                startOfValue = true;
                continue;
            }
            if (startOfValue && column < columns.size()) hints.push_back({v->range.start, columns[column]});
            startOfValue = false;
            if (s.is(*v, u"("))
                ++depth;
            else if (s.is(*v, u")"))
                --depth;
        }
        const auto comma = s.peek();
        if (!comma || !s.is(*comma, u",")) return hints;
        s.take();
    }
}

} // namespace

std::vector<InsertHint> InsertHints::hints(QStringView text, const LineLexCache& cache) {
    std::vector<InsertHint> out;
    if (cache.lineCount() == 0) return out;
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype found = text.indexOf(u"insert", position, Qt::CaseInsensitive);
        if (found < 0) break;
        const qsizetype line = cache.lineContaining(found);
        std::vector<Token> first;
        for (const Token& t : cache.tokens(line, text))
            if (!t.isTrivia() && t.range.start >= found) first.push_back(t);
        TokenStream stream(text, cache, line, std::move(first));
        const auto head = stream.take();
        if (!head || head->range.start != found || head->kind != TokenKind::keyword ||
            !stream.is(*head, u"INSERT")) {
            position = found + 6;
            continue;
        }
        for (const InsertHint& h : statement(stream))
            out.push_back(h);
        position = std::max(found + 6, stream.lastEnd());
    }
    return out;
}

std::vector<InsertHint> InsertHints::hints(QStringView text) {
    return hints(text, LineLexCache(text));
}

} // namespace orvek
