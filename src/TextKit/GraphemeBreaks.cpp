#include "TextKit/GraphemeBreaks.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <climits>

namespace orvek {

struct GraphemeBreaks::Iterator {
    icu::UnicodeString text;
    std::unique_ptr<icu::BreakIterator> breaks;
};

GraphemeBreaks::GraphemeBreaks(QStringView text)
    : m_text(text) {}

GraphemeBreaks::~GraphemeBreaks() = default;

qsizetype GraphemeBreaks::atOrBefore(qsizetype offset) {
    if (offset <= 0) return 0;
    if (offset >= m_text.size()) return m_text.size();
    const char16_t before = m_text[offset - 1].unicode(), after = m_text[offset].unicode();
    // Between two units below U+0300 there is always a boundary but inside CR LF: no accent, joiner,
    // pair half or prepended mark is among them. Most text is answered here, without ICU.
    if (before < 0x300 && after < 0x300 && !(before == u'\r' && after == u'\n')) return offset;
    // Between a pair's halves the search starts from the code point's start: ICU, asked there,
    // answers the boundary one character early.
    if (QChar::isHighSurrogate(before) && QChar::isLowSurrogate(after)) --offset;
    if (offset == 0 || m_text.size() > INT32_MAX) return offset;
    if (!m_iterator) {
        auto made = std::make_unique<Iterator>();
        made->text = icu::UnicodeString(false, reinterpret_cast<const char16_t*>(m_text.utf16()),
                                        int32_t(m_text.size()));
        UErrorCode status = U_ZERO_ERROR;
        made->breaks.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status) || !made->breaks) return offset;
        made->breaks->setText(made->text);
        m_iterator = std::move(made);
    }
    icu::BreakIterator& breaks = *m_iterator->breaks;
    if (breaks.isBoundary(int32_t(offset))) return offset;
    const int32_t previous = breaks.preceding(int32_t(offset));
    return previous == icu::BreakIterator::DONE ? 0 : previous;
}

} // namespace orvek
