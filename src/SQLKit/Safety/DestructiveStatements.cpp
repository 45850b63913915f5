#include "SQLKit/Safety/DestructiveStatements.h"

#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Structure/StatementSplitter.h"
#include "SQLKit/Text/WordSet.h"

#include <algorithm>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

const QSet<QString>& nextStatementWords() {
    static const QSet<QString> words =
        wordSet({"SELECT", "INSERT",     "UPDATE",  "DELETE",   "MERGE",     "IF",      "WHILE",    "BEGIN",
                 "END",    "ELSE",       "DECLARE", "SET",      "EXEC",      "EXECUTE", "PRINT",    "RETURN",
                 "COMMIT", "ROLLBACK",   "SAVE",    "THROW",    "RAISERROR", "USE",     "TRUNCATE", "CREATE",
                 "ALTER",  "DROP",       "GRANT",   "REVOKE",   "DENY",      "WAITFOR", "OPEN",     "CLOSE",
                 "FETCH",  "DEALLOCATE", "BREAK",   "CONTINUE", "GOTO",      "WITH"});
    return words;
}

// One batch's code tokens with their words.
class BatchTokens {
public:
    BatchTokens(const QString& text, const std::vector<Token>& all, const Batch& batch)
        : m_text(text) {
        for (const Token& t : all)
            if (!t.isTrivia() && t.range.start >= batch.range.start && t.range.start < batch.range.end) {
                m_tokens.push_back(t);
                m_words.push_back(t.kind == TokenKind::keyword || t.kind == TokenKind::identifier
                                      ? t.upper(text)
                                      : QString());
            }
        for (const Statement& s : StatementSplitter::statements(all, text, batch))
            m_statements.push_back(s.range);
    }

    qsizetype size() const { return qsizetype(m_tokens.size()); }
    const QString& word(qsizetype i) const {
        static const QString none;
        return i >= 0 && i < size() ? m_words[size_t(i)] : none;
    }
    QStringView text(qsizetype i) const { return m_tokens[size_t(i)].text(m_text); }
    const Token& token(qsizetype i) const { return m_tokens[size_t(i)]; }

    // The ranges of statements whose first word makes them deferred, as `deferred` judges it.
    template <typename Judge>
    std::vector<TextRange> protectedRanges(Judge deferred) const {
        std::vector<TextRange> out;
        for (const TextRange& s : m_statements) {
            const auto it = std::lower_bound(m_tokens.begin(), m_tokens.end(), s.start,
                                             [](const Token& t, qsizetype at) { return t.range.start < at; });
            if (it == m_tokens.end() || it->range.start != s.start) continue;
            const qsizetype i = it - m_tokens.begin();
            if (deferred(i)) out.push_back(s);
        }
        return out;
    }

    // The index just past the last token of the statement that holds the token at k, as Run
    // Statement cuts it: a walk from a word stops there, whatever word comes next.
    qsizetype statementEnd(qsizetype k) const {
        if (k < 0 || k >= size()) return size();
        const qsizetype at = token(k).range.start;
        for (const TextRange& s : m_statements) {
            if (s.start > at) break;
            if (at < s.end) {
                const auto after =
                    std::lower_bound(m_tokens.begin(), m_tokens.end(), s.end,
                                     [](const Token& t, qsizetype e) { return t.range.start < e; });
                return after - m_tokens.begin();
            }
        }
        return size();
    }

    static bool isProtected(const std::vector<TextRange>& ranges, const Token& t) {
        return std::any_of(ranges.begin(), ranges.end(),
                           [&](const TextRange& r) { return r.contains(t.range.start); });
    }

    QStringList nameList(qsizetype from) const {
        QStringList names;
        QString current;
        for (qsizetype i = from; i < size(); ++i) {
            const Token& t = token(i);
            const QStringView s = text(i);
            const bool namePart = t.kind == TokenKind::identifier || t.kind == TokenKind::quotedIdentifier ||
                                  t.kind == TokenKind::variable ||
                                  (t.kind == TokenKind::keyword && current.endsWith(u'.'));
            if (namePart) {
                if (!current.isEmpty() && !current.endsWith(u'.')) break;
                current += s;
            } else if (s == u".") {
                current += u'.';
            } else if (s == u",") {
                if (!current.isEmpty()) names << current;
                current.clear();
            } else {
                break;
            }
        }
        if (!current.isEmpty()) names << current;
        return names;
    }

    std::optional<QString> alterTable(qsizetype k) const {
        static const QStringList stops{u"SELECT"_s, u"INSERT"_s,   u"UPDATE"_s, u"DELETE"_s, u"CREATE"_s,
                                       u"DROP"_s,   u"TRUNCATE"_s, u"GO"_s,     u"BEGIN"_s,  u"END"_s,
                                       u"IF"_s,     u"EXEC"_s,     u"EXECUTE"_s};
        if (k < 2) return std::nullopt;
        for (qsizetype i = k - 1; i >= 1; --i) {
            if (text(i) == u";") return std::nullopt;
            if (word(i) == u"TABLE" && word(i - 1) == u"ALTER") {
                const QStringList names = nameList(i + 1);
                if (names.isEmpty()) return std::nullopt;
                return names.front();
            }
            if (stops.contains(word(i))) return std::nullopt;
        }
        return std::nullopt;
    }

    // Walks the statement from `from` at its top level (outside parentheses) until it ends: at ";",
    // a batch separator or a closing parenthesis it did not open. `visit` returns the verdict to stop
    // with, or none to go on; a statement that ends first is false.
    template <class Visit>
    bool walkTopLevel(qsizetype from, Visit visit) const {
        qsizetype depth = 0;
        const qsizetype end = statementEnd(from - 1);
        for (qsizetype i = from; i < end; ++i) {
            if (token(i).kind == TokenKind::batchSeparator) return false;
            const QStringView s = text(i);
            if (s == u"(") {
                ++depth;
                continue;
            }
            if (s == u")") {
                if (--depth < 0) return false;
                continue;
            }
            if (depth > 0) continue;
            if (s == u";") return false;
            if (const std::optional<bool> verdict = visit(i)) return *verdict;
        }
        return false;
    }

    bool hasWhere(qsizetype from, bool isUpdate) const {
        qsizetype caseDepth = 0;
        bool sawSet = false;
        return walkTopLevel(from, [&](qsizetype i) -> std::optional<bool> {
            const QString& w = word(i);
            if (w == u"WHERE") return true;
            if (w == u"CASE") {
                ++caseDepth;
                return std::nullopt;
            }
            if ((w == u"END" || w == u"ELSE") && caseDepth > 0) {
                if (w == u"END") --caseDepth;
                return std::nullopt;
            }
            if (w == u"SET" && isUpdate && !sawSet) {
                sawSet = true;
                return std::nullopt;
            }
            if (w == u"WITH" && i + 1 < size() && text(i + 1) == u"(") return std::nullopt;
            if (nextStatementWords().contains(w)) return false;
            return std::nullopt;
        });
    }

    // Whether the RESTORE at `k` lists REPLACE among its WITH options, up to the statement's end.
    // Strings and comments are no words, and REPLACE followed by "(" is the string function.
    bool restoresWithReplace(qsizetype k) const {
        bool inOptions = false;
        return walkTopLevel(k + 1, [&](qsizetype i) -> std::optional<bool> {
            const QString& w = word(i);
            if (w == u"WITH") {
                if (inOptions) return false; // a second WITH begins a common table expression
                inOptions = true;
                return std::nullopt;
            }
            if (w == u"RESTORE" || nextStatementWords().contains(w)) return false;
            if (inOptions && w == u"REPLACE" && (word(i - 1) == u"WITH" || text(i - 1) == u",") &&
                (i + 1 >= size() || text(i + 1) != u"("))
                return true;
            return std::nullopt;
        });
    }

private:
    const QString& m_text;
    std::vector<Token> m_tokens;
    std::vector<QString> m_words;
    std::vector<TextRange> m_statements;
};

} // namespace

QString DestructiveStatement::description() const {
    const QString joined = objects.join(QStringLiteral(", "));
    switch (kind.kind) {
    case Kind::Case::drop:
        return QStringLiteral("DROP ") + kind.type + u' ' + joined;
    case Kind::Case::truncate:
        return QStringLiteral("TRUNCATE TABLE ") + joined;
    case Kind::Case::dropColumn:
        return QStringLiteral("ALTER TABLE ") + joined + QStringLiteral(" DROP COLUMN");
    case Kind::Case::restoreOver: {
        QString text = QStringLiteral("RESTORE ") + kind.type;
        if (!joined.isEmpty()) text += u' ' + joined;
        return text + QStringLiteral(" WITH REPLACE");
    }
    }
    return {};
}

std::optional<QString> DestructiveStatement::database() const {
    const bool names =
        kind.kind == Kind::Case::restoreOver || (kind.kind == Kind::Case::drop && kind.type == u"DATABASE");
    if (!names || objects.isEmpty()) return std::nullopt;
    const QString& written = objects.front();
    if (written.startsWith(u'@')) return std::nullopt;
    if (written.size() >= 2 && written.startsWith(u'[') && written.endsWith(u']'))
        return written.mid(1, written.size() - 2).replace(u"]]"_s, u"]"_s);
    if (written.size() >= 2 && written.startsWith(u'"') && written.endsWith(u'"'))
        return written.mid(1, written.size() - 2).replace(u"\"\""_s, u"\""_s);
    return written;
}

const QSet<QString>& DestructiveStatements::droppedTypes() {
    static const QSet<QString> types =
        wordSet({"TABLE", "VIEW",     "PROCEDURE",   "PROC",       "FUNCTION",  "DATABASE", "SCHEMA",
                 "LOGIN", "USER",     "INDEX",       "TRIGGER",    "SYNONYM",   "TYPE",     "SEQUENCE",
                 "ROLE",  "ASSEMBLY", "CERTIFICATE", "CREDENTIAL", "PARTITION", "XML",      "EXTERNAL"});
    return types;
}

bool DestructiveStatements::isTemporary(QStringView name) {
    QStringView last = name;
    for (QStringView part : name.split(u'.'))
        if (!part.isEmpty()) last = part;
    auto quoteChar = [](QChar c) { return c == u'[' || c == u']' || c == u'"'; };
    while (!last.isEmpty() && quoteChar(last.front()))
        last = last.mid(1);
    while (!last.isEmpty() && quoteChar(last.back()))
        last.chop(1);
    return last.startsWith(u'#') || last.startsWith(u'@');
}

std::vector<DestructiveStatement> DestructiveStatements::find(const QString& text) {
    std::vector<DestructiveStatement> out;
    const std::vector<Token> tokens = Lexer::tokenize(text);
    for (const Batch& batch : StatementSplitter::batches(tokens, text)) {
        const BatchTokens b(text, tokens, batch);
        // CREATE bodies and every ALTER but ALTER TABLE are deferred.
        const auto guarded = b.protectedRanges([&](qsizetype i) {
            return b.word(i) == u"CREATE" || (b.word(i) == u"ALTER" && b.word(i + 1) != u"TABLE");
        });
        for (qsizetype k = 0; k < b.size(); ++k) {
            if (BatchTokens::isProtected(guarded, b.token(k))) continue;
            if (b.word(k) == u"DROP") {
                if (const auto table = b.alterTable(k)) {
                    // No temporary-name filter: dropping a column of #t is still reported.
                    if (b.word(k + 1) == u"COLUMN")
                        out.push_back({DestructiveStatement::Kind::dropColumn(), {*table}});
                    continue;
                }
                const QString& type = b.word(k + 1);
                if (!droppedTypes().contains(type)) continue;
                qsizetype from = k + 2;
                if (k + 3 < b.size() && b.word(k + 2) == u"IF" && b.word(k + 3) == u"EXISTS") from = k + 4;
                const QStringList names = b.nameList(from);
                QStringList kept;
                for (const QString& n : names)
                    if (!isTemporary(n)) kept << n;
                if (names.isEmpty() || !kept.isEmpty())
                    out.push_back({DestructiveStatement::Kind::drop(type), kept});
            } else if (b.word(k) == u"TRUNCATE" && b.word(k + 1) == u"TABLE") {
                const QStringList names = b.nameList(k + 2);
                if (!names.isEmpty() && !isTemporary(names.front()))
                    out.push_back({DestructiveStatement::Kind::truncate(), {names.front()}});
            } else if (b.word(k) == u"RESTORE" && (b.word(k + 1) == u"DATABASE" || b.word(k + 1) == u"LOG")) {
                // REPLACE overwrites whatever database holds the name, however the script came to
                // be written. A variable names a real database here, so no temporary-name filter.
                if (b.restoresWithReplace(k + 1)) {
                    const QStringList names = b.nameList(k + 2);
                    out.push_back({DestructiveStatement::Kind::restoreOver(b.word(k + 1)),
                                   names.isEmpty() ? QStringList() : QStringList{names.front()}});
                }
            }
        }
    }
    return out;
}

bool DestructiveStatements::hasUnfilteredWrite(const QString& text) {
    static const QStringList before{u"THEN"_s, u"ON"_s,    u"FOR"_s,    u"AFTER"_s,
                                    u"OF"_s,   u"GRANT"_s, u"REVOKE"_s, u"DENY"_s};
    const std::vector<Token> tokens = Lexer::tokenize(text);
    for (const Batch& batch : StatementSplitter::batches(tokens, text)) {
        const BatchTokens b(text, tokens, batch);
        // Here every ALTER is deferred: ON DELETE of a key and trigger bodies change no rows now.
        const auto guarded =
            b.protectedRanges([&](qsizetype i) { return b.word(i) == u"CREATE" || b.word(i) == u"ALTER"; });
        for (qsizetype i = 0; i < b.size(); ++i) {
            const QString& w = b.word(i);
            if (w != u"UPDATE" && w != u"DELETE") continue;
            if (BatchTokens::isProtected(guarded, b.token(i))) continue;
            if (i > 0 && (before.contains(b.word(i - 1)) || b.text(i - 1) == u"," || b.text(i - 1) == u"."))
                continue;
            if (i + 1 < b.size() && (b.word(i + 1) == u"STATISTICS" || b.word(i + 1) == u"ON" ||
                                     b.text(i + 1) == u"(" || b.text(i + 1) == u","))
                continue;
            if (!b.hasWhere(i + 1, w == u"UPDATE")) return true;
        }
    }
    return false;
}

} // namespace orvek
