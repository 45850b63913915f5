#include "SQLKit/Text/TextChangeSpan.h"

#include <algorithm>
#include <cstring>

namespace orvek {

namespace {

// Blocks compared with memcmp before unit by unit: a scan over hundreds of megabytes goes at the
// speed of memory, where a unit loop would take seconds.
constexpr qsizetype scanBlock = 2048;

} // namespace

qsizetype TextChangeSpan::commonPrefix(const QChar* a, const QChar* b, qsizetype n) {
    qsizetype i = 0;
    while (n - i >= scanBlock && std::memcmp(a + i, b + i, scanBlock * sizeof(QChar)) == 0)
        i += scanBlock;
    while (i < n && a[i] == b[i])
        ++i;
    return i;
}

qsizetype TextChangeSpan::commonSuffix(const QChar* aEnd, const QChar* bEnd, qsizetype n) {
    qsizetype i = 0;
    while (n - i >= scanBlock &&
           std::memcmp(aEnd - i - scanBlock, bEnd - i - scanBlock, scanBlock * sizeof(QChar)) == 0)
        i += scanBlock;
    while (i < n && aEnd[-i - 1] == bEnd[-i - 1])
        ++i;
    return i;
}

TextChangeSpan TextChangeSpan::edited(qsizetype start, qsizetype removed, qsizetype inserted) const {
    TextChangeSpan next = *this;
    next.prefix = std::min(prefix, start);
    next.suffix = std::min(suffix, std::max<qsizetype>(0, after - start - removed));
    next.after = after - removed + inserted;
    const qsizetype shorter = std::min(next.before, next.after);
    next.prefix = std::clamp<qsizetype>(next.prefix, 0, shorter);
    next.suffix = std::clamp<qsizetype>(next.suffix, 0, shorter);
    return next;
}

std::optional<TextChangeSpan> TextChangeSpan::then(const TextChangeSpan& next) const {
    if (next.before != after) return std::nullopt;
    const qsizetype shorter = std::min(before, next.after);
    return TextChangeSpan{before, next.after, std::min({prefix, next.prefix, shorter}),
                          std::min({suffix, next.suffix, shorter})};
}

TextChangeSpan TextChangeSpan::between(qsizetype before, qsizetype after, const TextChangeSpan& known,
                                       const SharedUnits& prefix, const SharedUnits& suffix) {
    const qsizetype shorter = std::min(before, after);
    // What `known` vouches for holds only if it is a span of these two texts.
    const bool fits = known.before == before && known.after == after;
    const TextChangeSpan vouched{before, after, fits ? std::min(known.prefix, shorter) : 0,
                                 fits ? std::min(known.suffix, shorter) : 0};
    // Texts of different lengths differ: what is vouched for is answer enough.
    if (before != after) return vouched;
    const qsizetype n = shorter;
    if (vouched.prefix + vouched.suffix >= n) return unchanged(n);
    const qsizetype end = n - vouched.suffix; // the stretch [prefix, end) may differ
    const qsizetype first = vouched.prefix + prefix(vouched.prefix, end - vouched.prefix);
    if (first == end) return unchanged(n);
    // The units at `first` differ; the end grows back towards them.
    return {n, n, first, vouched.suffix + suffix(end, end - first - 1)};
}

TextChangeSpan TextChangeSpan::between(QStringView before, QStringView after, const TextChangeSpan& known) {
    if (before.size() == after.size() && before.data() == after.data()) return unchanged(before.size());
    const QChar* b = before.data();
    const QChar* a = after.data();
    return between(
        before.size(), after.size(), known,
        [b, a](qsizetype from, qsizetype n) { return commonPrefix(b + from, a + from, n); },
        [b, a](qsizetype end, qsizetype n) { return commonSuffix(b + end, a + end, n); });
}

} // namespace orvek
