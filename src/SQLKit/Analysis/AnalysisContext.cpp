#include "SQLKit/Analysis/AnalysisContext.h"

#include "SQLKit/Lexing/Keywords.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Scope/ScopeAnalyzer.h"
#include "SQLKit/Structure/SqlWord.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <QHash>

#include <algorithm>
#include <span>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

const QString& emptyString() {
    static const QString empty;
    return empty;
}

bool isCodeKind(TokenKind k) {
    return k != TokenKind::comment && k != TokenKind::whitespace && k != TokenKind::newline &&
           k != TokenKind::batchSeparator;
}

bool isWordKind(TokenKind k) {
    return k == TokenKind::keyword || k == TokenKind::identifier;
}

// The clause word a keyword sets, or null. The words are literals, so the clause view copies them
// without touching a reference count.
const QString* clauseWord(const QString& keyword) {
    static const QString words[] = {
        QStringLiteral("SELECT"),  QStringLiteral("FROM"),   QStringLiteral("WHERE"),
        QStringLiteral("ON"),      QStringLiteral("GROUP"),  QStringLiteral("HAVING"),
        QStringLiteral("ORDER"),   QStringLiteral("SET"),    QStringLiteral("VALUES"),
        QStringLiteral("WHEN"),    QStringLiteral("THEN"),   QStringLiteral("ELSE"),
        QStringLiteral("IF"),      QStringLiteral("WHILE"),  QStringLiteral("RETURN"),
        QStringLiteral("DECLARE"), QStringLiteral("EXEC"),   QStringLiteral("EXECUTE"),
        QStringLiteral("OUTPUT"),  QStringLiteral("OPTION"), QStringLiteral("INTO"),
        QStringLiteral("UPDATE"),  QStringLiteral("DELETE"), QStringLiteral("INSERT"),
    };
    static const QHash<QString, const QString*> byKeyword = [] {
        QHash<QString, const QString*> out;
        for (const QString& w : words)
            out.insert(w, &w);
        out.insert(QStringLiteral("JOIN"), &words[1]); // JOIN continues the FROM clause
        return out;
    }();
    return byKeyword.value(keyword, nullptr);
}

} // namespace

AnalysisContext::AnalysisContext(QString text, std::optional<SchemaSnapshot> schema,
                                 std::optional<QString> database)
    : m_text(std::move(text))
    , m_schema(std::move(schema))
    , m_database(std::move(database)) {
    m_tokens = Lexer::tokenize(m_text);
    size_t codeCount = 0;
    for (const Token& t : m_tokens)
        codeCount += isCodeKind(t.kind) ? 1 : 0;
    m_code.reserve(codeCount);
    m_up.reserve(codeCount);
    std::vector<qsizetype> prefix;
    prefix.reserve(m_tokens.size() + 1);
    // Scripts repeat a few spellings over and over: each is upper-cased and stored once, and its
    // entries share that one string.
    QHash<QStringView, QString> spellings;
    for (const Token& t : m_tokens) {
        prefix.push_back(qsizetype(m_code.size()));
        if (!isCodeKind(t.kind)) continue;
        m_code.push_back(t);
        const QStringView written = t.text(m_text);
        auto it = spellings.find(written);
        if (it == spellings.end())
            it = spellings.insert(written,
                                  isWordKind(t.kind) ? written.toString().toUpper() : written.toString());
        m_up.push_back(*it);
    }
    prefix.push_back(qsizetype(m_code.size()));

    for (const BatchSpan& span : StatementSplitter::batchSpans(m_tokens, m_text)) {
        m_batches.push_back(span.batch);
        m_batchTokenSpans.push_back(span.tokens);
        m_batchCode.push_back({prefix[size_t(span.tokens.start)], prefix[size_t(span.tokens.end)]});
    }

    m_depth.assign(m_code.size(), 0);
    m_partner.assign(m_code.size(), -1);
    std::vector<qsizetype> stack;
    for (const TokenSpan& b : m_batchCode) {
        stack.clear();
        for (qsizetype k = b.start; k < b.end; ++k) {
            const bool punct = m_code[size_t(k)].kind == TokenKind::punctuation;
            if (punct && m_up[size_t(k)] == ")"_L1 && !stack.empty()) {
                const qsizetype o = stack.back();
                stack.pop_back();
                m_partner[size_t(o)] = k;
                m_partner[size_t(k)] = o;
            }
            m_depth[size_t(k)] = qsizetype(stack.size());
            if (punct && m_up[size_t(k)] == "("_L1) stack.push_back(k);
        }
    }
}

QStringView AnalysisContext::tokenText(qsizetype k) const {
    return inCode(k) ? m_code[size_t(k)].text(m_text) : QStringView();
}

const QString& AnalysisContext::upAt(qsizetype k) const {
    return inCode(k) ? m_up[size_t(k)] : emptyString();
}

const QString& AnalysisContext::word(qsizetype k) const {
    return inCode(k) && isWordKind(m_code[size_t(k)].kind) ? m_up[size_t(k)] : emptyString();
}

const QString& AnalysisContext::clauseAt(qsizetype k) const {
    return inCode(k) ? clause()[size_t(k)] : emptyString();
}

// --- lazy views

const std::vector<Statement>& AnalysisContext::statements() const {
    if (!m_statements) {
        std::vector<Statement> out;
        for (const TokenSpan& span : m_batchTokenSpans) {
            auto part = StatementSplitter::statements(m_tokens, m_text, span);
            out.insert(out.end(), part.begin(), part.end());
        }
        m_statements = std::move(out);
    }
    return *m_statements;
}

const std::vector<AnalysisUnit>& AnalysisContext::units() const {
    if (!m_units) {
        // The statements as Run Statement and the formatter cut them, each cut further into the
        // statements it holds, over the code tokens alone: a unit's span is in code indices.
        const std::vector<SqlWord> words = StatementSplitter::words(m_code, m_text);
        const StatementSplitter::BlockJumps jumps = StatementSplitter::blockJumps(m_code, m_text, words);
        std::vector<AnalysisUnit> out;
        for (qsizetype b = 0; b < qsizetype(m_batchCode.size()); ++b)
            for (const TokenSpan& span :
                 StatementSplitter::simpleStatements(m_code, m_text, m_batchCode[size_t(b)], words, jumps))
                out.push_back(AnalysisUnit{span, b});
        m_units = std::move(out);
    }
    return *m_units;
}

const QString& AnalysisContext::masked() const {
    if (!m_masked) {
        QString out = m_text;
        QChar* data = out.data();
        for (const Token& t : m_tokens) {
            if (t.kind != TokenKind::string && t.kind != TokenKind::comment) continue;
            for (qsizetype i = t.range.start; i < t.range.end && i < out.size(); ++i)
                if (data[i] != u'\r' && data[i] != u'\n') data[i] = u' ';
        }
        m_masked = std::move(out);
    }
    return *m_masked;
}

const std::vector<qsizetype>& AnalysisContext::lineStarts() const {
    if (!m_lineStarts) {
        std::vector<qsizetype> out{0};
        for (qsizetype i = 0; i < m_text.size(); ++i)
            if (m_text[i] == u'\n') out.push_back(i + 1);
        m_lineStarts = std::move(out);
    }
    return *m_lineStarts;
}

const std::vector<QString>& AnalysisContext::clause() const {
    if (!m_clause) {
        const auto& all = units(); // built before the clauses, which follow it
        std::vector<QString> out(m_code.size());
        std::vector<QString> parens;
        std::vector<QString> cases;
        for (const AnalysisUnit& u : all) {
            QString current;
            parens.clear();
            cases.clear();
            for (qsizetype k = u.code.start; k < u.code.end; ++k) {
                const Token& t = m_code[size_t(k)];
                const QString& U = m_up[size_t(k)];
                if (t.kind == TokenKind::keyword) {
                    if (U == "CASE"_L1) {
                        cases.push_back(current);
                    } else if (U == "END"_L1 && !cases.empty()) {
                        current = cases.back();
                        cases.pop_back();
                    } else if (const QString* w = clauseWord(U)) {
                        current = *w;
                    }
                    out[size_t(k)] = current;
                } else if (t.kind == TokenKind::punctuation && U == "("_L1) {
                    out[size_t(k)] = current;
                    parens.push_back(current);
                    if (k + 1 < u.code.end &&
                        (m_up[size_t(k + 1)] == "SELECT"_L1 || m_up[size_t(k + 1)] == "WITH"_L1))
                        current.clear();
                } else if (t.kind == TokenKind::punctuation && U == ")"_L1) {
                    if (!parens.empty()) {
                        current = parens.back();
                        parens.pop_back();
                    }
                    out[size_t(k)] = current;
                } else {
                    out[size_t(k)] = current;
                }
            }
        }
        m_clause = std::move(out);
    }
    return *m_clause;
}

const std::vector<QSet<QString>>& AnalysisContext::cteNames() const {
    if (!m_cteNames) {
        const auto& all = units();
        std::vector<QSet<QString>> out(m_batches.size());
        for (const AnalysisUnit& u : all) {
            if (m_up[size_t(u.code.start)] != "WITH"_L1) continue;
            const std::span<const Token> tokens(m_code.data() + u.code.start,
                                                size_t(u.code.end - u.code.start));
            for (const TableRef& ref : ScopeAnalyzer::parseCTEs(tokens, m_text))
                out[size_t(u.batch)].insert(ref.name.toLower());
        }
        m_cteNames = std::move(out);
    }
    return *m_cteNames;
}

// --- lookups

qsizetype AnalysisContext::line(qsizetype offset) const {
    const auto& starts = lineStarts();
    const auto it = std::upper_bound(starts.begin(), starts.end(), offset);
    const qsizetype n = qsizetype(it - starts.begin());
    return n <= 1 ? 0 : n - 1;
}

qsizetype AnalysisContext::batchOfCode(qsizetype k) const {
    if (m_batchCode.empty()) return 0;
    const auto it = std::partition_point(m_batchCode.begin(), m_batchCode.end(),
                                         [&](const TokenSpan& b) { return b.end <= k; });
    return std::min<qsizetype>(qsizetype(it - m_batchCode.begin()), qsizetype(m_batchCode.size()) - 1);
}

std::optional<AnalysisUnit> AnalysisContext::unitOfCode(qsizetype k) const {
    const auto& all = units();
    const auto it =
        std::partition_point(all.begin(), all.end(), [&](const AnalysisUnit& u) { return u.code.end <= k; });
    if (it == all.end() || it->code.start > k) return std::nullopt;
    return *it;
}

bool AnalysisContext::isWord(qsizetype k, QStringView upperWord) const {
    return inCode(k) && isWordKind(m_code[size_t(k)].kind) && QStringView(m_up[size_t(k)]) == upperWord;
}

bool AnalysisContext::isKeyword(qsizetype k, QStringView upperWord) const {
    return inCode(k) && m_code[size_t(k)].kind == TokenKind::keyword &&
           QStringView(m_up[size_t(k)]) == upperWord;
}

bool AnalysisContext::isPunct(qsizetype k, QStringView punctuation) const {
    return inCode(k) && m_code[size_t(k)].kind == TokenKind::punctuation &&
           QStringView(m_up[size_t(k)]) == punctuation;
}

bool AnalysisContext::isNamePart(qsizetype k) const {
    if (!inCode(k)) return false;
    const TokenKind t = m_code[size_t(k)].kind;
    return t == TokenKind::identifier || t == TokenKind::quotedIdentifier ||
           (t == TokenKind::keyword && Keywords::contextual().contains(m_up[size_t(k)]));
}

std::optional<DottedName> AnalysisContext::dottedName(qsizetype k, std::optional<qsizetype> limit) const {
    const qsizetype lim = std::min(limit.value_or(count()), count());
    if (k < 0 || k >= lim) return std::nullopt;
    if (!isNamePart(k)) {
        if (kind(k) != TokenKind::variable || tokenText(k).startsWith(u"@@")) return std::nullopt;
    }
    DottedName name;
    name.parts << SchemaSnapshot::unquote(tokenText(k));
    qsizetype j = k + 1;
    while (j < lim && isPunct(j, u".")) {
        if (j + 1 < lim && isNamePart(j + 1)) {
            name.parts << SchemaSnapshot::unquote(tokenText(j + 1));
            j += 2;
        } else if (j + 1 < lim && isPunct(j + 1, u".")) {
            name.parts << QString();
            j += 1;
        } else {
            break;
        }
    }
    name.range = span(k, j - 1); // a trailing "." stays outside
    name.end = j;
    return name;
}

QString AnalysisContext::slice(TextRange range) const {
    const qsizetype n = m_text.size();
    const qsizetype start = std::clamp<qsizetype>(range.start, 0, n);
    const qsizetype end = std::clamp<qsizetype>(range.end, start, n);
    return m_text.mid(start, end - start);
}

TextRange AnalysisContext::span(qsizetype i, qsizetype j) const {
    if (m_code.empty()) return {};
    i = std::clamp<qsizetype>(i, 0, count() - 1);
    j = std::clamp<qsizetype>(j, 0, count() - 1);
    const qsizetype start = m_code[size_t(i)].range.start;
    return {start, std::max(start, m_code[size_t(j)].range.end)};
}

} // namespace orvek
