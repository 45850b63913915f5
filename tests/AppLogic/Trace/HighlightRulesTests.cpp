/*
 * Checks how highlight rules are stored and how they colour a trace row. Rules go as JSON bytes
 * through a UserDefaults file in a temporary folder; loading gives back either exactly what was
 * stored or the built-in pair, and saving tells a shared notifier. Colouring takes an event and a
 * list of rules and yields the colour of the first rule that applies, or none.
 */
#include "AppLogic/Trace/HighlightRules.h"

#include "Persistence/UserDefaults.h"
#include "ProfilerCore/TraceEvent.h"
#include "TextKit/TimeSource.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

struct Highlighting : ::testing::Test {
    QTemporaryDir dir;
    // Needs dir's path, so it must stay declared after it; members are initialised in this order
    // and destroyed in reverse.
    UserDefaults defaults{dir.path() + u"/defaults.json"_s, TimeSource::live()};
};

TEST_F(Highlighting, StoredRulesLoadAsTheyAreOrAsTheBuiltInOnes) {
    const auto& builtIn = HighlightRules::defaults();
    ASSERT_EQ(builtIn.size(), 2u);
    EXPECT_EQ(builtIn[0].id, QUuid(u"6A1C0001-0000-4000-8000-000000000001"_s));
    EXPECT_EQ(builtIn[0].condition.id, QUuid(u"6A1C0001-0000-4000-8000-000000000011"_s));
    EXPECT_EQ(builtIn[0].color, HighlightColor::red);
    EXPECT_EQ(builtIn[1].id, QUuid(u"6A1C0001-0000-4000-8000-000000000002"_s));
    EXPECT_EQ(builtIn[1].condition.value, u"10000"_s);
    EXPECT_EQ(builtIn[1].color, HighlightColor::orange);

    // COLOR is a placeholder that each case fills in on its own copy, because QByteArray::replace
    // changes the array in place.
    const QByteArray rule =
        R"({"id":"6A1C0001-0000-4000-8000-0000000000AA","condition":{"id":"6A1C0001-0000-4000-8000-0000000000AB",)"
        R"("isEnabled":true,"column":"reads","op":"greater","value":"5"},"color":"COLOR"})";
    struct Case {
        const char* name;
        std::optional<QByteArray> stored; // none: no value
        std::size_t count;                // of the loaded rules
        bool builtIn;
    };
    // An empty list is a valid choice and stays empty. One bad rule, even a colour in the wrong
    // case, discards the whole list for the built-in rules instead of being skipped.
    const Case cases[] = {
        {"missing", std::nullopt, 2, true},
        {"empty list", QByteArray("[]"), 0, false},
        {"one rule", "[" + QByteArray(rule).replace("COLOR", "purple") + "]", 1, false},
        {"unknown colour", "[" + QByteArray(rule).replace("COLOR", "Purple") + "]", 2, true},
        {"a key missing", QByteArray(R"([{"id":"6A1C0001-0000-4000-8000-0000000000AA","color":"red"}])"), 2,
         true},
        {"not JSON", QByteArray("[{"), 2, true},
    };
    for (const Case& c : cases) {
        // For the missing case a text is stored under the key, so a value of the wrong type is
        // treated like no bytes at all.
        if (c.stored)
            defaults.setBytes(HighlightRules::key(), *c.stored);
        else
            defaults.setText(HighlightRules::key(), u"not bytes"_s);
        const auto loaded = HighlightRules::load(defaults);
        EXPECT_EQ(loaded.size(), c.count) << c.name;
        EXPECT_EQ(loaded == builtIn, c.builtIn) << c.name;
        if (c.count == 1) {
            EXPECT_EQ(loaded[0].color, HighlightColor::purple);
            EXPECT_EQ(loaded[0].condition.column, Column::reads);
        }
    }

    // The notifier is shared by the process, so the spy is attached only now and counts just the
    // two saves below.
    QSignalSpy changed(&HighlightRulesNotifier::shared(), &HighlightRulesNotifier::changed);
    HighlightRules::save(builtIn, defaults);
    HighlightRules::save(builtIn, defaults); // unchanged, and still told
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(HighlightRules::load(defaults), builtIn);
    const QByteArray stored = defaults.bytes(HighlightRules::key()).value_or(QByteArray());
    EXPECT_TRUE(stored.startsWith(R"([{")")) << stored.constData(); // compact
    // The id must appear in upper case and without braces, unlike QUuid's own default text, as the
    // quotes directly around it show.
    EXPECT_TRUE(stored.contains(R"("6A1C0001-0000-4000-8000-000000000001")")) << stored.constData();
}

TEST_F(Highlighting, TheFirstSwitchedOnValidMatchingRuleColoursTheRow) {
    // Takes milliseconds and stores microseconds: 2000 becomes 2,000,000.
    const auto event = [](EventKind kind, qint64 durationMs, qint64 reads) {
        TraceEvent e;
        e.kind = kind;
        e.durationMicros = durationMs * 1000;
        e.reads = reads;
        e.text = u"SELECT * FROM dbo.Orders"_s;
        return e;
    };
    std::vector<HighlightRule> firstOff = HighlightRules::defaults();
    firstOff[0].condition.isEnabled = false;
    std::vector<HighlightRule> unfinished{HighlightRules::newRule()}; // Duration ≥ (no value)
    // Same rule with a value that can't be read as a number. Like the empty value, it must match
    // nothing instead of counting as zero, which every duration would reach.
    std::vector<HighlightRule> notANumber = unfinished;
    notANumber[0].condition.value = u"abc"_s;
    std::vector<HighlightRule> onText{HighlightRules::newRule()};
    // The lower-case value against dbo.Orders in the event shows that contains ignores case.
    onText[0].condition = {QUuid::createUuid(), true, Column::text, RowConditionOp::contains, u"orders"_s};
    onText[0].color = HighlightColor::blue;

    struct Case {
        const char* name;
        TraceEvent event;
        std::vector<HighlightRule> rules;
        std::optional<HighlightColor> color;
    };
    // 2000 ms with 20000 reads satisfies both built-in rules, so the order decides and red wins;
    // with the first rule off, orange follows. Exactly 10000 reads still matches and 9999 doesn't.
    // Errors, attentions and deadlock reports stay uncoloured although their numbers would match.
    const Case cases[] = {
        {"both match: the first wins", event(EventKind::rpc_completed, 2000, 20000),
         HighlightRules::defaults(), HighlightColor::red},
        {"reads only", event(EventKind::sql_batch_completed, 10, 10000), HighlightRules::defaults(),
         HighlightColor::orange},
        {"neither", event(EventKind::sql_batch_completed, 999, 9999), HighlightRules::defaults(),
         std::nullopt},
        {"first switched off", event(EventKind::rpc_completed, 2000, 20000), firstOff,
         HighlightColor::orange},
        {"error", event(EventKind::error_reported, 2000, 20000), HighlightRules::defaults(), std::nullopt},
        {"attention", event(EventKind::attention, 2000, 20000), HighlightRules::defaults(), std::nullopt},
        {"deadlock", event(EventKind::xml_deadlock_report, 2000, 20000), HighlightRules::defaults(),
         std::nullopt},
        {"no value yet", event(EventKind::rpc_completed, 2000, 20000), unfinished, std::nullopt},
        {"not a number", event(EventKind::rpc_completed, 2000, 20000), notANumber, std::nullopt},
        {"text, any case", event(EventKind::rpc_completed, 1, 1), onText, HighlightColor::blue},
        {"no rules", event(EventKind::rpc_completed, 2000, 20000), {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HighlightRules::color(c.event, c.rules), c.color) << c.name;
}

} // namespace
