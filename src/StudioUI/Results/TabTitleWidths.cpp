#include "StudioUI/Results/TabTitleWidths.h"

#include <QFontMetrics>

#include <cmath>

namespace orvek {

namespace {

// A title with distinct shapes past this many (every set named by its own query) is shaped one by
// one again: the table stays small.
constexpr qsizetype shapesKept = 4096;

bool digitsAlike(const QFont& font) {
    // In fractional advances: a digit of 7.625 pixels shows as 8 alone, and ten of them as 76.
    const QFontMetricsF metrics(font);
    const qreal zero = metrics.horizontalAdvance(QLatin1Char('0'));
    const auto same = [zero](qreal advance, int digits) {
        return std::abs(advance - digits * zero) < 1.0 / 128;
    };
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (!same(metrics.horizontalAdvance(QChar(d)), 1)) return false;
    // No pair of digits kerns: a run of them is as wide as its digits side by side.
    return same(metrics.horizontalAdvance(QStringLiteral("0123456789")), 10) &&
           same(metrics.horizontalAdvance(QStringLiteral("9876543210")), 10) &&
           same(metrics.horizontalAdvance(QStringLiteral("1111177777")), 10);
}

} // namespace

int TabTitleWidths::width(const QFont& font, const QString& title) {
    if (!m_metrics || m_font != font) {
        clear();
        m_font = font;
        m_metrics.emplace(font);
        m_digitsAlike = digitsAlike(font);
    }
    const QFontMetrics& metrics = *m_metrics;
    const bool byShape = m_digitsAlike && shapeOf(title);
    if (byShape)
        if (const auto found = m_byShape.constFind(m_shape); found != m_byShape.cend()) return *found;
    ++m_shaped;
    const int w = metrics.horizontalAdvance(title);
    if (byShape && m_byShape.size() < shapesKept) m_byShape.insert(m_shape, w);
    return w;
}

bool TabTitleWidths::shapeOf(const QString& title) {
    // Into the one buffer: a row of a hundred thousand titles makes no string per title.
    bool digits = false;
    m_shape.resize(title.size());
    QChar* out = m_shape.data();
    for (const QChar c : title) {
        // Only the digits measured above: another script's digits have their own advances.
        const bool digit = c >= u'0' && c <= u'9';
        digits |= digit;
        *out++ = digit ? QLatin1Char('0') : c;
    }
    return digits;
}

void TabTitleWidths::clear() {
    m_metrics.reset();
    m_byShape.clear();
}

} // namespace orvek
