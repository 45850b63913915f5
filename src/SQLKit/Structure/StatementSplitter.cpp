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

bool isPunct(const Token& t, QStringView text, char16_t c) {
    return t.kind == TokenKind::punctuation && t.range.length() == 1 && text[t.range.start] == c;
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

struct CodeToken {
    const Token* token;
    SqlWord text; // the text upper-cased, whatever the kind
    SqlWord word; // the same for keywords and identifiers, else `other`
};

std::vector<Statement> splitStatements(const std::vector<Token>& tokens, QStringView source, qsizetype start,
                                       qsizetype end) {
    using enum SqlWord;
    std::vector<CodeToken> code;
    code.reserve(size_t(std::max<qsizetype>(0, end - start)));
    for (qsizetype i = start; i < end; ++i) {
        const Token& t = tokens[size_t(i)];
        if (t.isTrivia()) continue;
        const SqlWord w = sqlWord(t, source);
        const bool isWord = t.kind == TokenKind::keyword || t.kind == TokenKind::identifier;
        code.push_back({&t, w, isWord ? w : other});
    }

    std::vector<Statement> out;
    std::vector<size_t> current;
    std::optional<std::vector<size_t>> heldIf;
    qint64 parenDepth = 0;
    qint64 blockDepth = 0;
    bool condition = false, cte = false, insert = false, waitingSet = false, permission = false,
         routine = false;
    auto reset = [&] {
        parenDepth = blockDepth = 0;
        condition = cte = insert = waitingSet = permission = routine = false;
    };
    auto emit = [&] {
        const Token& first = *code[current.front()].token;
        const Token& last = *code[current.back()].token;
        out.push_back(Statement{TextRange{first.range.start, last.range.end}});
        if (code[current.front()].word == IF && last.text(source) == u";")
            heldIf = current;
        else
            heldIf.reset();
        reset();
        current.clear();
    };
    static constexpr SqlWordSet routineKinds{PROC, PROCEDURE, FUNCTION, TRIGGER, VIEW};
    static constexpr SqlWordSet notBlocks{TRAN, TRANSACTION, DISTRIBUTED, DIALOG, CONVERSATION};

    for (size_t i = 0; i < code.size(); ++i) {
        const CodeToken& ct = code[i];
        const SqlWord word = ct.word;
        const Token* prev = current.empty() ? nullptr : code[current.back()].token;
        const Token* next = i + 1 < code.size() ? code[i + 1].token : nullptr;
        const SqlWord nextText = i + 1 < code.size() ? code[i + 1].text : other;

        if (current.empty() && word == ELSE && heldIf) {
            out.pop_back();
            current = std::move(*heldIf);
            heldIf.reset();
        }
        if (current.empty()) {
            heldIf.reset();
        } else {
            bool continues = true;
            if (parenDepth > 0 || blockDepth > 0 || routine || permission) {
            } else if (!isStarter(word) || !startsNewWord(word, prev, next, source)) {
            } else if (condition) {
                condition = false;
            } else if (cte && (word == SELECT || word == INSERT || word == UPDATE || word == DELETE ||
                               word == MERGE)) {
                cte = false;
                if (word == INSERT) insert = true;
            } else if (insert && (word == SELECT || word == EXEC || word == EXECUTE || word == WITH)) {
                insert = false;
            } else if (word == SET && (waitingSet || code[current.front()].word == ALTER)) {
            } else if (isContinuationWord(word, prev, next, source)) {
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
                if (routineKinds.contains(nextText) ||
                    (nextText == OR && i + 3 < code.size() && routineKinds.contains(code[i + 3].text)))
                    routine = true;
                break;
            default:
                break;
            }
        }
        current.push_back(i);

        const Token& t = *ct.token;
        if (isPunct(t, source, u'(')) {
            ++parenDepth;
        } else if (isPunct(t, source, u')')) {
            if (parenDepth > 0) --parenDepth;
        } else if (isPunct(t, source, u';')) {
            if (parenDepth == 0 && blockDepth == 0 && !routine) emit();
            continue;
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
