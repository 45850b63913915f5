#include "SQLKit/Diff/TextDiff.h"

#include "SQLKit/Diff/Myers.h"
#include "TextKit/GraphemeBreaks.h"
#include "TextKit/Unicode.h"
#include "TextKit/UnicodeNormalization.h"

#include <QList>
#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <unicode/uchar.h>
#include <utility>

#if defined(__x86_64__) // SSE2 is part of every x86-64
#include <emmintrin.h>
#endif

namespace orvek {

namespace {

bool needsNormalising(QStringView text) {
    for (QChar c : text)
        if (c.unicode() >= 0x300) return true;
    return false;
}

// A hash of the key's UTF-16 units and whether any unit is at or above U+0100, the only keys that
// may need normalising.
struct KeyHash {
    std::uint64_t hash = 0;
    bool wide = false;
};

// Builds a KeyHash eight bytes at a time in two lanes, so the multiplies of one key overlap instead
// of waiting on each other. Pairs of words may be added while a line is still being cut; the rest
// then ends the key the way a whole key added at once would end.
class KeyHasher {
public:
    void addPair(const char16_t* units) {
        std::uint64_t w0, w1;
        std::memcpy(&w0, units, 8);
        std::memcpy(&w1, units + 4, 8);
        m_high |= w0 | w1;
        m_h0 = mix(m_h0, w0);
        m_h1 = mix(m_h1, w1);
    }
    void addRest(const char16_t* units, size_t count) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(units);
        const size_t size = count * sizeof(char16_t);
        size_t i = 0;
        for (; i + 16 <= size; i += 16)
            addPair(reinterpret_cast<const char16_t*>(bytes + i));
        if (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, bytes + i, 8);
            m_high |= word;
            m_h0 = mix(m_h0, word);
            i += 8;
        }
        if (i < size) {
            std::uint64_t word = 0;
            std::memcpy(&word, bytes + i, size - i);
            m_high |= word;
            m_h1 = mix(m_h1, word);
        }
    }
    KeyHash finish(qsizetype count) const {
        constexpr std::uint64_t highBytes = 0xFF00FF00FF00FF00ull;
        std::uint64_t h = m_h0 ^ std::rotl(m_h1, 31) ^ (std::uint64_t(count) * multiplier);
        h = (h ^ (h >> 32)) * 0xD6E8FEB86659FD93ull;
        return {h ^ (h >> 32), (m_high & highBytes) != 0};
    }

private:
    static constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ull;
    static std::uint64_t mix(std::uint64_t h, std::uint64_t word) {
        return (std::rotl(h, 5) ^ word) * multiplier;
    }
    std::uint64_t m_h0 = 0x243F6A8885A308D3ull;
    std::uint64_t m_h1 = 0x13198A2E03707344ull;
    std::uint64_t m_high = 0;
};

KeyHash hashKey(QStringView key) {
    KeyHasher h;
    h.addRest(key.utf16(), size_t(key.size()));
    return h.finish(key.size());
}

// One line found from its start: where its text ends without the line end, where the LF is (-1 for
// the last line), and the hash of its text.
struct ScannedLine {
    qsizetype end = 0;
    qsizetype newline = -1;
    KeyHash hash;
};

// Cuts the line at `start` as lines() does and hashes it in the same pass. Eight units are hashed
// once the eight after the first of them hold no LF: they are then all in the line, a CR among them
// included, since no LF follows it at once.
ScannedLine scanLine(const char16_t* s, qsizetype size, qsizetype start) {
    KeyHasher h;
    qsizetype p = start;
#if defined(__x86_64__)
    if (p < size && s[p] != u'\n') {
        const __m128i lf = _mm_set1_epi16(short(u'\n'));
        for (; p + 9 <= size; p += 8) {
            const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + p + 1));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(next, lf)) != 0) break;
            h.addPair(s + p);
        }
    }
#endif
    qsizetype newline = p;
    while (newline < size && s[newline] != u'\n')
        ++newline;
    qsizetype end = newline;
    if (newline < size && end > start && s[end - 1] == u'\r') --end;
    h.addRest(s + p, size_t(end - p));
    return {end, newline < size ? newline : -1, h.finish(end - start)};
}

// Assigns integer identities to keys in order of first appearance, one table for both sides. A slot
// is eight bytes, the top half of the key's hash and its identity, so the table of a long text stays
// small enough for the cache; the key itself is looked at only when the tags agree.
class Identities {
public:
    explicit Identities(size_t expectedKeys = 16) {
        rehash(expectedKeys);
        m_keys.reserve(expectedKeys);
    }

    int count() const { return int(m_keys.size()); }
    QStringView key(int id) const { return m_keys[size_t(id)]; }
    int id(QStringView key) { return id(key, hashKey(key).hash); }
    int id(QStringView key, std::uint64_t hash) {
        const auto tag = std::uint32_t(hash >> 32);
        size_t i = tag & m_mask;
        for (; m_slots[i].id >= 0; i = (i + 1) & m_mask) {
            const Slot s = m_slots[i];
            if (s.tag != tag) continue;
            const QStringView k = m_keys[size_t(s.id)];
            if (k.size() == key.size() &&
                (key.isEmpty() ||
                 std::memcmp(k.utf16(), key.utf16(), size_t(key.size()) * sizeof(char16_t)) == 0))
                return s.id;
        }
        const int id = count();
        m_slots[i] = {tag, id};
        m_keys.push_back(key);
        if (m_keys.size() * 2 > m_slots.size()) rehash(m_slots.size());
        return id;
    }
    // Starts loading the slot a later lookup of this hash begins at.
    void prefetch(std::uint64_t hash) const {
        __builtin_prefetch(&m_slots[std::uint32_t(hash >> 32) & m_mask]);
    }
    // Keeps a derived key alive for as long as the table; QString moves keep their buffer.
    QStringView store(QString key) {
        m_storage.push_back(std::move(key));
        return m_storage.back();
    }

private:
    struct Slot {
        std::uint32_t tag = 0;
        std::int32_t id = -1;
    };
    void rehash(size_t keys) {
        size_t capacity = 16;
        while (capacity < keys * 2 + 2)
            capacity *= 2;
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(capacity));
        m_mask = capacity - 1;
        for (const Slot& s : old) {
            if (s.id < 0) continue;
            size_t i = s.tag & m_mask;
            while (m_slots[i].id >= 0)
                i = (i + 1) & m_mask;
            m_slots[i] = s;
        }
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    std::vector<QStringView> m_keys;
    std::vector<QString> m_storage;
};

// The identity of a line compared with white space or case ignored: a derived key per line.
int ignoringLineId(QStringView line, const TextDiff::Options& options, Identities& ids) {
    QString key;
    if (options.ignoreWhitespace) {
        key.reserve(line.size());
        for (QChar c : line)
            if (c != u'\t' && c.category() != QChar::Separator_Space) key += c;
    } else {
        key = line.toString();
    }
    if (options.ignoreCase) key = key.toLower();
    if (needsNormalising(key)) key = UnicodeNormalization::nfc(key);
    return ids.id(ids.store(std::move(key)));
}

struct LineIds {
    std::vector<int> left;
    std::vector<int> right;
};

// Lines equal once normalised to NFC get one identity. Lines are first told apart by their units
// alone; then each distinct line that may not be in NFC (one with a unit at or above U+0300) is
// normalised once and takes the identity of its normal form. Most texts have no such line; a long
// one costs time linear in its length.
void mergeCanonicalIds(std::vector<int>& left, std::vector<int>& right, Identities& ids,
                       const std::vector<std::uint8_t>& wide) {
    std::vector<int> canonical;
    const int rawCount = ids.count();
    for (int id = 0; id < rawCount; ++id) {
        if (!wide[size_t(id)]) continue;
        const QStringView key = ids.key(id);
        if (!needsNormalising(key)) continue;
        QString normal = UnicodeNormalization::nfc(key);
        if (normal == key) continue;
        if (canonical.empty()) {
            canonical.resize(size_t(rawCount));
            std::iota(canonical.begin(), canonical.end(), 0);
        }
        canonical[size_t(id)] = ids.id(ids.store(std::move(normal)));
    }
    if (canonical.empty()) return;
    for (auto* side : {&left, &right})
        for (int& id : *side)
            id = canonical[size_t(id)];
}

// The identities of the lines of two texts compared as they are, cut as lines() cuts them but
// without a list of views. Each left line is hashed as it is cut, and entered into the table with the
// slot of a later line already loading. A right line is first compared with the left line it most
// likely repeats, the one after the last it matched: most lines of two versions of one text match
// that way, and their identity is then known without cutting, hashing or a table lookup.
LineIds plainLineIds(QStringView left, QStringView right) {
    LineIds out;
    const char16_t* l = left.utf16();
    struct LeftLine {
        qsizetype start;
        qsizetype length;
        KeyHash hash;
    };
    std::vector<LeftLine> lines;
    // Room for lines of 32 units on average; pages past the lines written are never touched.
    lines.reserve(size_t(left.size() / 32 + 16));
    if (!left.isEmpty()) {
        for (qsizetype start = 0;;) {
            const ScannedLine line = scanLine(l, left.size(), start);
            lines.push_back({start, line.end - start, line.hash});
            if (line.newline < 0) break;
            start = line.newline + 1;
        }
    }
    const size_t leftCount = lines.size();
    // Most right lines are found on the left; a quarter more leaves room for the new ones.
    Identities ids(leftCount + leftCount / 4);
    // The left line of each identity first seen on the left.
    std::vector<qsizetype> firstLeft;
    firstLeft.reserve(leftCount);
    // Per identity: whether its line holds a unit at or above U+0100, known from its hash.
    std::vector<std::uint8_t> wide;
    wide.reserve(leftCount);
    auto rawId = [&](QStringView line, const KeyHash& hash) {
        const int id = ids.id(line, hash.hash);
        if (size_t(id) == wide.size()) wide.push_back(hash.wide);
        return id;
    };
    out.left.resize(leftCount);
    constexpr size_t ahead = 16;
    for (size_t i = 0; i < leftCount; ++i) {
        if (i + ahead < leftCount) ids.prefetch(lines[i + ahead].hash.hash);
        const LeftLine& line = lines[i];
        const int id = rawId(QStringView(l + line.start, line.length), line.hash);
        if (size_t(id) == firstLeft.size()) firstLeft.push_back(qsizetype(i));
        out.left[i] = id;
    }
    const int leftIds = ids.count();

    const char16_t* r = right.utf16();
    const qsizetype size = right.size();
    if (size == 0) {
        mergeCanonicalIds(out.left, out.right, ids, wide);
        return out;
    }
    out.right.reserve(leftCount);
    size_t expected = 0;
    for (qsizetype start = 0;;) {
        if (expected < leftCount) {
            const qsizetype length = lines[expected].length, end = start + length;
            if (end <= size &&
                std::memcmp(r + start, l + lines[expected].start, size_t(length) * sizeof(char16_t)) == 0) {
                // The same units; the same line only if its line end leaves them all in it.
                qsizetype next = -1;
                if (end == size)
                    next = size + 1;
                else if (r[end] == u'\n')
                    next = length > 0 && r[end - 1] == u'\r' ? -1 : end + 1;
                else if (r[end] == u'\r' && end + 1 < size && r[end + 1] == u'\n')
                    next = end + 2;
                if (next >= 0) {
                    out.right.push_back(out.left[expected]);
                    ++expected;
                    if (next > size) break;
                    start = next;
                    continue;
                }
            }
        }
        const ScannedLine line = scanLine(r, size, start);
        const int id = rawId(QStringView(r + start, line.end - start), line.hash);
        out.right.push_back(id);
        // Back in step after a line found on the left; a line new here most likely replaces the
        // one expected.
        expected = id < leftIds ? size_t(firstLeft[size_t(id)]) + 1 : expected + 1;
        if (line.newline < 0) break;
        start = line.newline + 1;
    }
    mergeCanonicalIds(out.left, out.right, ids, wide);
    return out;
}

} // namespace

std::vector<QStringView> TextDiff::lines(QStringView text) {
    std::vector<QStringView> out;
    if (text.isEmpty()) return out;
    qsizetype start = 0;
    for (qsizetype i = text.indexOf(u'\n'); i >= 0; i = text.indexOf(u'\n', start)) {
        qsizetype end = i;
        if (end > start && text[end - 1] == u'\r') --end;
        out.push_back(text.mid(start, end - start));
        start = i + 1;
    }
    out.push_back(text.mid(start));
    return out;
}

// An algorithm deadline: past a second the matching settles for what it has.
TextDiff::TextDiff(QStringView left, QStringView right, Options options)
    : TextDiff(left, right, options, std::chrono::steady_clock::now() + std::chrono::seconds(1)) {}

TextDiff::TextDiff(QStringView left, QStringView right, Options options,
                   std::chrono::steady_clock::time_point deadline) {
    std::vector<int> a, b;
    if (!options.ignoreWhitespace && !options.ignoreCase) {
        LineIds ids = plainLineIds(left, right);
        a = std::move(ids.left);
        b = std::move(ids.right);
    } else {
        const auto leftLines = lines(left);
        const auto rightLines = lines(right);
        // Most lines of one side are found on the other: the larger side bounds the usual key count.
        Identities ids(std::max(leftLines.size(), rightLines.size()));
        a.reserve(leftLines.size());
        b.reserve(rightLines.size());
        for (QStringView line : leftLines)
            a.push_back(ignoringLineId(line, options, ids));
        for (QStringView line : rightLines)
            b.push_back(ignoringLineId(line, options, ids));
    }
    m_leftLineCount = qsizetype(a.size());
    m_rightLineCount = qsizetype(b.size());

    const auto pairs = Myers::matches(a, b, deadline);

    // One row per pair and per line of the longer side of each gap, known before any is written.
    size_t rowCount = pairs.size();
    {
        qsizetype l = 0, r = 0;
        for (const auto& [pl, pr] : pairs) {
            rowCount += size_t(std::max(pl - l, pr - r));
            l = pl + 1;
            r = pr + 1;
        }
        rowCount += size_t(std::max(m_leftLineCount - l, m_rightLineCount - r));
    }
    m_rows.reserve(rowCount);
    m_leftToRight.reserve(size_t(m_leftLineCount));
    m_rightToLeft.reserve(size_t(m_rightLineCount));

    // The maps are written in line order along with the rows: a line maps to its partner, and a line
    // without one to the first line after the gap on the other side, the last line at the end.
    const qsizetype lastRight = std::max<qsizetype>(m_rightLineCount - 1, 0);
    const qsizetype lastLeft = std::max<qsizetype>(m_leftLineCount - 1, 0);
    qsizetype l = 0, r = 0;
    auto gap = [&](qsizetype pl, qsizetype pr) {
        if (!(l < pl || r < pr)) return;
        const qsizetype firstRow = qsizetype(m_rows.size());
        const qsizetype k = std::min(pl - l, pr - r);
        for (qsizetype i = 0; i < k; ++i) {
            m_rows.push_back({Kind::changed, l + i, r + i});
            m_leftToRight.push_back(r + i);
            m_rightToLeft.push_back(l + i);
        }
        for (qsizetype i = l + k; i < pl; ++i) {
            m_rows.push_back({Kind::removed, i, std::nullopt});
            m_leftToRight.push_back(std::min(pr, lastRight));
        }
        for (qsizetype i = r + k; i < pr; ++i) {
            m_rows.push_back({Kind::added, std::nullopt, i});
            m_rightToLeft.push_back(std::min(pl, lastLeft));
        }
        m_hunks.push_back({{firstRow, qsizetype(m_rows.size())}, {l, pl}, {r, pr}});
    };
    for (const auto& [pl, pr] : pairs) {
        gap(pl, pr);
        m_rows.push_back({Kind::same, pl, pr});
        m_leftToRight.push_back(pr);
        m_rightToLeft.push_back(pl);
        l = pl + 1;
        r = pr + 1;
    }
    gap(m_leftLineCount, m_rightLineCount);
}

qsizetype TextDiff::changedLineCount(QStringView left, QStringView right,
                                     std::chrono::steady_clock::time_point deadline) {
    const LineIds ids = plainLineIds(left, right);
    return changedLineCount(ids.left, ids.right, deadline);
}

qsizetype TextDiff::changedLineCount(const std::vector<int>& left, const std::vector<int>& right,
                                     std::chrono::steady_clock::time_point deadline) {
    const auto pairs = Myers::matches(left, right, deadline);
    // Each gap between matched lines is as many rows as its longer side, none of them the same.
    qsizetype changed = 0, l = 0, r = 0;
    for (const auto& [pl, pr] : pairs) {
        changed += std::max(pl - l, pr - r);
        l = pl + 1;
        r = pr + 1;
    }
    return changed + std::max(qsizetype(left.size()) - l, qsizetype(right.size()) - r);
}

qsizetype TextDiff::rightLine(qsizetype forLeft) const {
    if (m_leftToRight.empty()) return 0;
    return m_leftToRight[size_t(std::clamp<qsizetype>(forLeft, 0, qsizetype(m_leftToRight.size()) - 1))];
}

qsizetype TextDiff::leftLine(qsizetype forRight) const {
    if (m_rightToLeft.empty()) return 0;
    return m_rightToLeft[size_t(std::clamp<qsizetype>(forRight, 0, qsizetype(m_rightToLeft.size()) - 1))];
}

std::vector<TextDiff::Kind> TextDiff::leftKinds() const {
    std::vector<Kind> out(size_t(m_leftLineCount), Kind::same);
    for (const Row& row : m_rows)
        if (row.kind != Kind::same && row.left) out[size_t(*row.left)] = row.kind;
    return out;
}

std::vector<TextDiff::Kind> TextDiff::rightKinds() const {
    std::vector<Kind> out(size_t(m_rightLineCount), Kind::same);
    for (const Row& row : m_rows)
        if (row.kind != Kind::same && row.right) out[size_t(*row.right)] = row.kind;
    return out;
}

namespace {

struct Unit {
    int key = 0;
    TextRange span;
};

std::vector<Unit> units(QStringView text, const TextDiff::Options& options, Identities& ids) {
    std::vector<Unit> out;
    const std::vector<qsizetype> boundaries = Unicode::graphemeBoundaries(text);
    for (size_t i = 1; i < boundaries.size(); ++i) {
        const qsizetype start = boundaries[i - 1], end = boundaries[i];
        const QStringView character = text.mid(start, end - start);
        const char32_t first = character.toUcs4().value(0);
        if (options.ignoreWhitespace && u_isUWhiteSpace(UChar32(first))) continue;
        QString key = character.toString();
        if (options.ignoreCase) key = key.toLower();
        if (needsNormalising(key)) key = key.normalized(QString::NormalizationForm_C);
        out.push_back({ids.id(ids.store(std::move(key))), TextRange{start, end}});
    }
    return out;
}

std::vector<TextRange> changedRanges(const std::vector<Unit>& us, const std::vector<bool>& matched) {
    std::vector<TextRange> out;
    for (size_t i = 0; i < us.size(); ++i) {
        if (matched[i]) continue;
        if (!out.empty() && out.back().end == us[i].span.start)
            out.back().end = us[i].span.end;
        else
            out.push_back(us[i].span);
    }
    return out;
}

} // namespace

namespace {

// Lines up to this long (both together twice over) are compared character by character whole;
// longer ones only between the ends they share, as the comparison grows with the product of the
// lengths and a line of megabytes held the window for minutes.
constexpr qsizetype characterCompareUnits = 20000;

TextDiff::CharacterChanges wholeCharacterChanges(QStringView left, QStringView right,
                                                 const TextDiff::Options& options) {
    Identities ids;
    const auto lu = units(left, options, ids);
    const auto ru = units(right, options, ids);
    std::vector<int> a, b;
    for (const Unit& u : lu)
        a.push_back(u.key);
    for (const Unit& u : ru)
        b.push_back(u.key);
    std::vector<bool> lm(lu.size(), false), rm(ru.size(), false);
    for (const auto& [i, j] : Myers::matches(a, b)) {
        lm[size_t(i)] = true;
        rm[size_t(j)] = true;
    }
    return {changedRanges(lu, lm), changedRanges(ru, rm)};
}

// Every character of the text changed: one range, or with white space ignored the runs between
// white space characters, as the whole comparison leaves white space unmarked.
std::vector<TextRange> wholeChanged(QStringView text, const TextDiff::Options& options) {
    std::vector<TextRange> out;
    if (text.isEmpty()) return out;
    if (!options.ignoreWhitespace) return {TextRange{0, text.size()}};
    GraphemeBreaks breaks(text);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        qsizetype width = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            width = 2;
        }
        if (!u_isUWhiteSpace(UChar32(c)) || breaks.atOrBefore(i) != i) {
            i += width;
            continue;
        }
        // A white space character starts a character of its own: it and its accents stay unmarked.
        if (i > runStart) out.push_back({runStart, i});
        qsizetype end = i + width;
        while (end < text.size() && breaks.atOrBefore(end) != end)
            ++end;
        i = runStart = end;
    }
    if (runStart < text.size()) out.push_back({runStart, text.size()});
    return out;
}

// Whether `offset` is a grapheme boundary of both texts.
bool sharedBoundary(GraphemeBreaks& left, qsizetype leftOffset, GraphemeBreaks& right,
                    qsizetype rightOffset) {
    return left.atOrBefore(leftOffset) == leftOffset && right.atOrBefore(rightOffset) == rightOffset;
}

} // namespace

TextDiff::CharacterChanges TextDiff::characterChanges(QStringView left, QStringView right, Options options) {
    if (left.size() + right.size() <= 2 * characterCompareUnits)
        return wholeCharacterChanges(left, right, options);
    // The units both lines start and end with are the same characters: cut at a boundary both
    // texts share, the rest alone is compared.
    const qsizetype shorter = std::min(left.size(), right.size());
    qsizetype head = 0;
    while (head < shorter && left[head] == right[head])
        ++head;
    qsizetype tail = 0;
    while (tail < shorter - head && left[left.size() - 1 - tail] == right[right.size() - 1 - tail])
        ++tail;
    GraphemeBreaks leftBreaks(left), rightBreaks(right);
    while (head > 0 && !sharedBoundary(leftBreaks, head, rightBreaks, head))
        head = leftBreaks.atOrBefore(head - 1);
    // Boundaries at the end may differ with what precedes them (a run of flags): both are asked.
    while (tail > 0 && !sharedBoundary(leftBreaks, left.size() - tail, rightBreaks, right.size() - tail))
        --tail;
    const QStringView leftMiddle = left.sliced(head, left.size() - head - tail);
    const QStringView rightMiddle = right.sliced(head, right.size() - head - tail);
    CharacterChanges middle;
    if (leftMiddle.size() + rightMiddle.size() <= 2 * characterCompareUnits)
        middle = wholeCharacterChanges(leftMiddle, rightMiddle, options);
    else
        middle = {wholeChanged(leftMiddle, options), wholeChanged(rightMiddle, options)};
    for (auto* side : {&middle.left, &middle.right})
        for (TextRange& r : *side)
            r = r.shifted(head);
    return middle;
}

} // namespace orvek
