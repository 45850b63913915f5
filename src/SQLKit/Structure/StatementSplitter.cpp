#include "SQLKit/Structure/StatementSplitter.h"
#include "SQLKit/Structure/BlockJumpReader.h"

#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Structure/SqlWord.h"
#include "TextKit/NumberText.h"

#include <algorithm>
#include <array>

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
    const auto value = NumberText::parseInt64(separator.sliced(first));
    return value && *value >= 2 ? *value : 1;
}

bool isWordKind(const Token& t) {
    return t.kind == TokenKind::keyword || t.kind == TokenKind::identifier;
}

// Whether the token is a word spelt `upper` in any letter case.
bool spells(const Token* t, QStringView text, QStringView upper) {
    return t && isWordKind(*t) && t->range.length() == upper.size() &&
           t->text(text).compare(upper, Qt::CaseInsensitive) == 0;
}

bool startsNewWord(SqlWord word, const Token* prev, const Token* next, QStringView text) {
    using enum SqlWord;
    const SqlWord n = next ? sqlWord(*next, text) : other;
    switch (word) {
    case WITH:
        if (prev) {
            // A table hint after a table name or alias, or after a function's arguments.
            if (prev->kind == TokenKind::identifier || prev->kind == TokenKind::quotedIdentifier)
                return false;
            if (prev->text(text) == u")") return false;
        }
        return n != openParen;
    // Words that are names, or an ALTER's action (ALTER LOGIN l ENABLE), but before these words.
    case ENABLE:
    case DISABLE:
        return n == TRIGGER;
    case MOVE:
    case GET:
        return n == CONVERSATION;
    case SEND:
        return n == ON;
    case ADD:
        return spells(next, text, u"SIGNATURE") || spells(next, text, u"COUNTER") ||
               spells(next, text, u"SENSITIVITY");
    case RECEIVE: {
        // RECEIVE TOP (1) ..., RECEIVE * ..., RECEIVE @h = conversation_handle, message_body ...: a
        // column named receive stands after a dot or a comma, or before a keyword or an operator.
        if (prev && (sqlWord(*prev, text) == dot || sqlWord(*prev, text) == comma)) return false;
        if (!next) return false;
        return n == TOP || n == star || next->kind == TokenKind::identifier ||
               next->kind == TokenKind::quotedIdentifier || next->kind == TokenKind::variable;
    }
    default:
        return true;
    }
}

// `p` and `n`: the words of the code tokens before and after (`other` for none); there is a token
// before. `pp`: the word of the code token before `p`'s, or `other`.
bool continuesWith(SqlWord word, SqlWord pp, SqlWord p, SqlWord n) {
    using enum SqlWord;
    static constexpr SqlWordSet joiners{UNION, EXCEPT, INTERSECT, AS, FOR, THEN, openParen, INTO};
    if (joiners.contains(p)) return true;
    // ALL joins a query to the one before only as UNION ALL (EXCEPT and INTERSECT taken alike); it
    // ends many statements: DISABLE TRIGGER ALL, CHECK CONSTRAINT ALL, PARTITION = ALL, WITH ALL.
    if (p == ALL) return pp == UNION || pp == EXCEPT || pp == INTERSECT;
    if (word == FETCH && (p == ROWS || p == ROW)) return true;
    if (word == INSERT && p == BULK) return true;
    if (word == BEGIN && p == TRY && n == CATCH) return true;
    if ((word == DELETE || word == UPDATE) && p == ON && (n == CASCADE || n == NO || n == SET)) return true;
    if (word == SET && (p == DELETE || p == UPDATE)) return true;
    return false;
}

bool isContinuationWord(SqlWord word, const Token* prev, const Token* next, QStringView text) {
    if (!prev) return false;
    return continuesWith(word, SqlWord::other, sqlWord(*prev, text),
                         next ? sqlWord(*next, text) : SqlWord::other);
}

// Whether the token's text in `source` is the one character `c`: the cut asks this of many tokens,
// and a compare of strings for it cost more than the rest of the test.
bool spellsChar(const Token& t, QStringView source, char16_t c) {
    return t.range.length() == 1 && source.utf16()[t.range.start] == c;
}

// The words after BEGIN that make it something other than a block.
constexpr SqlWordSet notBlockWords{SqlWord::TRAN, SqlWord::TRANSACTION, SqlWord::DISTRIBUTED, SqlWord::DIALOG,
                                   SqlWord::CONVERSATION};

// One pass over the code tokens of [start, end); works on the token list in place, so that cutting
// a large batch allocates nothing beyond the result. Each code token first decides whether it
// continues the statement being built, then opens one when none is, then updates the nesting and
// the clauses being waited for.
class Splitter {
    using enum SqlWord;
    static constexpr SqlWordSet routineKinds{PROC, PROCEDURE, FUNCTION, TRIGGER, VIEW};
    static constexpr SqlWordSet notBlocks = notBlockWords;

public:
    // `words`: each token's word, as sqlWord gives it, or empty to look each one up here.
    Splitter(const std::vector<Token>& tokens, QStringView source, qsizetype end,
             std::span<const SqlWord> words)
        : m_tokens(tokens)
        , m_source(source)
        , m_end(end)
        , m_words(words) {}

    // Gives each statement as the tokens it spans, into `spans`, rather than as its text: run() then
    // returns nothing.
    void collectSpans(std::vector<TokenSpan>& spans) { m_spans = &spans; }

    // Steps over the blocks of `jumps` (made for the same tokens and words) rather than through them.
    void stepOver(const StatementSplitter::BlockJumps& jumps) { m_jumps = &jumps; }

    // Notes into `seams`, in order, each token outside parentheses and blocks where an IF's, WHILE's
    // or ELSE's statement begins, and each such ELSE.
    void collectSeams(std::vector<qsizetype>& seams) { m_seams = &seams; }

    std::vector<Statement> run(qsizetype start) {
        qsizetype i = nextCode(start);
        SqlWord textWord = i < m_end ? wordOf(i) : other;
        while (i < m_end) {
            const Token& t = token(i);
            const SqlWord word = isWordKind(t) ? textWord : other;
            qsizetype nextIndex = nextCode(i + 1);
            const Token* next = nextIndex < m_end ? &token(nextIndex) : nullptr;
            SqlWord nextText = next ? wordOf(nextIndex) : other;
            const qsizetype prevIndex = m_current.empty() ? -1 : m_current.last;

            if (m_current.empty() && word == ELSE && m_heldIf) {
                if (m_spans)
                    m_spans->pop_back();
                else
                    m_out.pop_back();
                m_current = *m_heldIf;
                m_heldIf.reset();
            }
            if (m_current.empty())
                m_heldIf.reset();
            else if (!continuesStatement(i, word, textWord, prevIndex, next, nextText, nextIndex))
                emit();
            if (m_current.empty()) {
                open(i, word, nextText, nextIndex);
                if (m_routine) {
                    // A routine's body goes on whatever it holds, to the end of the range: one
                    // statement up to the last code token, with nothing in between to read.
                    qsizetype last = m_end - 1;
                    while (last > i && token(last).isTrivia())
                        --last;
                    m_current.last = last;
                    emit();
                    return std::move(m_out);
                }
            }
            m_current.last = i;
            if (m_current.first + 1 == i && spellsChar(t, m_source, u':') && isLabel(m_current.first))
                m_afterLabel = true;
            track(i, t, word, textWord, prevIndex, next, nextText);
            if (m_jump >= 0) {
                // track() has applied what the block's inside does: go on at its END.
                m_current.last = m_jumpLast;
                nextIndex = m_jump;
                nextText = wordOf(nextIndex);
                m_jump = -1;
            }
            i = nextIndex;
            textWord = nextText;
            // Most tokens of a statement change nothing the cut keeps: they only extend it.
            if (!m_current.empty() && !m_afterLabel) {
                if (m_words.empty())
                    extendQuietly<false>(i, textWord);
                else
                    extendQuietly<true>(i, textWord);
            }
        }
        if (!m_current.empty()) emit();
        return std::move(m_out);
    }

private:
    // The statement being built, as its first and last code token; first < 0 when empty.
    struct Current {
        qsizetype first = -1;
        qsizetype last = -1;
        SqlWord firstWord = other;
        bool empty() const { return first < 0; }
    };

    // The words that neither start a statement nor change what the cut waits for: a token spelling
    // none of them, inside a statement that is more than a label, goes on with that statement and
    // leaves every count as it was, unless it is a label's name or colon. TO and FROM change nothing
    // but under GRANT, DENY or REVOKE (`permission`).
    static constexpr auto quietWords = [] {
        std::array<std::array<bool, size_t(count_)>, 2> quiet{};
        for (size_t permission = 0; permission < 2; ++permission) {
            for (size_t w = 0; w < size_t(count_); ++w) {
                const auto word = SqlWord(w);
                quiet[permission][w] = !isStarter(word) && word != CASE && word != END && word != ELSE &&
                                       word != VALUES && word != openParen && word != closeParen &&
                                       word != semicolon && !(permission && (word == TO || word == FROM));
            }
        }
        return quiet;
    }();

    // quietWords for a token inside parentheses or a block, where continuesStatement() says "goes on"
    // to every word and track() reads only these.
    static constexpr auto quietInsideWords = [] {
        std::array<std::array<bool, size_t(count_)>, 2> quiet{};
        for (size_t permission = 0; permission < 2; ++permission) {
            for (size_t w = 0; w < size_t(count_); ++w) {
                const auto word = SqlWord(w);
                quiet[permission][w] = word != openParen && word != closeParen && word != CASE &&
                                       word != BEGIN && word != END && word != VALUES && word != UPDATE &&
                                       word != SET && !(permission && (word == TO || word == FROM));
            }
        }
        return quiet;
    }();

    // Extends the statement being built, from the code token `at` (whose word is `atWord`) on, over
    // the tokens the run loop would only add to it: what continuesStatement() and track() read of
    // them all comes out as "goes on, nothing changes" but for the count of open parentheses, and the
    // ";" that ends the statement. Leaves `at` and `atWord` at the first token that needs the loop.
    // The counts and the statement's last token are kept in locals meanwhile: stored in the
    // splitter, each store made the compiler read the token and word lists' bounds again.
    // `listed`: the words are in m_words, not looked up here. The symbols are spelt SqlWord::...
    // below: GCC 12 stops on the class's `using enum` inside a member template.
    template <bool listed>
    void extendQuietly(qsizetype& at, SqlWord& atWord) {
        const Token* const tokens = m_tokens.data();
        const char16_t* const source = m_source.utf16();
        const SqlWord* const words = m_words.data();
        const qsizetype end = m_end;
        auto wordAt = [&](qsizetype j) {
            return listed ? words[size_t(j)] : sqlWord(tokens[size_t(j)], m_source);
        };
        auto nextCodeFrom = [&](qsizetype j) {
            while (j < end && tokens[size_t(j)].isTrivia())
                ++j;
            return j;
        };
        const bool* const outsideQuiet = quietWords[m_permission ? 1 : 0].data();
        const bool* const insideQuiet = quietInsideWords[m_permission ? 1 : 0].data();
        const bool inBlock = m_blockDepth > 0;
        const qsizetype first = m_current.last;
        qsizetype i = at;
        SqlWord textWord = atWord;
        qsizetype last = first;
        qsizetype beforeLast = -1;
        qint64 parens = m_parenDepth;
        bool inside = parens > 0 || inBlock;
        const bool* quiet = inside ? insideQuiet : outsideQuiet;
        // A ":" is left to the loop, which reads it right after a statement's first word as a label's
        // colon. The lexer makes a ":" an operator token of no word of its own: the kind and the word
        // are tested first, the text only of those. Reading the text of every operator ("=", "+") was a
        // read of the source, which the cut does not otherwise touch, for most statements.
        auto isColon = [&](const Token& t, SqlWord word) {
            return word == SqlWord::other && t.kind == TokenKind::operatorSymbol && t.range.length() == 1 &&
                   source[t.range.start] == u':';
        };
        while (i < end) {
            const Token& t = tokens[size_t(i)];
            if (quiet[size_t(textWord)] && !isColon(t, textWord)) {
            } else if (textWord == SqlWord::openParen && t.kind == TokenKind::punctuation) {
                // A parenthesis goes on with the statement wherever it stands; only the count changes.
                ++parens;
                inside = true;
                quiet = insideQuiet;
            } else if (textWord == SqlWord::closeParen && t.kind == TokenKind::punctuation) {
                if (parens > 0) --parens;
                inside = parens > 0 || inBlock;
                quiet = inside ? insideQuiet : outsideQuiet;
            } else if (textWord == SqlWord::semicolon && t.kind == TokenKind::punctuation && !inside &&
                       !m_routine) {
                // The statement's end: what the loop does with it, without reading it there.
                m_current.last = i;
                m_parenDepth = parens;
                emit();
                at = nextCodeFrom(i + 1);
                atWord = at < end ? wordAt(at) : SqlWord::other;
                return;
            } else {
                // A label's name outside parentheses and blocks, taken above as any word, ends the
                // statement before it: the loop is left at the name.
                if (!inside && last != first && last + 1 == i && isColon(t, textWord) &&
                    isWordKind(tokens[size_t(last)]) && t.range.start == tokens[size_t(last)].range.end) {
                    i = last;
                    textWord = wordAt(i);
                    last = beforeLast;
                }
                break;
            }
            beforeLast = last;
            last = i;
            i = nextCodeFrom(i + 1);
            if (i == end) {
                textWord = SqlWord::other;
                break;
            }
            textWord = wordAt(i);
        }
        m_current.last = last;
        m_parenDepth = parens;
        at = i;
        atWord = textWord;
    }

    const Token& token(qsizetype i) const { return m_tokens[size_t(i)]; }
    SqlWord wordOf(qsizetype i) const {
        return m_words.empty() ? sqlWord(token(i), m_source) : m_words[size_t(i)];
    }

    // The code token before `at`, or -1.
    qsizetype previousCode(qsizetype at) const {
        --at;
        while (at >= 0 && token(at).isTrivia())
            --at;
        return at;
    }

    qsizetype nextCode(qsizetype from) const {
        while (from < m_end && token(from).isTrivia())
            ++from;
        return from;
    }

    void emit() {
        const Token& last = token(m_current.last);
        if (m_spans)
            m_spans->push_back(TokenSpan{m_current.first, m_current.last + 1});
        else
            m_out.push_back(Statement{TextRange{token(m_current.first).range.start, last.range.end}});
        // The ";" read from the last token's word: its text is a read of the source, which the
        // formatter's cut does not otherwise make here.
        if (m_current.firstWord == IF && wordOf(m_current.last) == semicolon)
            m_heldIf = m_current;
        else
            m_heldIf.reset();
        m_parenDepth = m_blockDepth = 0;
        m_condition = m_cte = m_insert = m_waitingSet = m_permission = m_routine = m_afterLabel = false;
        m_current = Current{};
        m_headAt = -1;
        m_headWord = other;
    }

    // Whether the code token at i, a starter word or not, belongs to the statement being built.
    bool continuesStatement(qsizetype i, SqlWord word, SqlWord textWord, qsizetype prevIndex,
                            const Token* next, SqlWord nextText, qsizetype nextIndex) {
        const Token* prev = prevIndex < 0 ? nullptr : &token(prevIndex);
        if (m_afterLabel) return textWord == semicolon;
        if (m_parenDepth > 0 || m_blockDepth > 0 || m_routine || m_permission) return true;
        if (isLabel(i)) return false;
        // END CONVERSATION is a statement of Service Broker's, not a block's END.
        const bool starter = isStarter(word) || (word == END && nextText == CONVERSATION);
        if (!starter || !startsNewWord(word, prev, next, m_source) || (word == WITH && !opensCte(nextIndex)))
            return true;
        if (m_condition) {
            // IF UPDATE(c) in a trigger asks whether the column was written: no statement yet.
            if (word == UPDATE && nextText == openParen) return true;
            // A nested IF or WHILE (ELSE IF included) is itself waiting for its body, and the body
            // waits for what its first word makes it wait for (an INSERT for its SELECT).
            m_condition = false;
            noteWaits(word, nextText, nextIndex);
            setHead(i, word);
            if (m_seams) m_seams->push_back(i);
            return true;
        }
        if (m_cte &&
            (word == SELECT || word == INSERT || word == UPDATE || word == DELETE || word == MERGE)) {
            m_cte = false;
            if (word == INSERT) m_insert = true;
            return true;
        }
        if (m_insert && (word == SELECT || word == EXEC || word == EXECUTE || word == WITH)) {
            m_insert = false;
            return true;
        }
        if (word == SET && m_waitingSet) return true;
        const SqlWord p = prev ? wordOf(prevIndex) : other;
        // A security policy's predicate ends in BEFORE UPDATE or BEFORE DELETE: SET after it is no
        // ON UPDATE SET NULL.
        if (word == SET && (p == UPDATE || p == DELETE) && (m_headWord == ALTER || m_headWord == CREATE) &&
            afterPredicateTime(previousCode(prevIndex)))
            return false;
        const qsizetype beforePrev = p == ALL ? previousCode(prevIndex) : -1;
        const SqlWord pp = beforePrev >= m_current.first ? wordOf(beforePrev) : other;
        if ((prev && continuesWith(word, pp, p, nextText)) || continuesClause(word, prev, p, next))
            return true;
        if (m_headWord == SET && continuesSetList(p, prevIndex)) return true;
        return (m_headWord == ALTER || m_headWord == CREATE) &&
               continuesDefinition(i, word, prev, p, next, nextText);
    }

    // Opens a statement at the code token i and notes what its first word makes it wait for.
    void open(qsizetype i, SqlWord word, SqlWord nextText, qsizetype nextIndex) {
        noteWaits(word, nextText, nextIndex);
        m_current.first = i;
        m_current.firstWord = word;
        m_afterLabel = false;
        setHead(i, word);
    }

    // What a statement's first word makes it wait for: a condition's body, a CTE's statement, an
    // INSERT's rows, a permission's principal, a routine's end.
    void noteWaits(SqlWord word, SqlWord nextText, qsizetype nextIndex) {
        switch (word) {
        case IF:
        case WHILE:
            m_condition = true;
            break;
        case WITH:
            m_cte = true;
            break;
        case INSERT:
            m_insert = true;
            break;
        case GRANT:
        case DENY:
        case REVOKE:
            m_permission = true;
            break;
        case CREATE:
        case ALTER:
            if (routineKinds.contains(nextText)) {
                m_routine = true;
            } else if (nextText == OR) {
                // CREATE OR ALTER PROCEDURE: the code token three places on.
                const qsizetype third = nextIndex < m_end ? nextCode(nextCode(nextIndex + 1) + 1) : m_end;
                if (third < m_end && routineKinds.contains(wordOf(third))) m_routine = true;
            }
            break;
        default:
            break;
        }
    }

    // The statement word at i heads the simple statement being read: the statement's first word, or
    // the one an IF, WHILE or ELSE governs.
    void setHead(qsizetype i, SqlWord word) {
        m_headAt = i;
        m_headWord = word;
        m_actionAt = notRead;
        m_actionGrants = false;
        m_schemaHead = -1;
    }

    // Parentheses, blocks and the clauses the statement still waits for, after the token t.
    void track(qsizetype i, const Token& t, SqlWord word, SqlWord textWord, qsizetype prevIndex,
               const Token* next, SqlWord nextText) {
        const bool punctuation = t.kind == TokenKind::punctuation;
        if (punctuation && textWord == openParen) {
            ++m_parenDepth;
        } else if (punctuation && textWord == closeParen) {
            if (m_parenDepth > 0) --m_parenDepth;
        } else if (punctuation && textWord == semicolon) {
            if (m_parenDepth == 0 && m_blockDepth == 0 && !m_routine) emit();
        }
        switch (word) {
        case CASE:
            ++m_blockDepth;
            jumpOver(i);
            break;
        case BEGIN:
            if (!(next && notBlocks.contains(nextText))) {
                ++m_blockDepth;
                jumpOver(i);
            }
            break;
        case END:
            if (m_blockDepth > 0 && nextText != CONVERSATION) --m_blockDepth;
            break;
        case ELSE:
            if (m_parenDepth == 0 && m_blockDepth == 0) {
                m_condition = true;
                if (m_seams) m_seams->push_back(i);
            }
            break;
        case VALUES:
            m_insert = false;
            break;
        case UPDATE: {
            // FOR UPDATE and ON UPDATE wait for no SET, but an UPDATE that begins a statement waits
            // whatever ended the one before (SET NOCOUNT ON).
            const qsizetype before = i == m_headAt ? -1 : prevIndex;
            const SqlWord p = before >= 0 ? wordOf(before) : other;
            const bool exempt = m_permission || p == FOR || p == ON || nextText == openParen ||
                                nextText == STATISTICS || afterPredicateTime(before);
            if (!exempt) m_waitingSet = true;
            break;
        }
        case SET:
            m_waitingSet = false;
            break;
        case TO:
        case FROM:
            if (m_parenDepth == 0) m_permission = false;
            break;
        default:
            break;
        }
    }

    // Inside a block the statement goes on whatever comes, and only the parentheses, VALUES, UPDATE and
    // SET change what follows its END (TO and FROM too, under GRANT, DENY or REVOKE: those are read
    // token by token). The block opened at i is stepped over when its END lies in the range and i is
    // no label (whose colon would end the statement).
    void jumpOver(qsizetype i) {
        if (!m_jumps || m_permission) return;
        const std::int32_t slot = m_jumps->slot[size_t(i)];
        if (slot < 0) return;
        const StatementSplitter::BlockJumps::Block& block = m_jumps->blocks[size_t(slot)];
        if (block.end >= m_end || isLabel(i)) return;
        // The count of open parentheses never drops below 0: from p it ends at sum + max(p, -low).
        m_parenDepth =
            std::max<qint64>(m_parenDepth + block.parenSum, qint64(block.parenSum) - block.parenLow);
        if (block.values) m_insert = false;
        if (block.waitingSet >= 0) m_waitingSet = block.waitingSet == 1;
        m_jump = block.end;
        m_jumpLast = block.lastInside;
    }

    // A WITH inside a statement (BACKUP ... WITH INIT, TOP 10 WITH TIES, GROUP BY 1 WITH ROLLUP)
    // must not cut it in two: only "WITH name AS", "WITH name (" and WITH XMLNAMESPACES open a CTE.
    bool opensCte(qsizetype nameIndex) const {
        if (nameIndex >= m_end) return false;
        const Token& name = token(nameIndex);
        if (name.kind != TokenKind::identifier && name.kind != TokenKind::quotedIdentifier &&
            name.kind != TokenKind::keyword)
            return false;
        if (name.upper(m_source) == u"XMLNAMESPACES") return true;
        const qsizetype after = nextCode(nameIndex + 1);
        if (after >= m_end) return false;
        const Token& a = token(after);
        return a.text(m_source) == u"(" || a.upper(m_source) == u"AS";
    }

    // Starter words that stand inside one statement: ALTER TABLE's
    // DROP/ALTER COLUMN and CONSTRAINT, DROP ... IF EXISTS and WITH ROLLBACK IMMEDIATE. Without
    // these, running the statement at the caret would send half of it.
    // `p`: the word of `prev`.
    bool continuesClause(SqlWord word, const Token* prev, SqlWord p, const Token* next) const {
        if (!prev) return false;
        if (word == ROLLBACK) return p == WITH;
        if (!next) return false;
        // Upper-cased only for the words that look at it: this runs for every other starter word too.
        if (word != DROP && word != ALTER && word != IF) return false;
        const QString n = next->upper(m_source);
        if (word == DROP || word == ALTER) {
            if (m_headWord != ALTER) return false;
            // DROP COLUMN MASTER KEY and ALTER COLUMN ENCRYPTION KEY are statements of their own.
            if (n == u"COLUMN") return !namesColumnKey(*next);
            return n == u"CONSTRAINT" || n == u"PERIOD";
        }
        if (word == IF && n == u"EXISTS" && (m_headWord == DROP || m_headWord == ALTER)) {
            // DROP: ALTER TABLE t DROP IF EXISTS c, which drops a constraint.
            static constexpr std::u16string_view objectKinds[] = {
                u"DROP",     u"TABLE", u"VIEW",      u"PROCEDURE", u"PROC",       u"FUNCTION",
                u"TRIGGER",  u"INDEX", u"SCHEMA",    u"COLUMN",    u"CONSTRAINT", u"DATABASE",
                u"SEQUENCE", u"TYPE",  u"SYNONYM",   u"USER",      u"ROLE",       u"ASSEMBLY",
                u"DEFAULT",  u"RULE",  u"AGGREGATE", u"STATISTICS"};
            const QString kind = prev->upper(m_source);
            return std::ranges::any_of(objectKinds,
                                       [&](std::u16string_view k) { return QStringView(k) == kind; });
        }
        return false;
    }

    // SET OFFSETS takes a list of statement words (SET OFFSETS SELECT, FROM, EXECUTE ON): a word after
    // OFFSETS or after a comma of that list belongs to it. `p`: the word of the token at prevIndex.
    bool continuesSetList(SqlWord p, qsizetype prevIndex) const {
        const qsizetype second = nextCode(m_headAt + 1);
        if (second >= m_end || !wordIn(token(second), {u"OFFSETS"})) return false;
        return p == comma || prevIndex == second;
    }

    // Whether COLUMN (the token `column`) begins COLUMN MASTER KEY or COLUMN ENCRYPTION KEY.
    bool namesColumnKey(const Token& column) const {
        const qsizetype kind = nextCode(qsizetype(&column - m_tokens.data()) + 1);
        if (kind >= m_end || !wordIn(token(kind), {u"MASTER", u"ENCRYPTION"})) return false;
        const qsizetype key = nextCode(kind + 1);
        return key < m_end && wordIn(token(key), {u"KEY"});
    }

    // A statement word inside an ALTER or CREATE (`m_headWord`) that the definition's own grammar
    // takes there: the action after ALTER's object (ALTER LOGIN l DROP CREDENTIAL c, ALTER DATABASE d
    // SET ..., ALTER AVAILABILITY GROUP g GRANT CREATE ANY DATABASE), DROP of an attribute no DROP
    // statement names (ALTER COLUMN c DROP MASKED, DROP MEMBER, DROP ENCRYPTION BY, DROP EVENT x),
    // ALTER FILTER PREDICATE, MERGE RANGE, SET (...) and DROP (...) option lists, the words after a
    // comma, a security policy's AFTER INSERT, and CREATE SCHEMA's elements. Anywhere else the word
    // starts a statement of its own: ALTER TABLE t ADD c int / SET NOCOUNT ON is two. Read only for
    // statement words outside parentheses and blocks, so the text of the words around is read here
    // and not looked up for every token.
    bool continuesDefinition(qsizetype i, SqlWord word, const Token* prev, SqlWord p, const Token* next,
                             SqlWord n) {
        if (!prev) return false;
        // No statement ends in a comma, or in GRANT, DENY or REVOKE.
        if (p == comma || p == GRANT || p == DENY || p == REVOKE) return true;
        if ((word == SET || word == DROP) && n == openParen) return true;
        if ((word == INSERT || word == UPDATE || word == DELETE) && afterPredicateTime(m_current.last))
            return true;
        if (m_headWord == CREATE) {
            if (!createsSchema()) return false;
            if (word == CREATE) return n == TABLE || n == VIEW;
            if (word == GRANT || word == REVOKE || word == DENY) {
                // An element of its own, up to its TO or FROM, as the statement would be.
                m_permission = true;
                return true;
            }
            return false;
        }
        if (word == DROP && next && dropsAttribute(*next)) return true;
        if (word == ALTER && next && wordIn(*next, {u"FILTER", u"BLOCK"})) return true;
        if (word == MERGE && next && wordIn(*next, {u"RANGE"})) return true;
        // Only where the ALTER's header is complete: an ALTER that ends there would have no action.
        // ALTER TABLE t ENABLE TRIGGER x, ALTER RESOURCE GOVERNOR RECONFIGURE.
        static constexpr SqlWordSet actions{DROP, SET, ENABLE, DISABLE, RECONFIGURE};
        if (!actions.contains(word) && word != GRANT && word != DENY) return false;
        const qsizetype action = actionAt();
        return i == action && (actions.contains(word) || m_actionGrants);
    }

    // Whether the token at `k` is the AFTER or BEFORE of a security policy's block predicate, whose
    // INSERT, UPDATE or DELETE is an operation named, not a statement (and an UPDATE that waits for
    // no SET). Asked only inside an ALTER or CREATE, outside parentheses and blocks (which the block
    // jumps step over the same).
    bool afterPredicateTime(qsizetype k) const {
        if ((m_headWord != ALTER && m_headWord != CREATE) || m_parenDepth > 0 || m_blockDepth > 0 || k < 0)
            return false;
        return wordIn(token(k), {u"AFTER", u"BEFORE"});
    }

    bool wordIn(const Token& t, std::initializer_list<std::u16string_view> words) const {
        if (!isWordKind(t)) return false;
        const QString upper = t.upper(m_source);
        return std::ranges::any_of(words, [&](std::u16string_view w) { return QStringView(w) == upper; });
    }

    // DROP before a word that no DROP statement begins with, as ALTER's clauses drop a column's
    // attribute, a member, an encryption, a file, a value, a predicate, a target or a list's words.
    // DROP EVENT drops an event session's event unless NOTIFICATION or SESSION follow.
    bool dropsAttribute(const Token& next) const {
        if (next.kind == TokenKind::string) return true;
        if (!isWordKind(next)) return false;
        static constexpr std::u16string_view attributes[] = {
            u"ALL",    u"BLOCK", u"ENCRYPTION", u"FILE",       u"FILTER", u"HIDDEN", u"IF",   u"MASKED",
            u"MEMBER", u"NOT",   u"PERSISTED",  u"ROWGUIDCOL", u"SPARSE", u"TARGET", u"VALUE"};
        const QString n = next.upper(m_source);
        if (n == u"STATISTICAL_SEMANTICS" ||
            std::ranges::any_of(attributes, [&](std::u16string_view w) { return QStringView(w) == n; }))
            return true;
        if (n != u"EVENT") return false;
        const qsizetype after = nextCode(qsizetype(&next - m_tokens.data()) + 1);
        return after >= m_end || !wordIn(token(after), {u"NOTIFICATION", u"SESSION"});
    }

    bool createsSchema() {
        if (m_schemaHead < 0) {
            const qsizetype kind = nextCode(m_headAt + 1);
            m_schemaHead = kind < m_end && wordIn(token(kind), {u"SCHEMA"}) ? 1 : 0;
        }
        return m_schemaHead == 1;
    }

    // What follows ALTER before its action: the object's kind in one to three words, and then its name
    // and what the kind writes after it.
    enum class ObjectShape : std::uint8_t {
        named,        // ALTER TABLE s.t
        nameless,     // ALTER MASTER KEY
        indexOn,      // ALTER INDEX i ON s.t, ALTER INDEX ALL ON t
        onName,       // ALTER FULLTEXT INDEX ON s.t
        sessionOn,    // ALTER EVENT SESSION s ON SERVER
        scopedConfig, // ALTER DATABASE SCOPED CONFIGURATION FOR SECONDARY (the FOR part optional)
    };
    struct ObjectKind {
        std::u16string_view words[3];
        ObjectShape shape;
        bool grants = false; // takes GRANT or DENY CREATE ANY DATABASE as its action
    };

    // The first token after the header of the ALTER at m_headAt, read once; -1 when the header is
    // none the table knows.
    qsizetype actionAt() {
        if (m_actionAt == notRead) m_actionAt = readActionAt(m_actionGrants);
        return m_actionAt;
    }

    qsizetype readActionAt(bool& grants) const {
        using enum ObjectShape;
        // Longer kinds before the shorter ones they begin with.
        static constexpr ObjectKind kinds[] = {
            {{u"APPLICATION", u"ROLE"}, named},
            {{u"ASSEMBLY"}, named},
            {{u"ASYMMETRIC", u"KEY"}, named},
            {{u"AVAILABILITY", u"GROUP"}, named, true},
            {{u"BROKER", u"PRIORITY"}, named},
            {{u"CERTIFICATE"}, named},
            {{u"COLUMN", u"ENCRYPTION", u"KEY"}, named},
            {{u"CREDENTIAL"}, named},
            {{u"CRYPTOGRAPHIC", u"PROVIDER"}, named},
            {{u"DATABASE", u"AUDIT", u"SPECIFICATION"}, named},
            {{u"DATABASE", u"ENCRYPTION", u"KEY"}, nameless},
            {{u"DATABASE", u"SCOPED", u"CONFIGURATION"}, scopedConfig},
            {{u"DATABASE", u"SCOPED", u"CREDENTIAL"}, named},
            {{u"DATABASE"}, named},
            {{u"ENDPOINT"}, named},
            {{u"EVENT", u"SESSION"}, sessionOn},
            {{u"EXTERNAL", u"DATA", u"SOURCE"}, named},
            {{u"EXTERNAL", u"LANGUAGE"}, named},
            {{u"EXTERNAL", u"LIBRARY"}, named},
            {{u"EXTERNAL", u"RESOURCE", u"POOL"}, named},
            {{u"FULLTEXT", u"CATALOG"}, named},
            {{u"FULLTEXT", u"INDEX"}, onName},
            {{u"FULLTEXT", u"STOPLIST"}, named},
            {{u"INDEX"}, indexOn},
            {{u"LOGIN"}, named},
            {{u"MASTER", u"KEY"}, nameless},
            {{u"MESSAGE", u"TYPE"}, named},
            {{u"PARTITION", u"SCHEME"}, named},
            {{u"QUEUE"}, named},
            {{u"REMOTE", u"SERVICE", u"BINDING"}, named},
            {{u"RESOURCE", u"GOVERNOR"}, nameless},
            {{u"RESOURCE", u"POOL"}, named},
            {{u"ROLE"}, named},
            {{u"ROUTE"}, named},
            {{u"SCHEMA"}, named},
            {{u"SEARCH", u"PROPERTY", u"LIST"}, named},
            {{u"SECURITY", u"POLICY"}, named},
            {{u"SEQUENCE"}, named},
            {{u"SERVER", u"AUDIT", u"SPECIFICATION"}, named},
            {{u"SERVER", u"AUDIT"}, named},
            {{u"SERVER", u"CONFIGURATION"}, nameless},
            {{u"SERVER", u"ROLE"}, named},
            {{u"SERVICE", u"MASTER", u"KEY"}, nameless},
            {{u"SERVICE"}, named},
            {{u"SYMMETRIC", u"KEY"}, named},
            {{u"TABLE"}, named},
            {{u"USER"}, named},
            {{u"WORKLOAD", u"GROUP"}, named},
            {{u"XML", u"SCHEMA", u"COLLECTION"}, named},
        };
        // The header's first three words, upper-cased, and where each stands.
        QString words[3];
        qsizetype at[3] = {m_end, m_end, m_end};
        qsizetype j = nextCode(m_headAt + 1);
        for (int w = 0; w < 3 && j < m_end && isWordKind(token(j)); ++w) {
            words[w] = token(j).upper(m_source);
            at[w] = j;
            j = nextCode(j + 1);
        }
        const ObjectKind* kind = nullptr;
        int length = 0;
        for (const ObjectKind& k : kinds) {
            int w = 0;
            while (w < 3 && !k.words[w].empty() && QStringView(k.words[w]) == words[w])
                ++w;
            if (w < 3 && !k.words[w].empty()) continue;
            kind = &k;
            length = w;
            break;
        }
        if (!kind) return -1;
        grants = kind->grants;
        j = nextCode(at[length - 1] + 1);
        auto isWord = [&](qsizetype k, std::u16string_view w) { return k < m_end && wordIn(token(k), {w}); };
        switch (kind->shape) {
        case named:
            return afterName(j);
        case nameless:
            return j;
        case indexOn:
            j = afterName(j);
            return isWord(j, u"ON") ? afterName(nextCode(j + 1)) : -1;
        case onName:
            return isWord(j, u"ON") ? afterName(nextCode(j + 1)) : -1;
        case sessionOn:
            j = afterName(j);
            return isWord(j, u"ON") ? nextCode(nextCode(j + 1) + 1) : -1;
        case scopedConfig:
            return isWord(j, u"FOR") ? nextCode(nextCode(j + 1) + 1) : j;
        }
        return -1;
    }

    // The token after the name (parts with dots between them, "a..b" too) that starts at j, or -1.
    qsizetype afterName(qsizetype j) const {
        auto isName = [&](qsizetype k) {
            return k >= 0 && k < m_end &&
                   (isWordKind(token(k)) || token(k).kind == TokenKind::quotedIdentifier);
        };
        if (!isName(j)) return -1;
        j = nextCode(j + 1);
        while (j < m_end && spellsChar(token(j), m_source, u'.')) {
            j = nextCode(j + 1);
            if (isName(j)) j = nextCode(j + 1);
        }
        return j;
    }

    // A statement label: a name with its colon written right after it (SQL Server reads no other
    // form). It stands as a statement of its own, also where the statement before it, such as
    // IF ... BEGIN ... END, would otherwise run on.
    bool isLabel(qsizetype at) const {
        const Token& name = token(at);
        if (!isWordKind(name) || at + 1 >= m_end) return false;
        const Token& colon = token(at + 1);
        return colon.range.start == name.range.end && spellsChar(colon, m_source, u':');
    }

    const std::vector<Token>& m_tokens;
    const QStringView m_source;
    const qsizetype m_end;
    const std::span<const SqlWord> m_words;
    std::vector<Statement> m_out;
    std::vector<TokenSpan>* m_spans = nullptr; // where the statements go as token spans, when set
    std::vector<qsizetype>* m_seams = nullptr; // collectSeams()
    Current m_current;
    std::optional<Current> m_heldIf;
    qint64 m_parenDepth = 0;
    qint64 m_blockDepth = 0;
    bool m_condition = false, m_cte = false, m_insert = false, m_waitingSet = false, m_permission = false,
         m_routine = false;
    bool m_afterLabel = false; // the current statement is a label and nothing more
    // The simple statement being read (setHead), and what continuesDefinition() read of it once.
    static constexpr qsizetype notRead = -2;
    qsizetype m_headAt = -1;
    SqlWord m_headWord = other;
    qsizetype m_actionAt = notRead; // ALTER: the token after its object's kind and name; -1: none
    bool m_actionGrants = false;    // and whether GRANT and DENY can stand there
    int m_schemaHead = -1;          // CREATE SCHEMA: 1, other CREATEs 0, not read yet -1
    const StatementSplitter::BlockJumps* m_jumps = nullptr;
    qsizetype m_jump = -1;     // the END that track() stepped to, or -1
    qsizetype m_jumpLast = -1; // the last code token before it
};

std::vector<Statement> splitStatements(const std::vector<Token>& tokens, QStringView source, qsizetype start,
                                       qsizetype end, std::span<const SqlWord> words = {}) {
    return Splitter(tokens, source, end, words).run(start);
}

// Cuts statements into the simple statements they hold (StatementSplitter::simpleStatements), the
// statements and the seams of IF, WHILE and ELSE found by the one Splitter.
class SimpleStatementCutter {
    using enum SqlWord;
    static constexpr SqlWordSet routineKinds{PROC, PROCEDURE, FUNCTION, TRIGGER, VIEW};

public:
    // `words` and `jumps` were made for `tokens`.
    SimpleStatementCutter(const std::vector<Token>& tokens, QStringView source,
                          std::span<const SqlWord> words, const StatementSplitter::BlockJumps& jumps)
        : m_tokens(tokens)
        , m_source(source)
        , m_words(words)
        , m_jumps(jumps) {}

    // The simple statements of every statement in `range`.
    void sequence(TokenSpan range) {
        for (const TokenSpan& s :
             StatementSplitter::statementSpans(m_tokens, m_source, range, m_words, m_jumps))
            statement(s);
    }

    std::vector<TokenSpan> take() { return std::move(m_out); }

private:
    // One statement as statementSpans gives it: from its first code token to past its last.
    void statement(TokenSpan s) {
        const qsizetype first = s.start;
        const SqlWord w = wordAt(first);
        if (w == semicolon && nextCode(first + 1, s.end) >= s.end) return;
        if (w == BEGIN) {
            const qsizetype next = nextCode(first + 1, s.end);
            if (next >= s.end || !notBlockWords.contains(wordAt(next))) {
                block(s);
                return;
            }
        }
        if (w == IF || w == WHILE) {
            std::vector<qsizetype> seams;
            Splitter splitter(m_tokens, m_source, s.end, m_words);
            splitter.stepOver(m_jumps);
            splitter.collectSeams(seams);
            splitter.run(s.start);
            conditional(first, s.end, seams);
            return;
        }
        if ((w == CREATE || w == ALTER) && definesRoutine(first, s.end)) {
            routine(s);
            return;
        }
        add(s.start, s.end);
    }

    // BEGIN [TRY | CATCH] ... END [TRY | CATCH], and what follows the END in the statement (BEGIN
    // CATCH after END TRY).
    void block(TokenSpan s) {
        qsizetype inner = nextCode(s.start + 1, s.end);
        if (inner < s.end && (wordAt(inner) == TRY || wordAt(inner) == CATCH))
            inner = nextCode(inner + 1, s.end);
        const qsizetype end = matchingEnd(s.start, s.end);
        sequence(TokenSpan{inner, end});
        if (end >= s.end) return;
        qsizetype after = nextCode(end + 1, s.end);
        if (after < s.end && (wordAt(after) == TRY || wordAt(after) == CATCH))
            after = nextCode(after + 1, s.end);
        if (after < s.end) sequence(TokenSpan{after, s.end});
    }

    // The END of the block opened at `begin`, or `stop` when it has none before it.
    qsizetype matchingEnd(qsizetype begin, qsizetype stop) const {
        if (m_jumps.slot.size() == m_tokens.size()) {
            const std::int32_t slot = m_jumps.slot[size_t(begin)];
            if (slot < 0) return stop;
            const qsizetype end = m_jumps.blocks[size_t(slot)].end;
            return end < stop ? end : stop;
        }
        qsizetype depth = 0;
        for (qsizetype k = nextCode(begin, stop); k < stop; k = nextCode(k + 1, stop)) {
            const SqlWord w = wordAt(k);
            const qsizetype next = nextCode(k + 1, stop);
            const SqlWord n = next < stop ? wordAt(next) : other;
            if (w == CASE || (w == BEGIN && !notBlockWords.contains(n))) {
                ++depth;
            } else if (w == END && n != CONVERSATION && --depth == 0) {
                return k;
            }
        }
        return stop;
    }

    // The IF or WHILE at `at` up to `stop`: its condition, the statement it governs and, for IF, an
    // ELSE's statement. `seams` as the Splitter noted them over the whole statement. Gives where the
    // construct ends: `stop`, or an ELSE that belongs to an IF around it.
    qsizetype conditional(qsizetype at, qsizetype stop, const std::vector<qsizetype>& seams) {
        const auto seam = std::upper_bound(seams.begin(), seams.end(), at);
        if (seam == seams.end() || *seam >= stop) {
            add(at, stop);
            return stop;
        }
        add(at, *seam);
        if (wordAt(*seam) == ELSE) return *seam; // no statement before the ELSE
        qsizetype end = governed(*seam, stop, seams);
        if (wordAt(at) == IF && end < stop && wordAt(end) == ELSE) {
            const qsizetype body = nextCode(end + 1, stop);
            end = body < stop ? governed(body, stop, seams) : stop;
        }
        return end;
    }

    // The statement an IF, WHILE or ELSE governs, from `head`: up to the next ELSE of the statement,
    // which it gives, or to `stop`.
    qsizetype governed(qsizetype head, qsizetype stop, const std::vector<qsizetype>& seams) {
        if (wordAt(head) == IF || wordAt(head) == WHILE) return conditional(head, stop, seams);
        auto seam = std::upper_bound(seams.begin(), seams.end(), head);
        while (seam != seams.end() && *seam < stop && wordAt(*seam) != ELSE)
            ++seam;
        const qsizetype end = seam != seams.end() && *seam < stop ? *seam : stop;
        sequence(TokenSpan{head, end});
        return end;
    }

    // CREATE [OR ALTER] or ALTER of a procedure, function, trigger or view.
    bool definesRoutine(qsizetype first, qsizetype stop) const {
        const qsizetype kind = nextCode(first + 1, stop);
        if (kind >= stop) return false;
        if (routineKinds.contains(wordAt(kind))) return true;
        if (wordAt(kind) != OR) return false;
        const qsizetype third = nextCode(nextCode(kind + 1, stop) + 1, stop);
        return third < stop && routineKinds.contains(wordAt(third));
    }

    // The header up to the AS that begins the body (outside parentheses; not EXECUTE AS, nor a
    // parameter's @p AS type), then the body's statements.
    void routine(TokenSpan s) {
        qsizetype depth = 0;
        qsizetype prev = -1;
        for (qsizetype k = s.start; k < s.end; k = nextCode(k + 1, s.end)) {
            const SqlWord w = wordAt(k);
            if (w == openParen) {
                ++depth;
            } else if (w == closeParen) {
                depth = std::max<qsizetype>(0, depth - 1);
            } else if (w == AS && depth == 0 && prev >= 0 && wordAt(prev) != EXEC &&
                       wordAt(prev) != EXECUTE && m_tokens[size_t(prev)].kind != TokenKind::variable) {
                add(s.start, k + 1);
                sequence(TokenSpan{nextCode(k + 1, s.end), s.end});
                return;
            }
            prev = k;
        }
        add(s.start, s.end);
    }

    // The tokens from `from` to the last code token before `to`, when there is one.
    void add(qsizetype from, qsizetype to) {
        qsizetype last = to - 1;
        while (last >= from && m_tokens[size_t(last)].isTrivia())
            --last;
        if (last >= from) m_out.push_back(TokenSpan{from, last + 1});
    }

    // A token's word as the Splitter reads it: words only from keywords and identifiers, symbols from
    // punctuation and operators.
    SqlWord wordAt(qsizetype k) const {
        const Token& t = m_tokens[size_t(k)];
        if (t.kind == TokenKind::quotedIdentifier || t.kind == TokenKind::string) return other;
        return m_words[size_t(k)];
    }

    qsizetype nextCode(qsizetype from, qsizetype stop) const {
        while (from < stop && m_tokens[size_t(from)].isTrivia())
            ++from;
        return from;
    }

    const std::vector<Token>& m_tokens;
    const QStringView m_source;
    const std::span<const SqlWord> m_words;
    const StatementSplitter::BlockJumps& m_jumps;
    std::vector<TokenSpan> m_out;
};

} // namespace

const QSet<QString>& StatementSplitter::starters() {
    static const QSet<QString> words{
        u"SELECT"_s,      u"INSERT"_s,     u"UPDATE"_s,     u"DELETE"_s,   u"MERGE"_s,    u"WITH"_s,
        u"DECLARE"_s,     u"SET"_s,        u"EXEC"_s,       u"EXECUTE"_s,  u"IF"_s,       u"WHILE"_s,
        u"BEGIN"_s,       u"CREATE"_s,     u"ALTER"_s,      u"DROP"_s,     u"TRUNCATE"_s, u"PRINT"_s,
        u"RETURN"_s,      u"THROW"_s,      u"USE"_s,        u"COMMIT"_s,   u"ROLLBACK"_s, u"RAISERROR"_s,
        u"GRANT"_s,       u"REVOKE"_s,     u"DENY"_s,       u"WAITFOR"_s,  u"OPEN"_s,     u"CLOSE"_s,
        u"FETCH"_s,       u"DEALLOCATE"_s, u"BREAK"_s,      u"CONTINUE"_s, u"SAVE"_s,     u"BACKUP"_s,
        u"RESTORE"_s,     u"KILL"_s,       u"CHECKPOINT"_s, u"DBCC"_s,     u"BULK"_s,     u"GOTO"_s,
        u"RECONFIGURE"_s, u"SHUTDOWN"_s,   u"REVERT"_s,     u"SETUSER"_s,  u"READTEXT"_s, u"WRITETEXT"_s,
        u"UPDATETEXT"_s,  u"ENABLE"_s,     u"DISABLE"_s,    u"MOVE"_s,     u"SEND"_s,     u"RECEIVE"_s,
        u"GET"_s,         u"ADD"_s,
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

std::vector<TextRange> StatementSplitter::batchRanges(std::span<const Token> code,
                                                      std::span<const Token> rest) {
    // The rules of batchSpans: a batch holds something when a code token lies in it, and the line
    // breaks at its top stay out of it. A line break starting where the batch does has no code
    // token before it in the batch, so the other tokens alone tell where a batch starts; the code
    // tokens are looked at only at each GO line, the first one past it found by halving.
    std::vector<TextRange> ranges;
    qsizetype batchStart = 0;
    auto nextCode = code.begin(); // the first code token after the last GO line
    for (const Token& t : rest) {
        if (t.kind == TokenKind::newline) {
            if (t.range.start == batchStart) batchStart = t.range.end;
        } else if (t.kind == TokenKind::batchSeparator) {
            const auto after = std::partition_point(
                nextCode, code.end(), [&](const Token& c) { return c.range.start < t.range.start; });
            if (after != nextCode) ranges.push_back(TextRange{batchStart, t.range.start});
            nextCode = after;
            batchStart = t.range.end;
        }
    }
    const qsizetype lastEnd =
        std::max(code.empty() ? 0 : code.back().range.end, rest.empty() ? 0 : rest.back().range.end);
    if (nextCode != code.end() && batchStart < lastEnd) ranges.push_back(TextRange{batchStart, lastEnd});
    return ranges;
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
                                                     TokenSpan indices, std::span<const SqlWord> words) {
    if (words.size() != tokens.size()) return statements(tokens, text, indices);
    const qsizetype count = qsizetype(tokens.size());
    const qsizetype start = std::clamp<qsizetype>(indices.start, 0, count);
    const qsizetype end = std::clamp<qsizetype>(indices.end, start, count);
    return splitStatements(tokens, text, start, end, words);
}

std::vector<SqlWord> StatementSplitter::words(const std::vector<Token>& tokens, QStringView text) {
    std::vector<SqlWord> out(tokens.size());
    sqlWords(tokens, text, out.data());
    return out;
}

StatementSplitter::BlockJumps StatementSplitter::blockJumps(const std::vector<Token>& tokens, QStringView,
                                                            std::span<const SqlWord> words) {
    BlockJumps out;
    const size_t n = tokens.size();
    if (words.size() != n || n >= size_t(INT32_MAX)) return out;
    BlockJumpReader reader(out, n);
    for (size_t i = 0; i < n; ++i)
        if (!tokens[i].isTrivia()) reader.read(std::int32_t(i), tokens[i].kind, words[i]);
    reader.finish();
    return out;
}

std::vector<Statement> StatementSplitter::statements(const std::vector<Token>& tokens, QStringView text,
                                                     TokenSpan indices, std::span<const SqlWord> words,
                                                     const BlockJumps& jumps) {
    if (words.size() != tokens.size()) return statements(tokens, text, indices);
    const qsizetype count = qsizetype(tokens.size());
    const qsizetype start = std::clamp<qsizetype>(indices.start, 0, count);
    const qsizetype end = std::clamp<qsizetype>(indices.end, start, count);
    Splitter splitter(tokens, text, end, words);
    if (jumps.slot.size() == tokens.size()) splitter.stepOver(jumps);
    return splitter.run(start);
}

std::vector<TokenSpan> StatementSplitter::statementSpans(const std::vector<Token>& tokens, QStringView text,
                                                         TokenSpan indices, std::span<const SqlWord> words,
                                                         const BlockJumps& jumps) {
    const qsizetype count = qsizetype(tokens.size());
    const qsizetype start = std::clamp<qsizetype>(indices.start, 0, count);
    const qsizetype end = std::clamp<qsizetype>(indices.end, start, count);
    std::vector<TokenSpan> spans;
    spans.reserve(8); // a block's statements at once, rather than grown from nothing
    Splitter splitter(tokens, text, end, words.size() == tokens.size() ? words : std::span<const SqlWord>());
    if (words.size() == tokens.size() && jumps.slot.size() == tokens.size()) splitter.stepOver(jumps);
    splitter.collectSpans(spans);
    splitter.run(start);
    return spans;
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

std::vector<TokenSpan> StatementSplitter::simpleStatements(const std::vector<Token>& tokens, QStringView text,
                                                           TokenSpan indices, std::span<const SqlWord> words,
                                                           const BlockJumps& jumps) {
    const qsizetype count = qsizetype(tokens.size());
    const qsizetype start = std::clamp<qsizetype>(indices.start, 0, count);
    const qsizetype end = std::clamp<qsizetype>(indices.end, start, count);
    std::vector<SqlWord> ownWords;
    if (words.size() != tokens.size()) {
        ownWords = StatementSplitter::words(tokens, text);
        words = ownWords;
    }
    BlockJumps ownJumps;
    const BlockJumps* blocks = &jumps;
    if (jumps.slot.size() != tokens.size()) {
        ownJumps = blockJumps(tokens, text, words);
        blocks = &ownJumps;
    }
    SimpleStatementCutter cutter(tokens, text, words, *blocks);
    cutter.sequence(TokenSpan{start, end});
    return cutter.take();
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
