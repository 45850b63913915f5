#pragma once
#include "SQLKit/Lexing/Token.h"
#include "SQLKit/Structure/SqlWord.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <QStringView>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvek {

#define ORVEK_FORMAT_WORDS(X)                                                                                \
    X(ACTION)                                                                                                \
    X(ADD) X(ALL) X(ALTER) X(AND) X(APPLY) X(AS) X(AT) X(BEGIN) X(BETWEEN) X(BY) X(CASCADE) X(CASE) X(CAST)  \
        X(CATCH) X(CHECK) X(CLOSE) X(CLUSTERED) X(COLLATE) X(COLUMN) X(COMMIT) X(COMMITTED) X(CONSTRAINT)    \
            X(CONTAINS) X(CONVERT) X(CREATE) X(CROSS) X(CURRENT) X(DATEADD) X(DATEDIFF) X(DATEDIFF_BIG) X(   \
                DATENAME) X(DATEPART) X(DATETRUNC) X(DATE_BUCKET) X(DECLARE) X(DELAY) X(DELETE) X(DELETED)   \
                X(DISTINCT) X(DISTRIBUTED) X(DROP) X(ELSE) X(ENCRYPTION) X(END) X(EXCEPT) X(EXEC) X(EXECUTE) \
                    X(EXISTS) X(FETCH) X(FIRST) X(FOLLOWING) X(FOR) X(FOREIGN) X(FROM) X(FULL) X(FUNCTION)   \
                        X(GROUP) X(HAVING) X(IF) X(IN) X(INCLUDE) X(INDEX) X(INNER) X(INSERT) X(INSERTED) X( \
                            INTERSECT) X(INTO) X(IS) X(ISOLATION) X(JOIN) X(JSON) X(KEY) X(LEFT)             \
                            X(LEVEL) X(LIKE) X(MATCHED) X(MAX) X(MERGE) X(NEXT) X(NO) X(NOCHECK) X(NOCOUNT)  \
                                X(NOLOCK) X(NONCLUSTERED) X(NOT) X(NOWAIT) X(OFFSET) X(                      \
                                    ON) X(ONLY) X(OPEN) X(OPTION) X(OR) X(ORDER) X(OUT) X(OUTER)             \
                                    X(OUTPUT) X(OVER) X(PARTITION) X(PERCENT) X(PRECEDING) X(PRIMARY) X(     \
                                        PRINT) X(PROC) X(PROCEDURE) X(READ) X(READONLY)                      \
                                        X(RECOMPILE) X(REPEATABLE) X(RETURN) X(RETURNS) X(RIGHT) X(ROLLBACK) \
                                            X(ROW) X(ROWS) X(SAVE) X(SCHEMABINDING) X(SELECT) X(SET) X(      \
                                                SOURCE) X(TABLE) X(TARGET) X(THEN) X(THROW) X(TIES) X(TIME)  \
                                                X(TOP) X(TRAN) X(TRANSACTION) X(TRIGGER) X(TRUNCATE)         \
                                                    X(TRY) X(TRY_CAST) X(TRY_CONVERT) X(TYPE) X(UNBOUNDED)   \
                                                        X(UNCOMMITTED)                                       \
                                                            X(UNION) X(UNIQUE) X(UPDATE) X(USING) X(VALUE)   \
                                                                X(VALUES) X(WAITFOR) X(WHEN) X(WHERE)        \
                                                                    X(WHILE) X(WITH) X(WITHIN) X(XACT_ABORT) \
                                                                        X(XML) X(ZONE)

// The words the formatter's decisions test, so that each token is upper-cased and looked up once.
enum class FormatWord : std::uint8_t {
    other,
#define ORVEK_FORMAT_WORD_ENUM(w) w,
    ORVEK_FORMAT_WORDS(ORVEK_FORMAT_WORD_ENUM)
#undef ORVEK_FORMAT_WORD_ENUM
};

// The word a text stands for once upper-cased (full Unicode case mapping), or `other`.
FormatWord formatWord(QStringView text);

// All the formatter asks of a word token, found with one lookup: its FormatWord and the T-SQL word
// sets it belongs to (the reserved and context-dependent keywords, the built-in function names and
// the data-type names), the same answers as the Keywords sets give for the upper-cased text, and the
// word the statement splitter reads in it (what sqlWord gives).
struct WordFacts {
    enum : std::uint8_t { reservedClass = 1, contextualClass = 2, functionClass = 4, dataTypeClass = 8 };
    FormatWord word = FormatWord::other;
    std::uint8_t classes = 0;
    SqlWord sql = SqlWord::other;
    bool isReserved() const { return classes & reservedClass; }
    bool isContextual() const { return classes & contextualClass; }
    bool isFunction() const { return classes & functionClass; }
    bool isDataType() const { return classes & dataTypeClass; }
};
WordFacts wordFacts(QStringView text);
// wordFacts of the text of each keyword and identifier token of `tokens` (lexed from `text`), into the
// entry of `facts` (one per token) of the same index; the other entries are left as they are.
void wordFactsOf(const std::vector<Token>& tokens, QStringView text, std::vector<WordFacts>& facts);

// What the printer asks of a token most often, kept beside it so that the token's text is not read again:
// its one character (0 when it is longer), its word (`other` for tokens but words) and these marks.
struct TokenShape {
    enum : std::uint8_t {
        wordFlag = 1, // a keyword or identifier
        lineCommentFlag = 2,
        labelNameFlag = 4,    // a word with a ":" right after it
        labelColonFlag = 8,   // that ":"
        doubleColonFlag = 16, // "::"
        separatorFlag = 32,   // a GO line
        // Where a long line is best broken before the token: before AND, OR, WHEN, ELSE or a word
        // that starts a clause or join.
        goodBreakFlag = 64,
        // Where it must not be: before a comment (it would leave the code it follows) or a word GO
        // (at a line start the tools read it as a batch separator).
        noBreakFlag = 128,
    };
    char16_t ch = 0;
    FormatWord word = FormatWord::other;
    std::uint8_t flags = 0;
    TokenKind kind = TokenKind::whitespace; // the token's, so that a pass over shapes needs no token
    // A word of ASCII letters with no lower-case one: written in upper keyword case, it is written as
    // it stands, so the printer copies it rather than casing it unit by unit.
    bool upperSpelled = false;
};

// An allocator whose lists leave the entries they add unset, for lists of plain values that a walk
// then writes one by one: setting each entry first was a pass of its own over fresh memory.
template <typename T>
struct UnsetEntries : std::allocator<T> {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
    using value_type = T;
    UnsetEntries() = default;
    template <typename U>
    UnsetEntries(const UnsetEntries<U>&) noexcept {}
    template <typename U>
    void construct(U*) noexcept {}
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        std::construct_at(at, std::forward<Args>(args)...);
    }
};
// One shape per token, each written by the walk that reads the tokens.
using TokenShapes = std::vector<TokenShape, UnsetEntries<TokenShape>>;

// Everything the formatter reads of each token of a list of significant tokens (no blanks), one entry
// per token, found in one walk over the list with each word looked up once.
struct TokenReading {
    std::vector<WordFacts> facts; // wordFacts of each word; empty facts for any other token
    std::vector<SqlWord> words;   // each token's word for the statement splitter (StatementSplitter::words)
    TokenShapes shapes;
    // The ")" of each "(" and the END of each CASE and of each BEGIN but BEGIN TRAN, TRANSACTION,
    // DISTRIBUTED, DIALOG or CONVERSATION (the very next token), END CONVERSATION being no END; -1 for
    // every other token and for openers left open.
    std::vector<std::int32_t> match;
    // The deepest nesting of parentheses, CASE and BEGIN (but BEGIN TRAN and the like, up to the next
    // code token) together, and of those BEGIN blocks alone, where a ")" closes what opened after its
    // "(" and an END the innermost CASE or BEGIN: SQLFormatter::nesting's answer.
    int deepest = 0;
    int deepestBlocks = 0;
    // The blocks the statement cut steps over: what StatementSplitter::blockJumps gives for the
    // tokens and `words`, read in the same walk rather than in a walk of its own.
    StatementSplitter::BlockJumps jumps;
    // One byte per token, 1 for those written in keyword case: KeywordCasing::tokenFlagBytes of the
    // tokens, decided in the same walk while each token's facts are at hand.
    std::vector<std::uint8_t> cased;
    // The indices of the comments, in order: where the meaning guard finds the next comment it must
    // see without reading the code tokens a second time.
    std::vector<std::int32_t> comments;
    // The indices of the GO lines, in order: where the formatter cuts the batches without reading
    // every token's kind again.
    std::vector<std::int32_t> separators;
    // The indices of the GO lines and of the words GO, in order: where the quick meaning guard's runs
    // of unchanged text stop, since at a line start the lexer reads either to the end of its line.
    std::vector<std::int32_t> goTokens;
};
TokenReading readTokens(const std::vector<Token>& tokens, QStringView text);
// readTokens without the facts list, which stays empty: what the formatter reads.
TokenReading readTokensForPrinting(const std::vector<Token>& tokens, QStringView text);

// Told by the walk below of each GO line it passes (its index), once everything the walk reads of the
// tokens before that line is settled, with the deepest nestings read so far (TokenReading::deepest
// and deepestBlocks). The entries of the tokens after it are still being read: a match or block jump
// of a token before the line that ends past it reads as none yet, the same as one that ends past
// the batch for a reader that stops at the line.
struct BatchWatch {
    void (*read)(void* context, std::int32_t separator, int deepest, int deepestBlocks) = nullptr;
    void* context = nullptr;

    template <typename F>
    static BatchWatch of(F& f) {
        return {[](void* c, std::int32_t separator, int deepest, int deepestBlocks) {
                    (*static_cast<F*>(c))(separator, deepest, deepestBlocks);
                },
                &f};
    }
};
// readTokensForPrinting into `into` (a fresh reading, which must stay where it is while `watch` is
// told of the batches: a printer made then keeps references into it). The formatter lays out each
// batch as soon as it is read, while its tokens and their entries are still in the processor's
// caches: read to the end first, they were fetched from memory again for every batch of a script
// of megabytes.
void readTokensForPrinting(const std::vector<Token>& tokens, QStringView text, TokenReading& into,
                           BatchWatch watch);

} // namespace orvek
