#pragma once
#include "SQLKit/Lexing/Token.h"

#include <QStringView>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

namespace orvek {

// The words and symbols that the splitter and the scope analyzer test tokens against, so that
// each token is upper-cased and looked up once instead of compared as text again and again.
enum class SqlWord : std::uint8_t {
    other,
    // statement starters
    SELECT,
    INSERT,
    UPDATE,
    DELETE,
    MERGE,
    WITH,
    DECLARE,
    SET,
    EXEC,
    EXECUTE,
    IF,
    WHILE,
    BEGIN,
    CREATE,
    ALTER,
    DROP,
    TRUNCATE,
    PRINT,
    RETURN,
    THROW,
    USE,
    COMMIT,
    ROLLBACK,
    RAISERROR,
    GRANT,
    REVOKE,
    DENY,
    WAITFOR,
    OPEN,
    CLOSE,
    FETCH,
    DEALLOCATE,
    BREAK,
    CONTINUE,
    SAVE,
    BACKUP,
    RESTORE,
    KILL,
    CHECKPOINT,
    DBCC,
    BULK,
    GOTO,
    // statement starters that T-SQL reserves or that start a statement only before certain words
    // (ENABLE TRIGGER, GET CONVERSATION GROUP, ...): startsNew tells which
    RECONFIGURE,
    SHUTDOWN,
    REVERT,
    SETUSER,
    READTEXT,
    WRITETEXT,
    UPDATETEXT,
    ENABLE,
    DISABLE,
    MOVE,
    SEND,
    RECEIVE,
    GET,
    ADD,
    // other words
    ELSE,
    PROC,
    PROCEDURE,
    FUNCTION,
    TRIGGER,
    VIEW,
    OR,
    CASE,
    END,
    TRAN,
    TRANSACTION,
    DISTRIBUTED,
    DIALOG,
    CONVERSATION,
    VALUES,
    FOR,
    ON,
    STATISTICS,
    TO,
    FROM,
    UNION,
    ALL,
    EXCEPT,
    INTERSECT,
    AS,
    THEN,
    INTO,
    ROWS,
    ROW,
    TRY,
    CATCH,
    CASCADE,
    NO,
    JOIN,
    APPLY,
    USING,
    WHERE,
    GROUP,
    ORDER,
    HAVING,
    DISTINCT,
    TOP,
    TABLE,
    AND,
    NOT,
    IN,
    BETWEEN,
    LIKE,
    IS,
    BY,
    WHEN,
    // symbols
    openParen,
    closeParen,
    comma,
    semicolon,
    dot,
    star,
    equals,
    less,
    greater,
    lessEqual,
    greaterEqual,
    notEqual,
    bangEqual,
    plus,
    minus,
    slash,
    percent,
    count_
};

// The word a text stands for once upper-cased (full Unicode case mapping), or `other`.
SqlWord sqlWord(QStringView text);
// Every word with its upper-case spelling, for tables that look up more than these words in one go.
std::span<const std::pair<std::string_view, SqlWord>> sqlWordSpellings();
// Only keywords, identifiers, operators and punctuation can spell one of the words; the other kinds
// (strings, numbers, variables, quoted names, trivia, GO) are passed over without reading their text.
inline SqlWord sqlWord(const Token& token, QStringView source) {
    switch (token.kind) {
    case TokenKind::keyword:
    case TokenKind::identifier:
    case TokenKind::operatorSymbol:
    case TokenKind::punctuation:
        return sqlWord(token.text(source));
    default:
        return SqlWord::other;
    }
}

// Each token's word as sqlWord(token, source) gives it, into `out`, which has room for one per token:
// the tables are reached once for the whole list, not once a token.
void sqlWords(std::span<const Token> tokens, QStringView source, SqlWord* out);

constexpr bool isStarter(SqlWord w) {
    return w >= SqlWord::SELECT && w <= SqlWord::ADD;
}

// The starters that begin a statement only before certain words and are names elsewhere (ENABLE,
// DISABLE, MOVE, SEND, RECEIVE, GET, ADD).
constexpr bool isContextualStarter(SqlWord w) {
    return w >= SqlWord::ENABLE && w <= SqlWord::ADD;
}

// A set of words, tested in constant time.
class SqlWordSet {
public:
    constexpr SqlWordSet(std::initializer_list<SqlWord> words) {
        for (SqlWord w : words)
            m_bits[unsigned(w) / 64] |= std::uint64_t(1) << (unsigned(w) % 64);
    }
    constexpr bool contains(SqlWord w) const { return (m_bits[unsigned(w) / 64] >> (unsigned(w) % 64)) & 1; }

private:
    std::uint64_t m_bits[2] = {0, 0};
};
static_assert(unsigned(SqlWord::count_) <= 128);

} // namespace orvek
