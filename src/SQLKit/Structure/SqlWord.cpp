#include "SQLKit/Structure/SqlWord.h"

#include "SQLKit/Text/WordTable.h"

#include <array>
#include <cstdint>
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

// What passes most tokens over before the table is read: every token of a script is looked up, and
// most are names no word is spelt like, or one-character symbols. Per length, the first and the last
// letters of the words of that length; and each one-character word by its character.
struct Shapes {
    std::array<std::array<bool, 128>, longestWord + 1> starts{};
    std::array<std::array<bool, 128>, longestWord + 1> ends{};
    std::array<SqlWord, 128> single{};
};

const Shapes& shapes() {
    static const Shapes made = [] {
        Shapes s;
        s.single.fill(SqlWord::other);
        for (const auto& [spelling, word] : entries()) {
            s.starts[spelling.size()][std::uint8_t(spelling.front())] = true;
            s.ends[spelling.size()][std::uint8_t(spelling.back())] = true;
            if (spelling.size() == 1) s.single[std::uint8_t(spelling.front())] = word;
        }
        return s;
    }();
    return made;
}

} // namespace

std::span<const std::pair<std::string_view, SqlWord>> sqlWordSpellings() {
    return entries();
}

SqlWord sqlWord(QStringView text) {
    const Shapes& known = shapes();
    const qsizetype n = text.size();
    if (n == 1 && text[0].unicode() < 0x80) {
        const char16_t c = text[0].unicode();
        return known.single[size_t((c >= u'a' && c <= u'z') ? c - 32 : c)];
    }
    // Upper-casing never shortens a text, so a longer one spells no word.
    if (n == 0 || n > longestWord) return SqlWord::other;
    // Most tokens are ASCII names no word is spelt like: their length and first and last letters
    // tell so before the text is upper-cased. Only an all-ASCII text keeps its length and letters
    // once upper-cased, so the others take the full mapping below.
    char16_t seen = 0;
    for (qsizetype i = 0; i < n; ++i)
        seen |= text[i].unicode();
    if (seen < 0x80) {
        const auto up = [](char16_t c) { return std::uint8_t((c >= u'a' && c <= u'z') ? c - 32 : c); };
        if (!known.starts[size_t(n)][up(text[0].unicode())] ||
            !known.ends[size_t(n)][up(text[n - 1].unicode())])
            return SqlWord::other;
        char buffer[longestWord];
        for (qsizetype i = 0; i < n; ++i)
            buffer[size_t(i)] = char(up(text[i].unicode()));
        return lookup(std::string_view(buffer, size_t(n)));
    }
    char buffer[longestWord];
    const auto upper = asciiUpperCased(text, buffer);
    if (!upper || upper->empty()) return SqlWord::other;
    // An upper-cased text that fits is all ASCII and no longer than the longest word.
    if (!known.starts[upper->size()][std::uint8_t(upper->front())]) return SqlWord::other;
    return lookup(*upper);
}

} // namespace orvek
