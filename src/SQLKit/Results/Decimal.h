#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace orvek {

// An exact base-10 number of up to 38 significant digits: sums and averages of result columns
// without binary rounding. Results beyond 38 digits are rounded half away from zero.
class Decimal {
public:
    Decimal() = default;
    static Decimal fromInt(std::int64_t value);
    // The double's shortest round-trip digits; none for NaN and the infinities.
    static std::optional<Decimal> fromDouble(double value);
    // Plain or scientific ASCII notation: an optional sign, digits with at most one point, and an
    // optional exponent; at least one digit.
    static std::optional<Decimal> parse(QStringView text);

    Decimal operator+(const Decimal& other) const;
    // Division by a positive count, rounded to 38 significant digits.
    Decimal dividedBy(std::int64_t count) const;
    // Rounded to `fractionDigits` digits after the point, halves away from zero.
    Decimal rounded(int fractionDigits) const;

    bool isZero() const { return m_coefficient == 0; }
    bool isNegative() const { return m_negative && m_coefficient != 0; }
    // Plain decimal text: "-", digits, and "." with the fraction digits when there is a fraction;
    // never an exponent nor trailing fraction zeros.
    QString toPlainString() const;
    double toDouble() const;

    int compare(const Decimal& other) const;
    bool operator==(const Decimal& other) const { return compare(other) == 0; }
    bool operator<(const Decimal& other) const { return compare(other) < 0; }

private:
    using U = unsigned __int128;
    void normalise();
    U m_coefficient = 0;
    int m_exponent = 0;
    bool m_negative = false;
};

} // namespace orvek
