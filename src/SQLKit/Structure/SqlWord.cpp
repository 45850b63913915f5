#include "SQLKit/Structure/SqlWord.h"

#include "SQLKit/Text/PackedWord.h"
#include "SQLKit/Text/WordTable.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace orvek {

namespace {

using Entries = std::vector<std::pair<std::string_view, SqlWord>>;

Entries makeEntries() {
    using enum SqlWord;
    return Entries{
        {"SELECT", SELECT},
        {"INSERT", INSERT},
        {"UPDATE", UPDATE},
        {"DELETE", DELETE},
        {"MERGE", MERGE},
        {"WITH", WITH},
        {"DECLARE", DECLARE},
        {"SET", SET},
        {"EXEC", EXEC},
        {"EXECUTE", EXECUTE},
        {"IF", IF},
        {"WHILE", WHILE},
        {"BEGIN", BEGIN},
        {"CREATE", CREATE},
        {"ALTER", ALTER},
        {"DROP", DROP},
        {"TRUNCATE", TRUNCATE},
        {"PRINT", PRINT},
        {"RETURN", RETURN},
        {"THROW", THROW},
        {"USE", USE},
        {"COMMIT", COMMIT},
        {"ROLLBACK", ROLLBACK},
        {"RAISERROR", RAISERROR},
        {"GRANT", GRANT},
        {"REVOKE", REVOKE},
        {"DENY", DENY},
        {"WAITFOR", WAITFOR},
        {"OPEN", OPEN},
        {"CLOSE", CLOSE},
        {"FETCH", FETCH},
        {"DEALLOCATE", DEALLOCATE},
        {"BREAK", BREAK},
        {"CONTINUE", CONTINUE},
        {"SAVE", SAVE},
        {"BACKUP", BACKUP},
        {"RESTORE", RESTORE},
        {"KILL", KILL},
        {"CHECKPOINT", CHECKPOINT},
        {"DBCC", DBCC},
        {"BULK", BULK},
        {"GOTO", GOTO},
        {"RECONFIGURE", RECONFIGURE},
        {"SHUTDOWN", SHUTDOWN},
        {"REVERT", REVERT},
        {"SETUSER", SETUSER},
        {"READTEXT", READTEXT},
        {"WRITETEXT", WRITETEXT},
        {"UPDATETEXT", UPDATETEXT},
        {"ENABLE", ENABLE},
        {"DISABLE", DISABLE},
        {"MOVE", MOVE},
        {"SEND", SEND},
        {"RECEIVE", RECEIVE},
        {"GET", GET},
        {"ADD", ADD},
        {"ELSE", ELSE},
        {"PROC", PROC},
        {"PROCEDURE", PROCEDURE},
        {"FUNCTION", FUNCTION},
        {"TRIGGER", TRIGGER},
        {"VIEW", VIEW},
        {"OR", OR},
        {"CASE", CASE},
        {"END", END},
        {"TRAN", TRAN},
        {"TRANSACTION", TRANSACTION},
        {"DISTRIBUTED", DISTRIBUTED},
        {"DIALOG", DIALOG},
        {"CONVERSATION", CONVERSATION},
        {"VALUES", VALUES},
        {"FOR", FOR},
        {"ON", ON},
        {"STATISTICS", STATISTICS},
        {"TO", TO},
        {"FROM", FROM},
        {"UNION", UNION},
        {"ALL", ALL},
        {"EXCEPT", EXCEPT},
        {"INTERSECT", INTERSECT},
        {"AS", AS},
        {"THEN", THEN},
        {"INTO", INTO},
        {"ROWS", ROWS},
        {"ROW", ROW},
        {"TRY", TRY},
        {"CATCH", CATCH},
        {"CASCADE", CASCADE},
        {"NO", NO},
        {"JOIN", JOIN},
        {"APPLY", APPLY},
        {"USING", USING},
        {"WHERE", WHERE},
        {"GROUP", GROUP},
        {"ORDER", ORDER},
        {"HAVING", HAVING},
        {"DISTINCT", DISTINCT},
        {"TOP", TOP},
        {"TABLE", TABLE},
        {"AND", AND},
        {"NOT", NOT},
        {"IN", IN},
        {"BETWEEN", BETWEEN},
        {"LIKE", LIKE},
        {"IS", IS},
        {"BY", BY},
        {"WHEN", WHEN},
        {"(", openParen},
        {")", closeParen},
        {",", comma},
        {";", semicolon},
        {".", dot},
        {"*", star},
        {"=", equals},
        {"<", less},
        {">", greater},
        {"<=", lessEqual},
        {">=", greaterEqual},
        {"<>", notEqual},
        {"!=", bangEqual},
        {"+", plus},
        {"-", minus},
        {"/", slash},
        {"%", percent},
    };
}

constexpr qsizetype longestWord = 12; // CONVERSATION

const Entries& entries() {
    static const Entries all = makeEntries();
    return all;
}

SqlWord lookup(std::string_view upper) {
    static const WordTable<SqlWord> table(entries(), SqlWord::other);
    return table.find(upper);
}

// Every token of a script is looked up, most of them names no word is spelt like or one-character
// symbols. A one-character symbol is read by its character. Any other ASCII text of up to twelve
// units is read four units at a time into three machine words and upper-cased in them, so that one
// multiply and, mostly, one compare find its word, without a copy or a loop over its letters; other
// texts take the full case mapping.
class PackedWords {
public:
    PackedWords() {
        m_single.fill(SqlWord::other);
        for (const auto& [spelling, word] : entries()) {
            for (const bool lower : {false, true}) {
                const auto written = [&](char c) {
                    return std::uint8_t(lower && c >= 'A' && c <= 'Z' ? c + 32 : c);
                };
                m_starts[spelling.size()][written(spelling.front())] = true;
                m_ends[spelling.size()][written(spelling.back())] = true;
            }
            if (spelling.size() == 1) {
                // Read by the character as written, in either case.
                const char c = spelling.front();
                m_single[std::uint8_t(c)] = word;
                if (c >= 'A' && c <= 'Z') m_single[std::uint8_t(c + 32)] = word;
            }
            const PackedWord k = PackedWord::of(spelling);
            size_t at = k.hash() & (slotCount - 1);
            while (m_keys[at].length != 0)
                at = (at + 1) & (slotCount - 1);
            m_keys[at] = k;
            m_words[at] = word;
        }
    }

    // The word of the `n` units at `s`, 0 < n <= longestWord; `ascii` is set to whether they all lie
    // below U+0080, and the answer holds only then.
    [[gnu::always_inline]] SqlWord find(const char16_t* s, qsizetype n, bool& ascii) const {
        if (n == 1) {
            const char16_t c = s[0];
            ascii = c < 0x80;
            return ascii ? m_single[c] : SqlWord::other;
        }
        const PackedWord written = PackedWord::load(s, n);
        ascii = written.isAscii();
        // Most names are spelt like no word: an ASCII one's length and first and last letters tell
        // so before it is upper-cased (a text that is not ASCII is read again by the caller).
        if (!m_starts[size_t(n)][s[0] & 0x7F] || !m_ends[size_t(n)][s[n - 1] & 0x7F]) return SqlWord::other;
        const PackedWord k = written.upperCased();
        for (size_t at = k.hash() & (slotCount - 1);; at = (at + 1) & (slotCount - 1)) {
            const PackedWord& slot = m_keys[at];
            if (slot.equals(k)) return m_words[at];
            if (slot.length == 0) return SqlWord::other;
        }
    }

private:
    static_assert(longestWord <= PackedWord::longest);
    static constexpr size_t slotCount = 512; // a power of two, about five times the ~110 words

    std::array<PackedWord, slotCount> m_keys{};
    std::array<SqlWord, slotCount> m_words{};
    std::array<SqlWord, 128> m_single{};
    // Per length, the first and the last letters of the words of that length, in either case.
    std::array<std::array<bool, 128>, longestWord + 1> m_starts{};
    std::array<std::array<bool, 128>, longestWord + 1> m_ends{};
};

const PackedWords& packedWords() {
    static const PackedWords table;
    return table;
}

// A text that is not all ASCII: upper-cased in full, which may turn other letters into ASCII ones
// (U+017F long s becomes S). Out of line: the common path keeps its registers for itself.
[[gnu::noinline]] SqlWord wordOfOther(QStringView text) {
    char buffer[longestWord];
    const auto upper = asciiUpperCased(text, buffer);
    if (!upper || upper->empty()) return SqlWord::other;
    return lookup(*upper);
}

[[gnu::always_inline]] inline SqlWord wordOf(const PackedWords& table, const char16_t* s, qsizetype n) {
    // Upper-casing never shortens a text, so a longer one spells no word.
    if (n == 0 || n > longestWord) return SqlWord::other;
    bool ascii;
    const SqlWord word = table.find(s, n, ascii);
    return ascii ? word : wordOfOther(QStringView(s, n));
}

} // namespace

std::span<const std::pair<std::string_view, SqlWord>> sqlWordSpellings() {
    return entries();
}

SqlWord sqlWord(QStringView text) {
    return wordOf(packedWords(), text.utf16(), text.size());
}

void sqlWords(std::span<const Token> tokens, QStringView source, SqlWord* out) {
    const PackedWords& table = packedWords();
    const char16_t* const s = source.utf16();
    const qsizetype size = source.size();
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        SqlWord word = SqlWord::other;
        switch (t.kind) {
        case TokenKind::keyword:
        case TokenKind::identifier:
        case TokenKind::operatorSymbol:
        case TokenKind::punctuation:
            // A range outside the text reads as Token::text cuts it.
            // (Compared unsigned, a negative start or end counts as past the text's end.)
            if (size_t(t.range.start) <= size_t(t.range.end) && size_t(t.range.end) <= size_t(size))
                [[likely]]
                word = wordOf(table, s + t.range.start, t.range.end - t.range.start);
            else
                word = sqlWord(t.text(source));
            break;
        default:
            break;
        }
        out[i] = word;
    }
}

} // namespace orvek
