// The plain-language explanation of one plan operator.
#pragma once
#include <QString>
#include <QStringList>
#include <optional>

namespace orvek {

struct NodeExplanation {
    enum class Severity { neutral = 0, notice = 1, problem = 2 };

    QString title;
    QString what;    // title + ": " + what the operator does
    QString summary; // short phrase for the operator's box
    QStringList tips;
    Severity severity = Severity::neutral;

    static std::optional<Severity> severityFromRaw(int raw) {
        if (raw < 0 || raw > 2) return std::nullopt;
        return Severity(raw);
    }
    bool operator==(const NodeExplanation&) const = default;
};

} // namespace orvek
