#include "SQLKit/Text/PackedText.h"

#include "Persistence/Lzfse.h"

#include <QByteArray>
#include <QLatin1String>
#include <QtGlobal>

#include <algorithm>
#include <cstring>
#include <vector>

namespace orvek {

struct PackedText::Packing {
    qsizetype size = 0;
    qsizetype stretch = 1;
    QByteArray narrow; // the Latin-1 stretches, a byte a unit
    QString wide;      // the others, as they are
    // Where each stretch's units start: in `narrow` at n (n >= 0), in `wide` at -1 - n. Squeezed,
    // only the sign counts: whether the stretch is Latin-1.
    std::vector<qsizetype> starts;
    // Squeezed: stretch i's units, as `narrow` or `wide` would hold them, compressed on their own
    // from squeezedStarts[i] to squeezedStarts[i + 1] (one entry more than there are stretches).
    QByteArray squeezed;
    std::vector<qsizetype> squeezedStarts;
    bool wellFormed = true;

    qsizetype stretchEnd(std::size_t index) const { return std::min(size, qsizetype(index + 1) * stretch); }
    bool isSqueezed() const { return !squeezedStarts.empty(); }
    // The bytes stretch `index` takes unsqueezed.
    qsizetype stretchBytes(std::size_t index) const {
        const qsizetype units = stretchEnd(index) - qsizetype(index) * stretch;
        return starts[index] >= 0 ? units : units * qsizetype(sizeof(QChar));
    }
};

namespace {

// A stretch's units where they can be read: in the packing itself, or decoded into a buffer of the
// caller's (reused from one stretch to the next).
struct StretchUnits {
    const char* narrow = nullptr; // Latin-1, a byte a unit
    const QChar* wide = nullptr;
};

StretchUnits unitsOf(const PackedText::Packing& p, std::size_t index, QByteArray& buffer) {
    const qsizetype start = p.starts[index];
    if (!p.isSqueezed()) {
        if (start >= 0) return {p.narrow.constData() + start, nullptr};
        return {nullptr, p.wide.constData() + (-1 - start)};
    }
    const qsizetype from = p.squeezedStarts[index];
    const QByteArrayView stream = QByteArrayView(p.squeezed).sliced(from, p.squeezedStarts[index + 1] - from);
    const qsizetype bytes = p.stretchBytes(index);
    // The streams were written here, so they decode; were one not to, the reader still gets the
    // stretch's length of units to read rather than running off the buffer's end.
    if (!Lzfse::decodeInto(stream, buffer, bytes) || buffer.size() != bytes) buffer.resize(bytes, '\0');
    if (start >= 0) return {buffer.constData(), nullptr};
    return {nullptr, reinterpret_cast<const QChar*>(buffer.constData())};
}

// Compared a block at a time first: a scan over hundreds of megabytes goes at the speed of memory.
// The UTF-16 stretches are compared as TextChangeSpan compares two texts.
constexpr qsizetype block = 512;

// How many of the first `n` units of the two are equal.
qsizetype samePrefix(const char* narrow, const QChar* units, qsizetype n) {
    qsizetype i = 0;
    while (n - i >= block && QLatin1String(narrow + i, block) == QStringView(units + i, block))
        i += block;
    while (i < n && uchar(narrow[i]) == units[i].unicode())
        ++i;
    return i;
}
// How many of the last `n` units before each end are equal.
qsizetype sameSuffix(const char* narrowEnd, const QChar* unitsEnd, qsizetype n) {
    qsizetype i = 0;
    while (n - i >= block &&
           QLatin1String(narrowEnd - i - block, block) == QStringView(unitsEnd - i - block, block))
        i += block;
    while (i < n && uchar(narrowEnd[-i - 1]) == unitsEnd[-i - 1].unicode())
        ++i;
    return i;
}
} // namespace

PackedText::PackedText(QString text)
    : m_text(std::move(text)) {}

PackedText PackedText::pack(QStringView text, qsizetype stretch) {
    auto packing = std::make_shared<Packing>();
    packing->size = text.size();
    packing->stretch = std::max<qsizetype>(1, stretch);
    packing->wellFormed = text.isValidUtf16();
    // Which stretches are Latin-1 first, so that both stores are made at their size at once.
    const auto count = std::size_t((text.size() + packing->stretch - 1) / packing->stretch);
    std::vector<bool> latin1(count);
    qsizetype narrowUnits = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const qsizetype from = qsizetype(i) * packing->stretch;
        const QStringView part = text.sliced(from, packing->stretchEnd(i) - from);
        latin1[i] = QtPrivate::isLatin1(part);
        if (latin1[i]) narrowUnits += part.size();
    }
    packing->narrow.reserve(narrowUnits);
    packing->wide.reserve(text.size() - narrowUnits);
    packing->starts.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const qsizetype from = qsizetype(i) * packing->stretch;
        const QStringView part = text.sliced(from, packing->stretchEnd(i) - from);
        if (latin1[i]) {
            packing->starts.push_back(packing->narrow.size());
            packing->narrow.append(part.toLatin1());
        } else {
            packing->starts.push_back(-1 - packing->wide.size());
            packing->wide.append(part);
        }
    }
    PackedText out;
    out.m_packed = std::move(packing);
    return out;
}

PackedText PackedText::squeezed() const {
    if (!m_packed || m_packed->isSqueezed()) return *this;
    const Packing& from = *m_packed;
    auto packing = std::make_shared<Packing>();
    packing->size = from.size;
    packing->stretch = from.stretch;
    packing->wellFormed = from.wellFormed;
    packing->starts = from.starts;
    packing->squeezedStarts.reserve(from.starts.size() + 1);
    QByteArray buffer;
    for (std::size_t i = 0; i < from.starts.size(); ++i) {
        packing->squeezedStarts.push_back(packing->squeezed.size());
        const StretchUnits units = unitsOf(from, i, buffer);
        const char* bytes = units.narrow ? units.narrow : reinterpret_cast<const char*>(units.wide);
        packing->squeezed.append(Lzfse::encode(QByteArrayView(bytes, from.stretchBytes(i))));
    }
    packing->squeezedStarts.push_back(packing->squeezed.size());
    packing->squeezed.squeeze();
    PackedText out;
    out.m_packed = std::move(packing);
    return out;
}

bool PackedText::isSqueezed() const {
    return m_packed && m_packed->isSqueezed();
}

qsizetype PackedText::size() const {
    return m_packed ? m_packed->size : m_text.size();
}

QString PackedText::toString() const {
    if (!m_packed) return m_text;
    return mid(0, m_packed->size);
}

QString PackedText::mid(qsizetype from, qsizetype n) const {
    if (!m_packed) return m_text.mid(from, n);
    const Packing& p = *m_packed;
    // As QString::mid: a negative `n` is all the rest, a negative `from` takes as much off `n`.
    if (from < 0) {
        if (n >= 0 && (n += from) <= 0) return QString();
        from = 0;
    }
    if (from >= p.size) return QString();
    if (n < 0 || n > p.size - from) n = p.size - from;
    QString out(n, Qt::Uninitialized);
    QChar* to = out.data();
    QByteArray buffer;
    for (qsizetype done = 0; done < n;) {
        const qsizetype at = from + done;
        const auto index = std::size_t(at / p.stretch);
        const qsizetype inStretch = at - qsizetype(index) * p.stretch;
        const qsizetype units = std::min(p.stretchEnd(index) - at, n - done);
        const StretchUnits stretch = unitsOf(p, index, buffer);
        if (stretch.narrow) {
            const QString part = QString::fromLatin1(stretch.narrow + inStretch, units);
            std::memcpy(to + done, part.constData(), units * sizeof(QChar));
        } else {
            std::memcpy(to + done, stretch.wide + inStretch, units * sizeof(QChar));
        }
        done += units;
    }
    return out;
}

bool PackedText::isShareOf(const PackedText& other) const {
    if (m_packed || other.m_packed) return m_packed == other.m_packed;
    return m_text.constData() == other.m_text.constData() && m_text.size() == other.m_text.size();
}

bool PackedText::isValidUtf16() const {
    return m_packed ? m_packed->wellFormed : QStringView(m_text).isValidUtf16();
}

qsizetype PackedText::heldBytes() const {
    if (!m_packed) return m_text.size() * qsizetype(sizeof(QChar));
    return m_packed->narrow.size() + m_packed->wide.size() * qsizetype(sizeof(QChar)) +
           m_packed->squeezed.size();
}

bool PackedText::operator==(QStringView other) const {
    if (!m_packed) return QStringView(m_text) == other;
    return other.size() == size() && commonPrefix(0, other) == other.size();
}

bool PackedText::operator==(const PackedText& other) const {
    if (!other.m_packed) return *this == QStringView(other.m_text);
    if (!m_packed) return other == QStringView(m_text);
    if (isShareOf(other)) return true;
    if (size() != other.size()) return false;
    for (qsizetype at = 0; at < size();) {
        const QString slice = other.sliceAt(at, qsizetype(1) << 20);
        if (commonPrefix(at, slice) != slice.size()) return false;
        at += slice.size();
    }
    return true;
}

QString PackedText::sliceAt(qsizetype at, qsizetype units) const {
    // The slice and the unit after it, which tells whether the slice would end inside a pair.
    QString slice = mid(at, units + 1);
    if (slice.size() > units) {
        const bool cut = units > 1 && slice[units - 1].isHighSurrogate() && slice[units].isLowSurrogate();
        slice.truncate(cut ? units - 1 : units);
    }
    return slice;
}

qsizetype PackedText::commonPrefix(qsizetype from, QStringView other) const {
    const Packing& p = *m_packed;
    const qsizetype n = std::min(other.size(), p.size - from);
    qsizetype done = 0;
    QByteArray buffer;
    while (done < n) {
        const qsizetype at = from + done;
        const auto index = std::size_t(at / p.stretch);
        const qsizetype inStretch = at - qsizetype(index) * p.stretch;
        const qsizetype units = std::min(p.stretchEnd(index) - at, n - done);
        const StretchUnits stretch = unitsOf(p, index, buffer);
        const QChar* theirs = other.data() + done;
        const qsizetype same = stretch.narrow
                                   ? samePrefix(stretch.narrow + inStretch, theirs, units)
                                   : TextChangeSpan::commonPrefix(stretch.wide + inStretch, theirs, units);
        done += same;
        if (same < units) break;
    }
    return done;
}

qsizetype PackedText::commonSuffix(qsizetype end, QStringView other) const {
    const Packing& p = *m_packed;
    const qsizetype n = std::min(other.size(), end);
    qsizetype done = 0;
    QByteArray buffer;
    while (done < n) {
        const qsizetype at = end - done; // the units before it are next
        const auto index = std::size_t((at - 1) / p.stretch);
        const qsizetype stretchFrom = qsizetype(index) * p.stretch;
        const qsizetype units = std::min(at - stretchFrom, n - done);
        const StretchUnits stretch = unitsOf(p, index, buffer);
        const QChar* theirsEnd = other.data() + other.size() - done;
        const qsizetype inStretch = at - stretchFrom;
        const qsizetype same = stretch.narrow
                                   ? sameSuffix(stretch.narrow + inStretch, theirsEnd, units)
                                   : TextChangeSpan::commonSuffix(stretch.wide + inStretch, theirsEnd, units);
        done += same;
        if (same < units) break;
    }
    return done;
}

TextChangeSpan PackedText::spanTo(QStringView after, const TextChangeSpan& known) const {
    if (!m_packed) return TextChangeSpan::between(m_text, after, known);
    return TextChangeSpan::between(
        m_packed->size, after.size(), known,
        [&](qsizetype from, qsizetype n) { return commonPrefix(from, after.sliced(from, n)); },
        [&](qsizetype end, qsizetype n) { return commonSuffix(end, after.sliced(end - n, n)); });
}

} // namespace orvek
