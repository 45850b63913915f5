#include "SQLKit/Results/ValueSummary.h"

#include "SQLKit/Text/NumberText.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <unordered_set>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

bool isSpace(QChar c) {
    return c.isSpace();
}

QString groupThousands(const QString& digits) {
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += u',';
        out += digits[i];
    }
    return out;
}

} // namespace

std::optional<Decimal> ValueSummary::number(const CellValue& cell) {
    switch (cell.kind()) {
    case CellValue::Kind::int_:
        return Decimal::fromInt(*cell.asInt());
    case CellValue::Kind::double_:
        return std::isfinite(*cell.asDouble()) ? Decimal::fromDouble(*cell.asDouble()) : std::nullopt;
    case CellValue::Kind::text: {
        QStringView t = *cell.asText();
        while (!t.isEmpty() && isSpace(t.front()))
            t = t.mid(1);
        while (!t.isEmpty() && isSpace(t.back()))
            t.chop(1);
        if (t.isEmpty()) return std::nullopt;
        int points = 0;
        for (qsizetype i = 0; i < t.size(); ++i) {
            const QChar c = t[i];
            if (c == u'.')
                ++points;
            else if (c == u'-' || c == u'+')
                continue;
            else if (c.isHighSurrogate() && i + 1 < t.size() &&
                     QChar::isNumber(QChar::surrogateToUcs4(c, t[i + 1])))
                ++i;
            else if (!c.isNumber())
                return std::nullopt;
        }
        if (points > 1) return std::nullopt;
        // Only plain ASCII decimal notation parses: no exponent, no grouping, no other digits.
        for (QChar c : t)
            if (c == u'e' || c == u'E') return std::nullopt;
        return Decimal::parse(t).and_then([&](Decimal d) -> std::optional<Decimal> {
            // The whole text must have been read; parse stops at the first other character.
            for (QChar c : t.mid(t.startsWith(u'-') || t.startsWith(u'+') ? 1 : 0))
                if (!(c.isDigit() && c.unicode() < 128) && c != u'.') return std::nullopt;
            return d;
        });
    }
    case CellValue::Kind::bytes:
    case CellValue::Kind::null:
        return std::nullopt;
    }
    return std::nullopt;
}

QString ValueSummary::display(const CellValue& cell) {
    switch (cell.kind()) {
    case CellValue::Kind::int_:
        return NumberText::integer(*cell.asInt());
    case CellValue::Kind::double_: {
        QString s = NumberText::shortest(*cell.asDouble());
        const bool finite = std::isfinite(*cell.asDouble());
        if (finite && !s.contains(u'.') && !s.contains(u'e')) s += u".0"_s;
        return s;
    }
    case CellValue::Kind::text:
        return *cell.asText();
    case CellValue::Kind::bytes: {
        QString out = u"0x"_s;
        out += QString::fromLatin1(cell.asBytes()->toHex().toUpper());
        return out;
    }
    case CellValue::Kind::null:
        return u"NULL"_s;
    }
    return {};
}

QString ValueSummary::format(const Decimal& value, int maxFraction) {
    QString text = value.rounded(maxFraction).toPlainString();
    const bool negative = text.startsWith(u'-');
    if (negative) text.remove(0, 1);
    const qsizetype point = text.indexOf(u'.');
    QString out = groupThousands(point < 0 ? text : text.left(point));
    if (point >= 0) out += text.mid(point);
    return negative ? u'-' + out : out;
}

ValueSummary ValueSummary::of(const std::vector<CellValue>& cells) {
    ValueSummary s;
    s.count = int(cells.size());
    std::unordered_set<CellValue, CellValueHash> seen;
    std::vector<Decimal> numbers;
    std::vector<QString> texts;
    bool numeric = true;
    for (const CellValue& cell : cells) {
        if (cell.isNull()) {
            ++s.nulls;
            continue;
        }
        seen.insert(cell);
        if (numeric) {
            if (auto d = number(cell))
                numbers.push_back(*d);
            else
                numeric = false;
        }
        texts.push_back(display(cell));
    }
    s.distinct = int(seen.size());
    if (numeric && !numbers.empty()) {
        Decimal total;
        for (const Decimal& d : numbers)
            total = total + d;
        s.sum = total;
        s.average = total.dividedBy(std::int64_t(numbers.size()));
        const auto [lo, hi] = std::minmax_element(numbers.begin(), numbers.end());
        s.min = format(*lo, 10);
        s.max = format(*hi, 10);
    } else if (!texts.empty()) {
        const auto [lo, hi] = std::minmax_element(texts.begin(), texts.end());
        s.min = *lo;
        s.max = *hi;
    }
    return s;
}

QString ValueSummary::text() const {
    QStringList parts;
    parts << NumberText::integer(count) + u" value"_s + (count == 1 ? QString() : u"s"_s);
    if (nulls > 0) parts << NumberText::integer(nulls) + u" NULL"_s;
    parts << NumberText::integer(distinct) + u" distinct"_s;
    if (sum) parts << u"Sum "_s + format(*sum, 10);
    if (average) parts << u"Avg "_s + format(*average, 4);
    if (min) parts << u"Min "_s + *min;
    if (max) parts << u"Max "_s + *max;
    return parts.join(u" \u00B7 "_s);
}

std::optional<DataBarScale> DataBarScale::of(const std::vector<CellValue>& cells) {
    std::optional<double> lo, hi;
    for (const CellValue& cell : cells)
        if (const auto d = ValueSummary::number(cell)) {
            const double v = d->toDouble();
            lo = lo ? std::min(*lo, v) : v;
            hi = hi ? std::max(*hi, v) : v;
        }
    if (!lo) return std::nullopt;
    DataBarScale scale{std::min(*lo, 0.0), std::max(*hi, 0.0)};
    if (!(scale.low < scale.high)) return std::nullopt;
    return scale;
}

std::optional<DataBarScale::Bar> DataBarScale::bar(const CellValue& cell) const {
    const auto d = ValueSummary::number(cell);
    if (!d) return std::nullopt;
    double p = (d->toDouble() - low) / (high - low);
    if (!(p > 0))
        p = 0;
    else if (p > 1)
        p = 1;
    const double z = zero();
    return Bar{std::min(z, p), std::max(z, p)};
}

} // namespace orvek
