#include "SQLKit/Diff/TextDiff.h"

#include "SQLKit/Diff/Myers.h"
#include "SQLKit/Text/Unicode.h"

#include <QHash>
#include <algorithm>
#include <unicode/uchar.h>

namespace orvek {

namespace {

bool needsNormalising(QStringView text) {
    for (QChar c : text)
        if (c.unicode() >= 0x300) return true;
    return false;
}

// Assigns integer identities to keys in order of first appearance, one table for both sides.
class Identities {
public:
    int id(QStringView key) {
        auto it = m_table.constFind(key);
        if (it != m_table.constEnd()) return *it;
        const int next = int(m_table.size());
        m_table.insert(key, next);
        return next;
    }
    // Keeps a derived key alive for as long as the table; QString moves keep their buffer.
    QStringView store(QString key) {
        m_storage.push_back(std::move(key));
        return m_storage.back();
    }

private:
    QHash<QStringView, int> m_table;
    std::vector<QString> m_storage;
};

QStringView lineKey(QStringView line, const TextDiff::Options& options, Identities& ids) {
    if (!options.ignoreWhitespace && !options.ignoreCase && !needsNormalising(line)) return line;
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
    return ids.store(std::move(key));
}

} // namespace

std::vector<QStringView> TextDiff::lines(QStringView text) {
    std::vector<QStringView> out;
    if (text.isEmpty()) return out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n') {
            qsizetype end = i;
            if (end > start && text[end - 1] == u'\r') --end;
            out.push_back(text.mid(start, end - start));
            start = i + 1;
        }
    }
    out.push_back(text.mid(start));
    return out;
}

TextDiff::TextDiff(QStringView left, QStringView right, Options options) {
    const auto leftLines = lines(left);
    const auto rightLines = lines(right);
    m_leftLineCount = qsizetype(leftLines.size());
    m_rightLineCount = qsizetype(rightLines.size());

    Identities ids;
    std::vector<int> a, b;
    a.reserve(leftLines.size());
    b.reserve(rightLines.size());
    for (QStringView line : leftLines)
        a.push_back(ids.id(lineKey(line, options, ids)));
    for (QStringView line : rightLines)
        b.push_back(ids.id(lineKey(line, options, ids)));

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
