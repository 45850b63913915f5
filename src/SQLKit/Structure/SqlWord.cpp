#include "SQLKit/Structure/SqlWord.h"

#include <QString>
#include <array>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace orvek {

namespace {

using Entries = std::vector<std::pair<std::string_view, SqlWord>>;

Entries entries() {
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

// An open-addressing table over the upper-case spellings: one hash and, mostly, one compare per
// token, which matters since every token of a script passes through here.
class WordTable {
public:
    WordTable() {
        for (const auto& [text, word] : entries()) {
            size_t slot = hash(text) & (size - 1);
            while (!m_slots[slot].text.empty())
                slot = (slot + 1) & (size - 1);
            m_slots[slot] = {text, word};
        }
    }
    SqlWord find(std::string_view upper) const {
        for (size_t slot = hash(upper) & (size - 1);; slot = (slot + 1) & (size - 1)) {
            const Slot& s = m_slots[slot];
            if (s.text.empty()) return SqlWord::other;
            if (s.text.size() == upper.size() && std::memcmp(s.text.data(), upper.data(), upper.size()) == 0)
                return s.word;
        }
    }

private:
    static constexpr size_t size = 512;
    static size_t hash(std::string_view s) {
        std::uint32_t h = 2166136261u;
        for (char c : s)
            h = (h ^ std::uint8_t(c)) * 16777619u;
        return h ^ (h >> 15);
    }
    struct Slot {
        std::string_view text;
        SqlWord word = SqlWord::other;
    };
    std::array<Slot, size> m_slots{};
};

SqlWord lookup(std::string_view upper) {
    static const WordTable table;
    return table.find(upper);
}

} // namespace

SqlWord sqlWord(QStringView text) {
    // Upper-casing never shortens a text, so a longer one cannot become one of the words.
    if (text.isEmpty() || text.size() > longestWord) return SqlWord::other;
    char buffer[longestWord];
    bool ascii = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        buffer[i] = (c >= u'a' && c <= u'z') ? char(c - 32) : char(c);
    }
    if (ascii) return lookup(std::string_view(buffer, size_t(text.size())));
    // Full case mapping can turn other letters into ASCII ones (U+017F long s becomes S).
    const QString upper = text.toString().toUpper();
    if (upper.size() > longestWord) return SqlWord::other;
    for (qsizetype i = 0; i < upper.size(); ++i) {
        const char16_t c = upper[i].unicode();
        if (c >= 0x80) return SqlWord::other;
        buffer[i] = char(c);
    }
    return lookup(std::string_view(buffer, size_t(upper.size())));
}

} // namespace orvek
