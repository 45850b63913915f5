#include "SQLKit/Analysis/AnalysisContext.h"

#include "SQLKit/Analysis/WordSet.h"
#include "SQLKit/Lexing/Keywords.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Scope/ScopeAnalyzer.h"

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

const QSet<QString>& headerObjects() {
    static const QSet<QString> s = wordSet({"PROC", "PROCEDURE", "FUNCTION", "TRIGGER", "VIEW"});
    return s;
}

const QSet<QString>& blockBeginExclusions() {
    static const QSet<QString> s = wordSet({"TRAN", "TRANSACTION", "DISTRIBUTED", "DIALOG", "CONVERSATION"});
    return s;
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
        std::vector<AnalysisUnit> out;
        for (qsizetype b = 0; b < qsizetype(m_batchCode.size()); ++b) {
            auto part = splitUnits(b);
            out.insert(out.end(), part.begin(), part.end());
        }
        m_units = std::move(out);
    }
    return *m_units;
}

std::vector<AnalysisUnit> AnalysisContext::splitUnits(qsizetype batch) const {
    const qsizetype lo = m_batchCode[size_t(batch)].start;
    const qsizetype hi = m_batchCode[size_t(batch)].end;
    std::vector<AnalysisUnit> out;
    auto w = [&](qsizetype k) -> const QString& { return k >= lo && k < hi ? word(k) : emptyString(); };
    auto isBlockBegin = [&](qsizetype k) {
        return w(k) == "BEGIN"_L1 && !blockBeginExclusions().contains(w(k + 1));
    };
    // END CONVERSATION is a statement of Service Broker's, not a block's END.
    auto isBlockEnd = [&](qsizetype k) { return w(k) == "END"_L1 && w(k + 1) != "CONVERSATION"_L1; };
    auto headerTest = [&](qsizetype k) {
        return headerObjects().contains(w(k + 1)) ||
               (w(k + 1) == "OR"_L1 && headerObjects().contains(w(k + 3)));
    };

    qsizetype start = 0;
    bool atStart = true;
    bool afterBlockWord = false;
    qsizetype parenDepth = 0;
    qsizetype caseDepth = 0;
    bool permission = false;
    bool header = false;
    bool withPending = false;
    bool insertPending = false;
    bool updatePending = false;
    auto reset = [&] {
        start = 0;
        atStart = true;
        afterBlockWord = false;
        parenDepth = 0;
        caseDepth = 0;
        permission = false;
        header = false;
        withPending = false;
        insertPending = false;
        updatePending = false;
    };
    auto emit = [&](qsizetype from, qsizetype to) {
        if (from < to) out.push_back({{from, to}, batch});
    };
    auto opens = [&](qsizetype k, const QString& W) {
        start = k;
        withPending = W == "WITH"_L1;
        insertPending = W == "INSERT"_L1;
        permission = W == "GRANT"_L1 || W == "DENY"_L1 || W == "REVOKE"_L1;
        updatePending = false;
        header = false;
        if (W == "CREATE"_L1 || W == "ALTER"_L1) header = headerTest(k);
    };
    auto common = [&](qsizetype k, const QString& W) {
        if (isPunct(k, u"(")) ++parenDepth;
        if (isPunct(k, u")")) parenDepth = std::max<qsizetype>(0, parenDepth - 1);
        if (W == "CASE"_L1) ++caseDepth;
        if (W == "END"_L1 && caseDepth > 0) --caseDepth;
        if (W == "VALUES"_L1) insertPending = false;
        if (W == "UPDATE"_L1 && !permission) {
            const QString& before = w(k - 1);
            const bool triggerEvent = before == "FOR"_L1 || before == "ON"_L1 || before == "AFTER"_L1 ||
                                      before == "OF"_L1 || before == "INSTEAD"_L1;
            if (!triggerEvent && !isPunct(k + 1, u"(") && w(k + 1) != "STATISTICS"_L1) updatePending = true;
        }
        if (W == "SET"_L1) updatePending = false;
        if ((W == "TO"_L1 || W == "FROM"_L1) && parenDepth == 0) permission = false;
        atStart = false;
        afterBlockWord = false;
    };

    for (qsizetype k = lo; k < hi; ++k) {
        const QString& W = w(k);
        if (afterBlockWord && (W == "TRY"_L1 || W == "CATCH"_L1)) {
            afterBlockWord = false;
            continue;
        }
        if (atStart) {
            if (isPunct(k, u";")) {
                afterBlockWord = false;
            } else if (isBlockEnd(k)) {
                afterBlockWord = true;
            } else if (W == "ELSE"_L1) {
                afterBlockWord = false;
            } else if (isBlockBegin(k)) {
                afterBlockWord = true;
            } else {
                opens(k, W);
                common(k, W);
            }
            continue;
        }
        if (parenDepth > 0 || caseDepth > 0) {
            common(k, W);
        } else if (isPunct(k, u";")) {
            emit(start, k + 1);
            reset();
        } else if (header) {
            if (W == "AS"_L1 && w(k - 1) != "EXEC"_L1 && w(k - 1) != "EXECUTE"_L1) {
                emit(start, k + 1);
                reset();
            } else {
                common(k, W);
            }
        } else if (isBlockEnd(k) || W == "ELSE"_L1 || isBlockBegin(k)) {
            emit(start, k);
            const bool isElse = W == "ELSE"_L1;
            reset();
            afterBlockWord = !isElse;
        } else if (W == "END"_L1 && !permission) {
            emit(start, k);
            opens(k, W);
            common(k, W);
        } else if (permission) {
            common(k, W);
        } else if (StatementSplitter::starters().contains(W)) {
            bool continues = false;
            const TokenKind prevKind = kind(k - 1);
            if (W == "WITH"_L1 && (prevKind == TokenKind::identifier ||
                                   prevKind == TokenKind::quotedIdentifier || tokenText(k - 1) == ")"_L1)) {
                continues = true;
            } else if (W == "WITH"_L1 && k + 1 < hi && tokenText(k + 1) == "("_L1) {
                continues = true;
            } else if (withPending && (W == "SELECT"_L1 || W == "INSERT"_L1 || W == "UPDATE"_L1 ||
                                       W == "DELETE"_L1 || W == "MERGE"_L1)) {
                withPending = false;
                if (W == "INSERT"_L1) insertPending = true;
                continues = true;
            } else if (insertPending &&
                       (W == "SELECT"_L1 || W == "EXEC"_L1 || W == "EXECUTE"_L1 || W == "WITH"_L1)) {
                insertPending = false;
                continues = true;
            } else if (W == "SET"_L1 && updatePending) {
                continues = true;
            } else if (W == "SET"_L1 && w(start) == "ALTER"_L1) {
                continues = true;
            } else {
                const Token* prev = inCode(k - 1) ? &m_code[size_t(k - 1)] : nullptr;
                const Token* next = k + 1 < hi ? &m_code[size_t(k + 1)] : nullptr;
                continues = StatementSplitter::isContinuation(W, prev, next, m_text);
            }
            if (!continues) {
                emit(start, k);
                opens(k, W);
            }
            common(k, W);
        } else {
            common(k, W);
        }
    }
    if (!atStart && start < hi) emit(start, hi);
    return out;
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
