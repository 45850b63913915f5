#include "ProfilerCore/NoiseRules.h"

#include "TextKit/Unicode.h"

#include <QVarLengthArray>

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace orvek::NoiseRules {

QString title(NoiseRule rule) {
    switch (rule) {
    case NoiseRule::connectionReset:
        return u"Connection resets"_s;
    case NoiseRule::toolBackground:
        return u"Tool background queries"_s;
    case NoiseRule::sessionSetup:
        return u"Session setup"_s;
    case NoiseRule::housekeeping:
        return u"Prepare / cursor clean-up"_s;
    }
    return {};
}

QString help(NoiseRule rule) {
    switch (rule) {
    case NoiseRule::connectionReset:
        return u"sp_reset_connection calls connection pools make before reusing a session."_s;
    case NoiseRule::toolBackground:
        return u"IntelliSense, Object Explorer and agent queries from SSMS, Azure Data Studio, SQL Agent, "
               u"telemetry and "
               u"this app. Their query windows are kept."_s;
    case NoiseRule::sessionSetup:
        return u"Batches that only SET session options or read @@SPID, @@TRANCOUNT or SERVERPROPERTY."_s;
    case NoiseRule::housekeeping:
        return u"sp_unprepare, sp_cursorclose and similar clean-up calls."_s;
    }
    return {};
}

namespace {

bool isAscii(QStringView text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80) return false;
    return true;
}

// The lower case of a text; an ASCII one (nearly every statement and name) by arithmetic alone,
// which gives what full case mapping gives for it.
QString lowered(QStringView text) {
    if (!isAscii(text)) return text.toString().toLower();
    QString out(text.size(), Qt::Uninitialized);
    char16_t* o = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        o[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    }
    return out;
}

// ASCII text equal to an ASCII lower-case word without regard to case.
bool equalsLowerAscii(QStringView text, QStringView lower) {
    if (text.size() != lower.size()) return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode();
        if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
        if (c != lower[i].unicode()) return false;
    }
    return true;
}

// Writes an ASCII text with its capitals lowered to `out` (room for its size); false, with `out`
// partly written, when the text holds any other character.
bool foldedAscii(QStringView text, char16_t* out) {
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight units at a time; only ASCII units get here, so signed comparisons tell the capitals.
    const __m128i aboveAscii = _mm_set1_epi16(short(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    const __m128i beforeA = _mm_set1_epi16(short(u'A' - 1));
    const __m128i afterZ = _mm_set1_epi16(short(u'Z' + 1));
    const __m128i caseBit = _mm_set1_epi16(0x20);
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, aboveAscii), zero)) != 0xFFFF) return false;
        const __m128i capital = _mm_and_si128(_mm_cmpgt_epi16(v, beforeA), _mm_cmplt_epi16(v, afterZ));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_or_si128(v, _mm_and_si128(capital, caseBit)));
    }
#endif
    for (; i < n; ++i) {
        const char16_t c = units[i];
        if (c >= 0x80) return false;
        out[i] = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
    }
    return true;
}

// Whether `needle` (two units or more) stands in `haystack`, unit for unit.
bool containsExactly(QStringView haystack, QStringView needle) {
    const qsizetype n = needle.size();
    if (haystack.size() < n) return false;
    const char16_t* h = reinterpret_cast<const char16_t*>(haystack.utf16());
    const char16_t* f = reinterpret_cast<const char16_t*>(needle.utf16());
    const qsizetype last = haystack.size() - n;
    const auto restMatches = [&](qsizetype at) { return std::equal(f + 1, f + n - 1, h + at + 1); };
    qsizetype i = 0;
#if defined(__SSE2__)
    // Eight places at a time: only places whose first and last units match are compared in full.
    const __m128i first = _mm_set1_epi16(short(f[0]));
    const __m128i lastUnit = _mm_set1_epi16(short(f[n - 1]));
    for (; i + 8 <= last + 1; i += 8) {
        const __m128i atFirst = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i));
        const __m128i atLast = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + n - 1));
        unsigned mask = unsigned(_mm_movemask_epi8(
            _mm_and_si128(_mm_cmpeq_epi16(atFirst, first), _mm_cmpeq_epi16(atLast, lastUnit))));
        while (mask != 0) {
            const int bit = std::countr_zero(mask);
            if (restMatches(i + bit / 2)) return true;
            mask &= ~(3u << bit);
        }
    }
#endif
    for (; i <= last; ++i)
        if (h[i] == f[0] && h[i + n - 1] == f[n - 1] && restMatches(i)) return true;
    return false;
}

} // namespace

bool isToolBackground(QStringView applicationName) {
    // The tests read the name's lower case; an ASCII name's is read in place, folding as it goes.
    const bool ascii = isAscii(applicationName);
    const QString lower = ascii ? QString() : applicationName.toString().toLower();
    const QStringView name = ascii ? applicationName : QStringView(lower);
    const auto holdsAt = [&](qsizetype at, QStringView word) {
        if (at < 0 || at + word.size() > name.size()) return false;
        const QStringView part = name.sliced(at, word.size());
        return ascii ? equalsLowerAscii(part, word) : part == word;
    };
    // Words as views of known length, so no test measures its word first.
    static constexpr QStringView spacedQuery = u"- query", query = u"-query", intellisense = u"intellisense";
    if (holdsAt(name.size() - 7, spacedQuery) || holdsAt(name.size() - 6, query)) return false;
    for (qsizetype at = 0; at + 12 <= name.size(); ++at)
        if (holdsAt(at, intellisense)) return true;
    static constexpr QStringView prefixes[] = {u"microsoft sql server management studio",
                                               u"azdata",
                                               u"sqlagent",
                                               u"sqlserverceip",
                                               u"report server",
                                               u"databasemail",
                                               u"orvek riva dovero"};
    for (QStringView prefix : prefixes)
        if (holdsAt(0, prefix)) return true;
    return false;
}

bool isHousekeeping(QStringView folded) {
    static constexpr QStringView execute = u"execute ", exec = u"exec ", unprepare = u"sp_unprepare",
                                 cursorClose = u"sp_cursorclose", cursorUnprepare = u"sp_cursorunprepare";
    QStringView rest = folded;
    if (rest.startsWith(execute))
        rest = rest.sliced(8);
    else if (rest.startsWith(exec))
        rest = rest.sliced(5);
    return rest.startsWith(unprepare) || rest.startsWith(cursorClose) || rest.startsWith(cursorUnprepare);
}

namespace {

bool pieceIsSetup(QStringView piece) {
    static constexpr QStringView set = u"set ", commit = u"if @@trancount > 0 commit";
    if (piece.startsWith(set) || piece.startsWith(commit)) return true;
    // The piece without its spaces, as far as the tests below read it: one unit past the longest
    // word tells a longer piece from an equal one.
    static constexpr QStringView serverProperty = u"selectserverproperty(";
    constexpr qsizetype kept = 22;
    static_assert(kept > serverProperty.size());
    char16_t squeezedUnits[kept];
    qsizetype length = 0;
    for (QChar c : piece) {
        if (c == u' ') continue;
        if (length == kept) break;
        squeezedUnits[length++] = c.unicode();
    }
    const QStringView squeezed(squeezedUnits, length);
    static constexpr QStringView reads[] = {u"select@@spid", u"select@@trancount", u"select@@version",
                                            u"select@@servername", u"select@@options"};
    for (QStringView read : reads)
        if (squeezed == read) return true;
    return squeezed.startsWith(serverProperty);
}

} // namespace

bool isSessionSetup(QStringView folded) {
    // Every setup piece starts with "s" or "i": a text whose first piece starts with another ASCII
    // character is not setup, however it goes on.
    for (QChar c : folded) {
        if (c == u' ' || c == u'\t') continue;
        if (c.unicode() < 0x80 && c != u';' && c != u'\n' && c != u'\r' && c != u's' && c != u'i')
            return false;
        break;
    }
    bool anyPiece = false;
    qsizetype start = 0;
    const qsizetype n = folded.size();
    for (qsizetype i = 0; i <= n; ++i) {
        const bool end = i == n;
        const QChar c = end ? QChar() : folded[i];
        if (!end && c != u';' && c != u'\n' && c != u'\r') continue;
        const QStringView piece = Unicode::trimmedWhitespace(folded.sliced(start, i - start));
        start = i + 1;
        if (piece.isEmpty()) continue;
        anyPiece = true;
        if (!pieceIsSetup(piece)) return false;
    }
    return anyPiece;
}

std::optional<NoiseRule> match(const TraceEvent& event) {
    switch (event.kind) {
    case EventKind::error_reported:
    case EventKind::attention:
    case EventKind::missing_column_statistics:
    case EventKind::sort_warning:
    case EventKind::hash_warning:
    case EventKind::xml_deadlock_report:
        return std::nullopt;
    default:
        break;
    }
    // The trimmed text's lower case. An ASCII text (nearly every statement) is folded into room on
    // the stack, so tagging an event allocates nothing.
    const QStringView trimmed =
        event.text ? Unicode::trimmedWhitespaceAndLineBreaks(*event.text) : QStringView();
    QVarLengthArray<char16_t, 1024> foldedUnits(trimmed.size());
    QString foldedText;
    QStringView folded;
    if (foldedAscii(trimmed, foldedUnits.data())) {
        folded = QStringView(foldedUnits.constData(), foldedUnits.size());
    } else {
        foldedText = lowered(trimmed);
        folded = foldedText;
    }
    static constexpr QStringView reset = u"sp_reset_connection", unprepare = u"sp_unprepare",
                                 cursorClose = u"sp_cursorclose", cursorUnprepare = u"sp_cursorunprepare";
    if (containsExactly(folded, reset)) return NoiseRule::connectionReset;
    // The object's lower case equal to a lower-case ASCII word: compared without a copy when ASCII.
    const QStringView objectName = event.objectName ? QStringView(*event.objectName) : QStringView();
    const bool asciiObject = isAscii(objectName);
    const QString objectLower = asciiObject ? QString() : objectName.toString().toLower();
    const auto objectIs = [&](QStringView word) {
        return asciiObject ? equalsLowerAscii(objectName, word) : objectLower == word;
    };
    if (objectIs(reset)) return NoiseRule::connectionReset;
    if (event.applicationName && isToolBackground(*event.applicationName)) return NoiseRule::toolBackground;
    if (isHousekeeping(folded)) return NoiseRule::housekeeping;
    if (objectIs(unprepare) || objectIs(cursorClose) || objectIs(cursorUnprepare))
        return NoiseRule::housekeeping;
    if (!folded.isEmpty() && isSessionSetup(folded)) return NoiseRule::sessionSetup;
    return std::nullopt;
}

} // namespace orvek::NoiseRules
