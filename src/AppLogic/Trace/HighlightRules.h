#pragma once
// The ordered rules that tint trace rows: each a row condition and a colour, kept in user defaults
// under "highlightRules". Every save tells the process (HighlightRulesNotifier), so open event tables
// reload them. Main thread only.

#include "Persistence/Trace/RowCondition.h"

#include <QObject>
#include <QUuid>

#include <array>
#include <vector>

namespace orvek {

class UserDefaults;
struct TraceEvent;

enum class HighlightColor { red, orange, yellow, green, blue, purple, gray };

namespace HighlightColors {
inline constexpr std::array allCases{HighlightColor::red,   HighlightColor::orange, HighlightColor::yellow,
                                     HighlightColor::green, HighlightColor::blue,   HighlightColor::purple,
                                     HighlightColor::gray};
QString rawValue(HighlightColor color);
std::optional<HighlightColor> fromRawValue(QStringView raw);
// "Red", "Orange", …
QString displayName(HighlightColor color);
} // namespace HighlightColors

struct HighlightRule {
    QUuid id;
    RowCondition condition;
    HighlightColor color = HighlightColor::yellow;

    bool operator==(const HighlightRule&) const = default;
};

// Posted after every save; "OrvekHighlightRulesChanged".
class HighlightRulesNotifier : public QObject {
    Q_OBJECT
public:
    static HighlightRulesNotifier& shared();
Q_SIGNALS:
    void changed();
};

namespace HighlightRules {

inline QString key() {
    return QStringLiteral("highlightRules");
}
// Duration (ms) ≥ 1000 in red, then Reads ≥ 10000 in orange, with fixed identifiers.
const std::vector<HighlightRule>& defaults();
// The stored list (empty included); the defaults when missing or unreadable.
std::vector<HighlightRule> load(const UserDefaults& store);
// Stores the whole list, then notifies.
void save(const std::vector<HighlightRule>& rules, UserDefaults& store);
// The tint of the event's row: the colour of the first rule whose condition is switched on, valid
// and matches. None for errors, attentions and deadlocks: the table tints those itself.
std::optional<HighlightColor> color(const TraceEvent& event, const std::vector<HighlightRule>& rules);
// A rule as Add Rule makes it: Duration (ms) ≥ (no value yet), yellow, switched on.
HighlightRule newRule();
// Moves the rules at `sources` (offsets before the move) as one block before the rule at
// `destination`, or to the end when it equals the count.
void move(std::vector<HighlightRule>& rules, const QList<int>& sources, int destination);

} // namespace HighlightRules
} // namespace orvek
