#include "StudioUI/ActivityMonitor/MonitorFigures.h"
#include "StudioUI/ActivityMonitor/MonitorRowOrder.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

struct MonitorFigureCase {
    std::optional<double> value;
    int decimals;
    const char16_t* text;
};

} // namespace

TEST(MonitorFigures, MeasurementsTakePrintfFormsAndAnEnDashWhenAbsent) {
    // Whatever the user's locale: a full stop and no grouping.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const MonitorFigureCase cases[] = {
        {0.004, 2, u"0.00"},          // a tiny rate is a measured zero, not an unknown one
        {std::nullopt, 2, u"\u2013"}, // unknown: an en dash, never 0.00
        {std::nullopt, 1, u"\u2013"},
        {0.4, 0, u"0"},
        {150.5, 0, u"150"}, // printf's rounding of the exact binary value: ties to even
        {2.5, 0, u"2"},
        {0.25, 1, u"0.2"},
        {0.35, 1, u"0.3"}, // 0.35 is a little below 0.35 in binary
        {1234567.891, 2, u"1234567.89"},
        {5.0, 1, u"5.0"},
        {std::numeric_limits<double>::infinity(), 0, u"\u2013"},
        {std::nan(""), 2, u"\u2013"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MonitorFigures::fixed(c.value, c.decimals), QString::fromUtf16(c.text))
            << (c.value ? *c.value : -1) << " " << c.decimals;
    QLocale::setDefault(before);

    EXPECT_EQ(MonitorFigures::count(0), u"0"_s);
    EXPECT_EQ(MonitorFigures::count(1234567), u"1234567"_s);
    EXPECT_EQ(MonitorFigures::count(-42), u"-42"_s);
    EXPECT_EQ(MonitorFigures::count(std::numeric_limits<std::int64_t>::max()), u"9223372036854775807"_s);
}

TEST(MonitorFigures, AStatementOfSeveralLinesFitsOneRow) {
    const std::pair<QString, QString> cases[] = {
        {u"SELECT 1\nFROM t"_s, u"SELECT 1 FROM t"_s},
        {u"SELECT 1\r\nFROM t\r\n"_s, u"SELECT 1 FROM t "_s},
        {u"a\n\nb"_s, u"a  b"_s}, // every break is one blank: an empty line leaves two
        {u"a\rb"_s, u"a b"_s},
        {u"no breaks\there"_s, u"no breaks\there"_s},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(MonitorFigures::oneLine(text), shown) << text.toStdString();
}

TEST(MonitorRowOrder, AHeaderClickMovesItsKeyFirstOrFlipsIt) {
    const MonitorSortOrder start{{u"waitMs"_s, false}};
    struct Step {
        const char16_t* field;
        MonitorSortOrder after;
    };
    const Step steps[] = {
        {u"waitMs", {{u"waitMs"_s, true}}},                           // first: flipped
        {u"category", {{u"category"_s, true}, {u"waitMs"_s, true}}},  // new: first, ascending
        {u"category", {{u"category"_s, false}, {u"waitMs"_s, true}}}, // flipped
        {u"waitMs", {{u"waitMs"_s, true}, {u"category"_s, false}}},   // moved, direction kept
        {u"topWaitType", {{u"topWaitType"_s, true}, {u"waitMs"_s, true}, {u"category"_s, false}}},
    };
    MonitorSortOrder order = start;
    for (const Step& s : steps) {
        order = MonitorRowOrder::clicked(order, QString::fromUtf16(s.field));
        EXPECT_EQ(order, s.after) << QString::fromUtf16(s.field).toStdString();
    }
}

TEST(MonitorRowOrder, NamesSortAsPeopleReadThemAndCodePointsPlainly) {
    const QCollator names = MonitorRowOrder::names();
    EXPECT_LT(names.compare(u"alpha"_s, u"Zeta"_s), 0);
    EXPECT_LT(names.compare(u"db2"_s, u"db10"_s), 0);
    EXPECT_EQ(names.compare(u"SALES"_s, u"sales"_s), 0);
    EXPECT_GT(MonitorRowOrder::compareCodePoints(u"alpha"_s, u"Zeta"_s), 0);
    EXPECT_GT(MonitorRowOrder::compareCodePoints(u"db2"_s, u"db10"_s), 0);
    EXPECT_LT(MonitorRowOrder::compareCodePoints(u"Sales"_s, u"Sales2"_s), 0);
    // U+1F600 is beyond U+FFFF, so after U+FB01 in code points though its first UTF-16 unit is smaller.
    EXPECT_GT(MonitorRowOrder::compareCodePoints(u"\U0001F600"_s, u"\uFB01"_s), 0);
    EXPECT_EQ(MonitorRowOrder::compareCodePoints(u"x"_s, u"x"_s), 0);

    struct Named {
        QString name;
        int n;
    };
    std::vector<Named> rows = {{u"b"_s, 1}, {u"a"_s, 2}, {u"b"_s, 0}, {u"a"_s, 1}};
    MonitorRowOrder::sort(
        rows, {{u"name"_s, true}}, [](const QString& field, const Named& a, const Named& b) {
            return field == u"name" ? MonitorRowOrder::compareCodePoints(a.name, b.name) : 0;
        });
    // Stable: equal names keep the order they came in.
    EXPECT_EQ(rows[0].n, 2);
    EXPECT_EQ(rows[1].n, 1);
    EXPECT_EQ(rows[2].n, 1);
    EXPECT_EQ(rows[3].n, 0);
}
