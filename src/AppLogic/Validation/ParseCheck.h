#pragma once
// The outcome and the contract of a server-side parse check.

#include <QString>
#include <QtGlobal>

#include <qcoro/qcorotask.h>

#include <stop_token>
#include <variant>
#include <vector>

namespace orvek {

// One error the server reported for a checked text.
struct ParseError {
    qint64 number = 0;
    qint64 severity = 0; // 11 or more
    qint64 line = 0;     // of the checked text, from 0
    QString message;
    bool operator==(const ParseError&) const = default;
};

struct ParseCheckResult {
    // Checked: every batch that could be sent was parsed; no errors means the server found none.
    // Unavailable: no check could be made, for `reason` ("Cancelled." or the failure's user text).
    enum class Kind { checked, unavailable };
    Kind kind = Kind::checked;
    std::vector<ParseError> errors;
    QString reason;

    static ParseCheckResult checked(std::vector<ParseError> errors) {
        return {Kind::checked, std::move(errors), {}};
    }
    static ParseCheckResult unavailable(QString reason) { return {Kind::unavailable, {}, std::move(reason)}; }
    static QString cancelledText() { return QStringLiteral("Cancelled."); }
    bool operator==(const ParseCheckResult&) const = default;
};

// Whatever performs a check; never fails. A stop request ends a check that has not started yet at
// once with "Cancelled.", and a running one at once, the statement under way included.
class ParseChecking {
public:
    virtual ~ParseChecking() = default;
    virtual QCoro::Task<ParseCheckResult> check(QString text, std::stop_token token) = 0;
};

} // namespace orvek
