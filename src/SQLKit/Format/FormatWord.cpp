#include "SQLKit/Format/FormatWord.h"

#include "SQLKit/Text/WordTable.h"

#include <algorithm>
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

FormatWord find(std::string_view upper) {
    static const WordTable<FormatWord> table(entries, FormatWord::other);
    return table.find(upper);
}

} // namespace

FormatWord formatWord(QStringView text) {
    char buffer[longest()];
    const auto upper = asciiUpperCased(text, buffer);
    return upper && !upper->empty() ? find(*upper) : FormatWord::other;
}

} // namespace orvek
