#include "SQLKit/Format/FormatWord.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

namespace orvek {

namespace {

constexpr std::pair<std::string_view, FormatWord> entries[] = {
#define ORVEK_FORMAT_WORD_ENTRY(w) {#w, FormatWord::w},
    ORVEK_FORMAT_WORDS(ORVEK_FORMAT_WORD_ENTRY)
#undef ORVEK_FORMAT_WORD_ENTRY
};

constexpr bool sorted() {
    for (size_t i = 1; i < std::size(entries); ++i)
        if (!(entries[i - 1].first < entries[i].first)) return false;
    return true;
}
static_assert(sorted(), "the word list is kept in order for binary search");

constexpr size_t longest() {
    size_t n = 0;
    for (const auto& e : entries)
        n = std::max(n, e.first.size());
    return n;
}

// An open-addressing table over the spellings: one hash and mostly one compare per token.
class WordTable {
public:
    WordTable() {
        for (const auto& [text, word] : entries) {
            size_t slot = hash(text) & (size - 1);
            while (m_slots[slot].word != FormatWord::other)
                slot = (slot + 1) & (size - 1);
            m_slots[slot] = {text, word};
        }
    }
    FormatWord find(std::string_view upper) const {
        for (size_t slot = hash(upper) & (size - 1);; slot = (slot + 1) & (size - 1)) {
            const Slot& s = m_slots[slot];
            if (s.word == FormatWord::other) return FormatWord::other;
            if (s.text == upper) return s.word;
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
        FormatWord word = FormatWord::other;
    };
    std::array<Slot, size> m_slots{};
};

FormatWord find(std::string_view upper) {
    static const WordTable table;
    return table.find(upper);
}

} // namespace

FormatWord formatWord(QStringView text) {
    constexpr qsizetype maxLength = qsizetype(longest());
    // Upper-casing never shortens a text, so a longer one cannot become one of the words.
    if (text.isEmpty() || text.size() > maxLength) return FormatWord::other;
    char buffer[maxLength];
    bool ascii = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) {
            ascii = false;
            break;
        }
        buffer[i] = (c >= u'a' && c <= u'z') ? char(c - 32) : char(c);
    }
    if (ascii) return find(std::string_view(buffer, size_t(text.size())));
    // Full case mapping can turn other letters into ASCII ones (U+017F long s becomes S).
    const QString upper = text.toString().toUpper();
    if (upper.size() > maxLength) return FormatWord::other;
    for (qsizetype i = 0; i < upper.size(); ++i) {
        const char16_t c = upper[i].unicode();
        if (c >= 0x80) return FormatWord::other;
        buffer[i] = char(c);
    }
    return find(std::string_view(buffer, size_t(upper.size())));
}

} // namespace orvek
