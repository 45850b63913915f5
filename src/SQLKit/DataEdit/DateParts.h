#pragma once

#include "SQLKit/DataEdit/DataEditError.h"
#include "SQLKit/DataEdit/EditTypeFamily.h"

#include <QString>
#include <QStringView>
#include <expected>
#include <optional>

namespace orvek {

// The parts of a date, a time or both, read from what a user typed or a cell holds: the server's
// text form (Nov  7 2026  2:30:00:000PM), ISO 8601 with an optional offset, or a bare time.
struct DateParts {
    std::optional<int> year; // none when only a time was given
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    QString fraction; // 0 to 7 digits exactly as typed
    bool hasTime = false;
    std::optional<QString> offset; // +hh:mm or -hh:mm

    // None when the text is no accepted form or names an impossible date or time.
    static std::optional<DateParts> parse(QStringView text);

    // The literal text of the parts for a date or time family.
    std::expected<QString, DataEditValueError> iso(const EditTypeFamily& family, bool requireOffset) const;
    // hh:mm:ss, then "." and at most `fractionDigits` of the fraction when there is one.
    QString timePart(int fractionDigits) const;
    // yyyy-mm-dd; empty without a year.
    QString datePart() const;

    bool operator==(const DateParts&) const = default;
};

// Whether the text of an xml cell is well-formed.
namespace XMLCheck {
// None when acceptable, else what is wrong (the parser's own words).
std::optional<QString> problem(QStringView text);
} // namespace XMLCheck

} // namespace orvek
