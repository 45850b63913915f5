#include "AppLogic/Trace/HighlightRules.h"

#include "Persistence/JsonWriter.h"
#include "Persistence/UserDefaults.h"
#include "ProfilerCore/RowConditions.h"
#include "ProfilerCore/TraceEvent.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace HighlightColors {

namespace {
constexpr std::array<const char16_t*, 7> raws{u"red",  u"orange", u"yellow", u"green",
                                              u"blue", u"purple", u"gray"};
}

QString rawValue(HighlightColor color) {
    return QString::fromUtf16(raws[size_t(color)]);
}
std::optional<HighlightColor> fromRawValue(QStringView raw) {
    for (size_t i = 0; i < raws.size(); ++i)
        if (raw == QStringView(raws[i])) return HighlightColor(i);
    return std::nullopt;
}
QString displayName(HighlightColor color) {
    QString name = rawValue(color);
    name[0] = name[0].toUpper();
    return name;
}

} // namespace HighlightColors

HighlightRulesNotifier& HighlightRulesNotifier::shared() {
    static HighlightRulesNotifier notifier; // the process's one notification, by design
    return notifier;
}

namespace HighlightRules {

const std::vector<HighlightRule>& defaults() {
    static const std::vector<HighlightRule> rules{
        {QUuid(u"6A1C0001-0000-4000-8000-000000000001"_s),
         {QUuid(u"6A1C0001-0000-4000-8000-000000000011"_s), true, Column::duration,
          RowConditionOp::greaterOrEqual, u"1000"_s},
         HighlightColor::red},
        {QUuid(u"6A1C0001-0000-4000-8000-000000000002"_s),
         {QUuid(u"6A1C0001-0000-4000-8000-000000000012"_s), true, Column::reads,
          RowConditionOp::greaterOrEqual, u"10000"_s},
         HighlightColor::orange},
    };
    return rules;
}

std::vector<HighlightRule> load(const UserDefaults& store) {
    const auto bytes = store.bytes(key());
    if (!bytes) return defaults();
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isArray()) return defaults();
    std::vector<HighlightRule> rules;
    for (const QJsonValue& element : document.array()) {
        const QJsonObject object = element.toObject();
        const QUuid id = QUuid::fromString(object.value(u"id"_s).toString());
        const auto condition = RowCondition::fromJson(object.value(u"condition"_s));
        const auto color = HighlightColors::fromRawValue(object.value(u"color"_s).toString());
        if (id.isNull() || !condition || !color) return defaults();
        rules.push_back({id, *condition, *color});
    }
    return rules;
}

void save(const std::vector<HighlightRule>& rules, UserDefaults& store) {
    QJsonArray array;
    for (const HighlightRule& rule : rules)
        array.append(QJsonObject{{u"id"_s, rule.id.toString(QUuid::WithoutBraces).toUpper()},
                                 {u"condition"_s, rule.condition.toJson()},
                                 {u"color"_s, HighlightColors::rawValue(rule.color)}});
    store.setBytes(key(), JsonWriter::compact(array));
    store.sync();
    Q_EMIT HighlightRulesNotifier::shared().changed();
}

std::optional<HighlightColor> color(const TraceEvent& event, const std::vector<HighlightRule>& rules) {
    switch (event.kind) {
    case EventKind::error_reported:
    case EventKind::attention:
    case EventKind::xml_deadlock_report:
        return std::nullopt;
    default:
        break;
    }
    // As a row filter a switched-off or unfinished condition lets everything through; as a rule
    // it colours nothing.
    for (const HighlightRule& rule : rules)
        if (rule.condition.isEnabled && rule.condition.isValid() &&
            RowConditions::matches(rule.condition, event))
            return rule.color;
    return std::nullopt;
}

HighlightRule newRule() {
    HighlightRule rule;
    rule.id = QUuid::createUuid();
    rule.condition.id = QUuid::createUuid();
    rule.condition.isEnabled = true;
    rule.condition.column = Column::duration;
    rule.condition.op = RowConditionOp::greaterOrEqual;
    rule.color = HighlightColor::yellow;
    return rule;
}

void move(std::vector<HighlightRule>& rules, const QList<int>& sources, int destination) {
    std::vector<HighlightRule> moved;
    std::vector<HighlightRule> rest;
    int insertAt = 0;
    for (int i = 0; i < int(rules.size()); ++i) {
        if (sources.contains(i)) {
            moved.push_back(rules[size_t(i)]);
        } else {
            if (i < destination) ++insertAt;
            rest.push_back(rules[size_t(i)]);
        }
    }
    rest.insert(rest.begin() + insertAt, moved.begin(), moved.end());
    rules = std::move(rest);
}

} // namespace HighlightRules
} // namespace orvek
