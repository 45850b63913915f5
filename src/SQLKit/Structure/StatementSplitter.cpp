#include "SQLKit/Structure/StatementSplitter.h"

#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Structure/SqlWord.h"

#include <algorithm>
#include <charconv>

namespace orvek {

namespace {

using namespace Qt::Literals::StringLiterals;

// CR LF counts once, a lone CR or LF once each.
qsizetype lineBreaks(QStringView s) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'\r') {
            ++n;
            if (i + 1 < s.size() && s[i + 1] == u'\n') ++i;
        } else if (s[i] == u'\n') {
            ++n;
        }
    }
    return n;
}

// The count after GO: 1 when absent, 0, 1 or beyond 64 bits.
qint64 repeatCount(QStringView separator) {
    qsizetype first = 0;
    while (first < separator.size() && !separator[first].isDigit())
        ++first;
    if (first == separator.size()) return 1;
    QByteArray digits;
    for (QChar c : separator.sliced(first)) {
        if (c.unicode() < u'0' || c.unicode() > u'9') return 1;
        digits.append(char(c.unicode()));
    }
    qint64 value = 0;
    const auto [ptr, ec] = std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
    if (ec != std::errc() || ptr != digits.constData() + digits.size() || value < 2) return 1;
    return value;
}

bool startsNewWord(SqlWord word, const Token* prev, const Token* next, QStringView text) {
    if (word != SqlWord::WITH) return true;
    if (prev) {
        // A table hint after a table name or alias, or after a function's arguments.
        if (prev->kind == TokenKind::identifier || prev->kind == TokenKind::quotedIdentifier) return false;
        if (prev->text(text) == u")") return false;
    }
    if (next && next->text(text) == u"(") return false;
    return true;
}

bool isContinuationWord(SqlWord word, const Token* prev, const Token* next, QStringView text) {
    using enum SqlWord;
    if (!prev) return false;
    const SqlWord p = sqlWord(*prev, text);
    static constexpr SqlWordSet joiners{UNION, ALL, EXCEPT, INTERSECT, AS, FOR, THEN, openParen, INTO};
    if (joiners.contains(p)) return true;
    if (word == FETCH && (p == ROWS || p == ROW)) return true;
    const SqlWord n = next ? sqlWord(*next, text) : other;
    if (word == BEGIN && p == TRY && n == CATCH) return true;
    if ((word == DELETE || word == UPDATE) && p == ON && (n == CASCADE || n == NO || n == SET)) return true;
    if (word == SET && (p == DELETE || p == UPDATE)) return true;
    return false;
}

// One pass over the code tokens of [start, end); works on the token list in place, so that cutting
// a large batch allocates nothing beyond the result.
std::vector<Statement> splitStatements(const std::vector<Token>& tokens, QStringView source, qsizetype start,
                                       qsizetype end) {
    using enum SqlWord;
    auto nextCode = [&](qsizetype from) {
        while (from < end && tokens[size_t(from)].isTrivia())
            ++from;
        return from;
    };
    auto isWordKind = [](const Token& t) {
        return t.kind == TokenKind::keyword || t.kind == TokenKind::identifier;
    };

    // The statement being built, as its first and last code token; first < 0 when empty.
    struct Current {
        qsizetype first = -1;
        qsizetype last = -1;
        SqlWord firstWord = other;
        bool empty() const { return first < 0; }
    };
    std::vector<Statement> out;
    Current current;
    std::optional<Current> heldIf;
    qint64 parenDepth = 0;
    qint64 blockDepth = 0;
    bool condition = false, cte = false, insert = false, waitingSet = false, permission = false,
         routine = false;
    bool afterLabel = false; // the current statement is a label and nothing more
    auto emit = [&] {
        const Token& last = tokens[size_t(current.last)];
        out.push_back(Statement{TextRange{tokens[size_t(current.first)].range.start, last.range.end}});
        if (current.firstWord == IF && last.text(source) == u";")
            heldIf = current;
        else
            heldIf.reset();
        parenDepth = blockDepth = 0;
        condition = cte = insert = waitingSet = permission = routine = afterLabel = false;
        current = Current{};
    };
    static constexpr SqlWordSet routineKinds{PROC, PROCEDURE, FUNCTION, TRIGGER, VIEW};
    static constexpr SqlWordSet notBlocks{TRAN, TRANSACTION, DISTRIBUTED, DIALOG, CONVERSATION};

    // A WITH inside a statement (BACKUP ... WITH INIT, TOP 10 WITH TIES, GROUP BY 1 WITH ROLLUP)
    // must not cut it in two: only "WITH name AS", "WITH name (" and WITH XMLNAMESPACES open a CTE.
    auto opensCte = [&](qsizetype nameIndex) {
        if (nameIndex >= end) return false;
        const Token& name = tokens[size_t(nameIndex)];
        if (name.kind != TokenKind::identifier && name.kind != TokenKind::quotedIdentifier &&
            name.kind != TokenKind::keyword)
            return false;
        if (name.upper(source) == u"XMLNAMESPACES") return true;
        const qsizetype after = nextCode(nameIndex + 1);
        if (after >= end) return false;
        const Token& a = tokens[size_t(after)];
        return a.text(source) == u"(" || a.upper(source) == u"AS";
    };

    // Starter words that stand inside one statement: ALTER TABLE's
    // DROP/ALTER COLUMN and CONSTRAINT, DROP ... IF EXISTS and WITH ROLLBACK IMMEDIATE. Without
    // these, running the statement at the caret would send half of it.
    auto continuesClause = [&](SqlWord word, const Token* prev, const Token* next) {
        if (!prev) return false;
        if (word == ROLLBACK) return sqlWord(*prev, source) == WITH;
        if (!next) return false;
        const QString n = next->upper(source);
        if (word == DROP || word == ALTER)
            return current.firstWord == ALTER && (n == u"COLUMN" || n == u"CONSTRAINT" || n == u"PERIOD");
        if (word == IF && n == u"EXISTS" && (current.firstWord == DROP || current.firstWord == ALTER)) {
            static constexpr std::u16string_view objectKinds[] = {
                u"TABLE",  u"VIEW",   u"PROCEDURE",  u"PROC",     u"FUNCTION", u"TRIGGER",   u"INDEX",
                u"SCHEMA", u"COLUMN", u"CONSTRAINT", u"DATABASE", u"SEQUENCE", u"TYPE",      u"SYNONYM",
                u"USER",   u"ROLE",   u"ASSEMBLY",   u"DEFAULT",  u"RULE",     u"AGGREGATE", u"STATISTICS"};
            const QString kind = prev->upper(source);
            return std::ranges::any_of(objectKinds,
                                       [&](std::u16string_view k) { return QStringView(k) == kind; });
        }
        return false;
    };

    // A statement label: a name with its colon written right after it (SQL Server reads no other
    // form). It stands as a statement of its own, also where the statement before it, such as
    // IF ... BEGIN ... END, would otherwise run on.
    auto isLabel = [&](qsizetype at) {
        const Token& name = tokens[size_t(at)];
        if (!isWordKind(name) || at + 1 >= end) return false;
        const Token& colon = tokens[size_t(at) + 1];
        return colon.range.start == name.range.end && colon.text(source) == u":";
    };
    qsizetype i = nextCode(start);
    SqlWord textWord = i < end ? sqlWord(tokens[size_t(i)], source) : other;
    while (i < end) {
        const Token& t = tokens[size_t(i)];
        const SqlWord word = isWordKind(t) ? textWord : other;
        const qsizetype nextIndex = nextCode(i + 1);
        const Token* next = nextIndex < end ? &tokens[size_t(nextIndex)] : nullptr;
        const SqlWord nextText = next ? sqlWord(*next, source) : other;
        const Token* prev = current.empty() ? nullptr : &tokens[size_t(current.last)];

        if (current.empty() && word == ELSE && heldIf) {
            out.pop_back();
            current = *heldIf;
            heldIf.reset();
        }
        if (current.empty()) {
            heldIf.reset();
        } else {
            bool continues = true;
            if (afterLabel) {
                continues = textWord == semicolon;
            } else if (parenDepth > 0 || blockDepth > 0 || routine || permission) {
            } else if (isLabel(i)) {
                continues = false;
            } else if (!isStarter(word) || !startsNewWord(word, prev, next, source) ||
                       (word == WITH && !opensCte(nextIndex))) {
            } else if (condition) {
                // A nested IF or WHILE (ELSE IF included) is itself waiting for its body.
                condition = word == IF || word == WHILE;
            } else if (cte && (word == SELECT || word == INSERT || word == UPDATE || word == DELETE ||
                               word == MERGE)) {
                cte = false;
                if (word == INSERT) insert = true;
            } else if (insert && (word == SELECT || word == EXEC || word == EXECUTE || word == WITH)) {
                insert = false;
            } else if (word == SET && (waitingSet || current.firstWord == ALTER)) {
            } else if (isContinuationWord(word, prev, next, source)) {
            } else if (continuesClause(word, prev, next)) {
            } else {
                continues = false;
            }
            if (!continues) emit();
        }
        if (current.empty()) {
            switch (word) {
            case IF:
            case WHILE:
                condition = true;
                break;
            case WITH:
                cte = true;
                break;
            case INSERT:
                insert = true;
                break;
            case GRANT:
            case DENY:
            case REVOKE:
                permission = true;
                break;
            case CREATE:
            case ALTER:
                if (routineKinds.contains(nextText)) {
                    routine = true;
                } else if (nextText == OR) {
                    // CREATE OR ALTER PROCEDURE: the code token three places on.
                    const qsizetype third = nextIndex < end ? nextCode(nextCode(nextIndex + 1) + 1) : end;
                    if (third < end && routineKinds.contains(sqlWord(tokens[size_t(third)], source)))
                        routine = true;
                }
                break;
            default:
                break;
            }
            current.first = i;
            current.firstWord = word;
            afterLabel = false;
        }
        current.last = i;
        if (current.first + 1 == i && t.text(source) == u":" && isLabel(current.first)) afterLabel = true;

        const bool punctuation = t.kind == TokenKind::punctuation;
        if (punctuation && textWord == openParen) {
            ++parenDepth;
        } else if (punctuation && textWord == closeParen) {
            if (parenDepth > 0) --parenDepth;
        } else if (punctuation && textWord == semicolon) {
            if (parenDepth == 0 && blockDepth == 0 && !routine) emit();
        }
        switch (word) {
        case CASE:
            ++blockDepth;
            break;
        case BEGIN:
            if (!(next && notBlocks.contains(nextText))) ++blockDepth;
            break;
        case END:
            if (blockDepth > 0) --blockDepth;
            break;
        case ELSE:
            if (parenDepth == 0 && blockDepth == 0) condition = true;
            break;
        case VALUES:
            insert = false;
            break;
        case UPDATE: {
            const SqlWord p = prev ? sqlWord(*prev, source) : other;
            const bool exempt =
                permission || p == FOR || p == ON || nextText == openParen || nextText == STATISTICS;
            if (!exempt) waitingSet = true;
            break;
        }
        case SET:
            waitingSet = false;
            break;
        case TO:
        case FROM:
            if (parenDepth == 0) permission = false;
            break;
        default:
            break;
        }
        i = nextIndex;
        textWord = nextText;
    }
    if (!current.empty()) emit();
    return out;
}

} // namespace

const QSet<QString>& StatementSplitter::starters() {
    static const QSet<QString> words{
        u"SELECT"_s, u"INSERT"_s,   u"UPDATE"_s,    u"DELETE"_s,     u"MERGE"_s,  u"WITH"_s,     u"DECLARE"_s,
        u"SET"_s,    u"EXEC"_s,     u"EXECUTE"_s,   u"IF"_s,         u"WHILE"_s,  u"BEGIN"_s,    u"CREATE"_s,
        u"ALTER"_s,  u"DROP"_s,     u"TRUNCATE"_s,  u"PRINT"_s,      u"RETURN"_s, u"THROW"_s,    u"USE"_s,
        u"COMMIT"_s, u"ROLLBACK"_s, u"RAISERROR"_s, u"GRANT"_s,      u"REVOKE"_s, u"DENY"_s,     u"WAITFOR"_s,
        u"OPEN"_s,   u"CLOSE"_s,    u"FETCH"_s,     u"DEALLOCATE"_s, u"BREAK"_s,  u"CONTINUE"_s, u"SAVE"_s,
        u"BACKUP"_s, u"RESTORE"_s,  u"KILL"_s,      u"CHECKPOINT"_s, u"DBCC"_s,   u"BULK"_s,     u"GOTO"_s,
    };
    return words;
}

std::vector<BatchSpan> StatementSplitter::batchSpans(const std::vector<Token>& tokens, QStringView text) {
    std::vector<BatchSpan> spans;
    if (tokens.empty()) return spans;
    qsizetype batchStart = 0;
    qsizetype batchLine = 0;
    qsizetype firstToken = 0;
    qsizetype line = 0;
    bool content = false;
    const qsizetype count = qsizetype(tokens.size());
    for (qsizetype i = 0; i < count; ++i) {
        const Token& t = tokens[size_t(i)];
        switch (t.kind) {
        case TokenKind::quotedIdentifier:
        case TokenKind::string:
            content = true;
            line += lineBreaks(t.text(text));
            break;
        case TokenKind::comment:
            line += lineBreaks(t.text(text));
            break;
        case TokenKind::whitespace:
            break;
        case TokenKind::newline:
            ++line;
            // Blank lines at the top of a batch stay out of it.
            if (t.range.start == batchStart) {
                batchStart = t.range.end;
                batchLine = line;
                firstToken = i + 1;
            }
            break;
        case TokenKind::batchSeparator: {
            const qint64 repeat = repeatCount(t.text(text));
            if (content)
                spans.push_back({Batch{TextRange{batchStart, t.range.start}, repeat, batchLine},
                                 TokenSpan{firstToken, i}});
            batchStart = t.range.end;
            batchLine = line;
            firstToken = i + 1;
            content = false;
            break;
        }
        default:
            content = true;
            break;
        }
    }
    const qsizetype lastEnd = tokens.back().range.end;
    if (content && batchStart < lastEnd)
        spans.push_back({Batch{TextRange{batchStart, lastEnd}, 1, batchLine}, TokenSpan{firstToken, count}});
    return spans;
}

std::vector<Batch> StatementSplitter::batches(const std::vector<Token>& tokens, QStringView text) {
    std::vector<Batch> out;
    for (BatchSpan& span : batchSpans(tokens, text))
        out.push_back(span.batch);
    return out;
}

std::vector<Statement> StatementSplitter::statements(const std::vector<Token>& tokens, QStringView text,
                                                     TokenSpan indices) {
    const qsizetype count = qsizetype(tokens.size());
    const qsizetype start = std::clamp<qsizetype>(indices.start, 0, count);
    const qsizetype end = std::clamp<qsizetype>(indices.end, start, count);
    return splitStatements(tokens, text, start, end);
}

std::vector<Statement> StatementSplitter::statements(const std::vector<Token>& tokens, QStringView text,
                                                     const Batch& batch) {
    if (tokens.empty()) return {};
    const auto first = std::partition_point(
        tokens.begin(), tokens.end(), [&](const Token& t) { return t.range.start < batch.range.start; });
    const auto last = std::partition_point(tokens.begin(), tokens.end(),
                                           [&](const Token& t) { return t.range.end <= batch.range.end; });
    if (last <= first) return {};
    return splitStatements(tokens, text, first - tokens.begin(), last - tokens.begin());
}

std::optional<Statement> StatementSplitter::statement(qsizetype offset, QStringView text,
                                                      const std::vector<Token>& tokens) {
    std::vector<Statement> all;
    for (const BatchSpan& span : batchSpans(tokens, text)) {
        auto part = splitStatements(tokens, text, span.tokens.start, span.tokens.end);
        all.insert(all.end(), part.begin(), part.end());
    }
    for (const Statement& s : all)
        if (s.range.start <= offset && s.range.end >= offset) return s;
    const Statement* before = nullptr;
    for (const Statement& s : all)
        if (s.range.end <= offset) before = &s;
    if (!before) return std::nullopt;
    const qsizetype gapEnd = std::min<qsizetype>(offset, text.size());
    qsizetype lineFeeds = 0;
    for (qsizetype i = before->range.end; i < gapEnd; ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'\n') {
            if (++lineFeeds > 1) return std::nullopt;
        } else if (c != u' ' && c != u'\t' && c != u'\r') {
            return std::nullopt;
        }
    }
    return *before;
}

std::optional<Statement> StatementSplitter::statement(qsizetype offset, QStringView text) {
    return statement(offset, text, Lexer::tokenize(text));
}

bool StatementSplitter::startsNew(QStringView word, const Token* prev, const Token* next, QStringView text) {
    return startsNewWord(sqlWord(word), prev, next, text);
}

bool StatementSplitter::isContinuation(QStringView word, const Token* prev, const Token* next,
                                       QStringView text) {
    return isContinuationWord(sqlWord(word), prev, next, text);
}

} // namespace orvek
