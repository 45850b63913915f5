#include "SQLKit/Diff/TextDiff.h"

#include "SQLKit/Diff/Myers.h"
#include "SQLKit/Text/Unicode.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unicode/uchar.h>
#include <utility>

namespace orvek {

namespace {

bool needsNormalising(QStringView text) {
    for (QChar c : text)
        if (c.unicode() >= 0x300) return true;
    return false;
}

// A hash of the key's UTF-16 units, eight bytes at a time, and whether any unit is at or above U+0100,
// the only keys that may need normalising.
struct KeyHash {
    std::uint64_t hash = 0;
    bool wide = false;
};

KeyHash hashKey(QStringView key) {
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15ull;
    constexpr std::uint64_t highBytes = 0xFF00FF00FF00FF00ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(key.utf16());
    const size_t size = size_t(key.size()) * sizeof(char16_t);
    std::uint64_t h = std::uint64_t(size) * multiplier, high = 0;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        high |= word;
        h = (std::rotl(h, 5) ^ word) * multiplier;
    }
    if (i < size) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + i, size - i);
        high |= word;
        h = (std::rotl(h, 5) ^ word) * multiplier;
    }
    return {h ^ (h >> 29), (high & highBytes) != 0};
}

// Assigns integer identities to keys in order of first appearance, one table for both sides. Each
// key is hashed once; the open table compares the stored hash before the characters.
class Identities {
public:
    explicit Identities(size_t expectedKeys = 16) { rehash(expectedKeys); }

    int id(QStringView key) { return id(key, hashKey(key).hash); }
    int id(QStringView key, std::uint64_t hash) {
        size_t i = size_t(hash) & m_mask;
        while (m_slots[i].id >= 0) {
            const Slot& s = m_slots[i];
            if (s.hash == hash && s.key.size() == key.size() &&
                (key.isEmpty() ||
                 std::memcmp(s.key.utf16(), key.utf16(), size_t(key.size()) * sizeof(char16_t)) == 0))
                return s.id;
            i = (i + 1) & m_mask;
        }
        m_slots[i] = {hash, key, m_count};
        if (size_t(++m_count) * 2 > m_slots.size()) rehash(m_slots.size());
        return m_count - 1;
    }
    // Keeps a derived key alive for as long as the table; QString moves keep their buffer.
    QStringView store(QString key) {
        m_storage.push_back(std::move(key));
        return m_storage.back();
    }

private:
    struct Slot {
        std::uint64_t hash = 0;
        QStringView key;
        int id = -1;
    };
    void rehash(size_t keys) {
        size_t capacity = 16;
        while (capacity < keys * 2 + 2)
            capacity *= 2;
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(capacity));
        m_mask = capacity - 1;
        for (const Slot& s : old) {
            if (s.id < 0) continue;
            size_t i = size_t(s.hash) & m_mask;
            while (m_slots[i].id >= 0)
                i = (i + 1) & m_mask;
            m_slots[i] = s;
        }
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    int m_count = 0;
    std::vector<QString> m_storage;
};

int lineId(QStringView line, const TextDiff::Options& options, Identities& ids) {
    if (!options.ignoreWhitespace && !options.ignoreCase) {
        const KeyHash h = hashKey(line);
        if (!h.wide || !needsNormalising(line)) return ids.id(line, h.hash);
        return ids.id(ids.store(line.toString().normalized(QString::NormalizationForm_C)));
    }
    QString key;
    if (options.ignoreWhitespace) {
        key.reserve(line.size());
        for (QChar c : line)
            if (c != u'\t' && c.category() != QChar::Separator_Space) key += c;
    } else {
        key = line.toString();
    }
    if (options.ignoreCase) key = key.toLower();
    if (needsNormalising(key)) key = key.normalized(QString::NormalizationForm_C);
    return ids.id(ids.store(std::move(key)));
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

TextDiff::TextDiff(QStringView left, QStringView right, Options options) {
    const auto leftLines = lines(left);
    const auto rightLines = lines(right);
    m_leftLineCount = qsizetype(leftLines.size());
    m_rightLineCount = qsizetype(rightLines.size());

    // Most lines of one side are found on the other: the larger side bounds the usual key count.
    Identities ids(std::max(leftLines.size(), rightLines.size()));
    std::vector<int> a, b;
    a.reserve(leftLines.size());
    b.reserve(rightLines.size());
    for (QStringView line : leftLines)
        a.push_back(lineId(line, options, ids));
    for (QStringView line : rightLines)
        b.push_back(lineId(line, options, ids));

    const auto pairs = Myers::matches(a, b);

    qsizetype l = 0, r = 0;
    auto gap = [&](qsizetype pl, qsizetype pr) {
        if (!(l < pl || r < pr)) return;
        const qsizetype firstRow = qsizetype(m_rows.size());
        const qsizetype k = std::min(pl - l, pr - r);
        for (qsizetype i = 0; i < k; ++i)
            m_rows.push_back({Kind::changed, l + i, r + i});
        for (qsizetype i = l + k; i < pl; ++i)
            m_rows.push_back({Kind::removed, i, std::nullopt});
        for (qsizetype i = r + k; i < pr; ++i)
            m_rows.push_back({Kind::added, std::nullopt, i});
        m_hunks.push_back({{firstRow, qsizetype(m_rows.size())}, {l, pl}, {r, pr}});
    };
    m_rows.reserve(std::max(leftLines.size(), rightLines.size()));
    for (const auto& [pl, pr] : pairs) {
        gap(pl, pr);
        m_rows.push_back({Kind::same, pl, pr});
        l = pl + 1;
        r = pr + 1;
    }
    gap(m_leftLineCount, m_rightLineCount);

    m_leftToRight.assign(size_t(m_leftLineCount), 0);
    m_rightToLeft.assign(size_t(m_rightLineCount), 0);
    qsizetype nextLeft = m_leftLineCount, nextRight = m_rightLineCount;
    for (auto it = m_rows.rbegin(); it != m_rows.rend(); ++it) {
        if (it->left) {
            nextLeft = *it->left;
            m_leftToRight[size_t(*it->left)] = it->right ? *it->right : nextRight;
        }
        if (it->right) {
            m_rightToLeft[size_t(*it->right)] = nextLeft;
            nextRight = *it->right;
        }
    }
    for (qsizetype& v : m_leftToRight)
        v = std::min(v, std::max<qsizetype>(m_rightLineCount - 1, 0));
    for (qsizetype& v : m_rightToLeft)
        v = std::min(v, std::max<qsizetype>(m_leftLineCount - 1, 0));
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

TextDiff::CharacterChanges TextDiff::characterChanges(QStringView left, QStringView right, Options options) {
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

} // namespace orvek
