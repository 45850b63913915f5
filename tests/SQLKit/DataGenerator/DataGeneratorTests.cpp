/*
 * Checks that the test data generator is repeatable: the same plans, seed and clock must give the
 * same rows, because many expected values are literals. The tests build ColumnPlan values, pass
 * them to DataGenerator::rows or DataGenerator::script, and compare the cells or the SQL text. A
 * fixed clock keeps the day of the run out of the results. Other checks cover how type names are
 * read and which generator is suggested for a column.
 */
#include "SQLKit/DataGenerator/DataGenerator.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;
using Gen = GeneratorKind;

namespace {

const QDateTime today(QDate(2026, 11, 7), QTime(12, 0), Qt::UTC);

// ColumnPlan takes the null rate before the unique flag, the reverse of this helper's parameters.
// Its last member, the list of parent values, stays empty.
ColumnPlan plan(const QString& type, Gen kind, bool unique = false, bool nullable = false,
                double nullRate = 0) {
    return ColumnPlan{EditColumn{u"c"_s, type, nullable}, kind, nullRate, unique, {}};
}

// Keeps the first cell of each row, so it suits tests with a single plan. The seed defaults to 1,
// which lets separate calls be compared draw for draw.
std::vector<CellValue> column(const std::vector<ColumnPlan>& plans, qint64 count, std::uint64_t seed = 1) {
    std::vector<CellValue> out;
    for (const auto& row : DataGenerator::rows(plans, count, seed, today))
        out.push_back(row.at(0));
    return out;
}

} // namespace

TEST(DataGenerator, SeedOneVectors) {
    SeededGenerator g(1);
    EXPECT_EQ(g.next(), 0x910A2DEC89025CC1ULL);
    EXPECT_EQ(g.next(), 0xBEEB8DA1658EEC67ULL);
    EXPECT_EQ(g.next(), 0xF893A2EEFB32555EULL);
    // Each value is 1 plus the whole part of a million times the draw's share of 2^64. The first
    // draw above is about 0.5665616 of 2^64, which gives 566561 + 1 = 566562. One draw per row is
    // used, in order.
    EXPECT_EQ(column({plan(u"int"_s, Gen::number)}, 3),
              (std::vector<CellValue>{CellValue::ofInt(566562), CellValue::ofInt(745782),
                                      CellValue::ofInt(971003)}));
}

TEST(DataGenerator, RowsArePrefixesAndNullDrawsCount) {
    // The nullable second column matters here: its null draws shift the stream for the columns
    // after it, and the prefix check below must hold all the same.
    const std::vector<ColumnPlan> plans = {
        plan(u"nvarchar(40)"_s, Gen::fullName), plan(u"int"_s, Gen::number, false, true, 0.1),
        plan(u"decimal(5,2)"_s, Gen::decimal), plan(u"date"_s, Gen::datetime)};
    const auto five = DataGenerator::rows(plans, 5, 77, today);
    const auto fifty = DataGenerator::rows(plans, 50, 77, today);
    ASSERT_EQ(five.size(), 5u);
    // The row count must not influence the values, so asking for 50 rows repeats the first 5
    // exactly.
    EXPECT_TRUE(std::equal(five.begin(), five.end(), fifty.begin()));
    for (const auto& row : fifty) {
        ASSERT_EQ(row.size(), 4u);
        // decimal(5,2) leaves 5 - 2 = 3 digits before the point, hence the bound of 1000, and the
        // text always carries both decimals, even when they are zeros.
        const double d = row[2].asText()->toDouble();
        EXPECT_LT(d, 1000.0);
        EXPECT_EQ(row[2].asText()->section(u'.', 1).size(), 2);
        EXPECT_EQ(row[3].asText()->size(), 10); // a date column gets a date
    }
    // A NOT NULL column with a null rate draws nothing for it: the values equal those without it.
    EXPECT_EQ(column({plan(u"int"_s, Gen::number, false, false, 0.5)}, 3),
              column({plan(u"int"_s, Gen::number)}, 3));
    // A nullable one draws once more per row.
    EXPECT_NE(column({plan(u"int"_s, Gen::number, false, true, 0.000001)}, 3),
              column({plan(u"int"_s, Gen::number)}, 3));
    EXPECT_TRUE(DataGenerator::rows(plans, 0, 1, today).empty());
}

TEST(DataGenerator, UniqueValuesLengthsAndFacts) {
    // Unique numbers count up from 1 and stop at the type's upper bound, so row 255 gets 255 and
    // the 45 rows after it repeat 255.
    const auto tiny = column({plan(u"tinyint"_s, Gen::number, true)}, 300);
    EXPECT_EQ(tiny[0], CellValue::ofInt(1));
    EXPECT_EQ(tiny[254], CellValue::ofInt(255));
    EXPECT_EQ(tiny[299], CellValue::ofInt(255));
    // Unique text starts with the row number and a dash, and the whole is cut to the column
    // length: "1-" leaves 3 characters of the name in a varchar(5).
    const auto name = column({plan(u"varchar(5)"_s, Gen::firstName, true)}, 1);
    EXPECT_EQ(name[0].asText()->left(2), u"1-"_s);
    EXPECT_EQ(name[0].asText()->size(), 5);
    for (const auto& v : column({plan(u"nvarchar(10)"_s, Gen::email)}, 20))
        EXPECT_LE(v.asText()->size(), 10);
    // A varchar without a length sets no limit of its own, yet an address still has to stay within
    // 320 characters.
    for (const auto& v : column({plan(u"varchar"_s, Gen::email)}, 20)) {
        EXPECT_TRUE(v.asText()->contains(u'@'));
        EXPECT_LE(v.asText()->size(), 320);
    }
    const QString guid = *column({plan(u"uniqueidentifier"_s, Gen::guid)}, 1)[0].asText();
    ASSERT_EQ(guid.size(), 36);
    // Index 14 holds the version digit of a GUID, 4 for random ones. Index 19 holds the variant
    // digit, which may be 8, 9, A or B, so the A belongs to seed 1 and also shows that the text is
    // upper case.
    EXPECT_EQ(guid.at(14), u'4');
    EXPECT_EQ(guid.at(19), u'A');
    const auto phone = *column({plan(u"varchar(20)"_s, Gen::phone)}, 1)[0].asText();
    EXPECT_TRUE(phone.startsWith(u"+1 "_s)) << phone.toStdString();
    EXPECT_EQ(phone.size(), 15);
    for (const auto& v : column({plan(u"float"_s, Gen::decimal)}, 50))
        EXPECT_LE(v.asText()->toDouble(), 999999.0);

    // A bare char type has length 1, while a bare varchar and (max) report no limit. Case and
    // spaces don't matter, and the first argument counts.
    EXPECT_EQ(DataGenerator::maxLength(u"char"), 1);
    EXPECT_EQ(DataGenerator::maxLength(u"NCHAR"), 1);
    EXPECT_EQ(DataGenerator::maxLength(u"varchar"), std::nullopt);
    EXPECT_EQ(DataGenerator::maxLength(u"nvarchar(max)"), std::nullopt);
    EXPECT_EQ(DataGenerator::maxLength(u"varchar( 12 , 3)"), 12);
    EXPECT_EQ(DataGenerator::intRange(u"smallint"), (std::pair<qint64, qint64>{1, 30000}));
    // The money types have fixed precisions, and a decimal without arguments falls back to 18.
    EXPECT_EQ(DataGenerator::precision(u"money"), 19);
    EXPECT_EQ(DataGenerator::precision(u"smallmoney"), 10);
    EXPECT_EQ(DataGenerator::precision(u"decimal(9,2)"), 9);
    EXPECT_EQ(DataGenerator::precision(u"decimal"), 18);
}

TEST(DataGenerator, SuggestAndChoices) {
    struct Case {
        EditColumn column;
        bool unique;
        Gen kind;
        double nullRate;
    };
    // A column is nullable unless its third value says otherwise, and a nullable one gets a null
    // rate of 0.1. Order matters among the name rules: CompanyName contains Name but must become a
    // company. A type with no generator is left out when NOT NULL and filled with nulls when
    // nullable.
    const Case cases[] = {
        {{u"Id"_s, u"int"_s, false, true}, false, Gen::skip, 0},
        {{u"Id"_s, u"int"_s, false}, true, Gen::sequence, 0},
        {{u"Qty"_s, u"int"_s, true}, false, Gen::number, 0.1},
        {{u"ContactEmail"_s, u"nvarchar(80)"_s}, false, Gen::email, 0.1},
        {{u"Name"_s, u"nvarchar(80)"_s}, false, Gen::fullName, 0.1},
        {{u"CompanyName"_s, u"nvarchar(80)"_s}, false, Gen::company, 0.1},
        {{u"Town"_s, u"varchar(80)"_s}, false, Gen::city, 0.1},
        {{u"Notes"_s, u"varchar(80)"_s}, false, Gen::text, 0.1},
        {{u"Shape"_s, u"geography"_s, false}, false, Gen::skip, 0},
        {{u"Shape"_s, u"geography"_s, true}, false, Gen::null, 0.1},
        {{u"At"_s, u"datetimeoffset"_s}, false, Gen::datetime, 0.1},
        {{u"v"_s, u"rowversion"_s, false}, false, Gen::skip, 0},
    };
    for (const Case& c : cases) {
        const ColumnPlan p = DataGenerator::suggest(c.column, c.unique, std::nullopt);
        EXPECT_EQ(p.kind, c.kind) << c.column.name.toStdString();
        EXPECT_EQ(p.nullRate, c.nullRate) << c.column.name.toStdString();
    }
    // The third argument has three states: nullopt for no foreign key, a filled list to pick from,
    // and an empty list for a parent without rows. With an empty list there is nothing to refer
    // to, so nullability decides between null and skip.
    const std::vector<CellValue> parents = {CellValue::ofInt(4)};
    EXPECT_EQ(DataGenerator::suggest({u"P"_s, u"int"_s, false}, false, parents).kind, Gen::foreignKey);
    EXPECT_EQ(DataGenerator::suggest({u"P"_s, u"int"_s, false}, false, std::vector<CellValue>{}).kind,
              Gen::skip);
    EXPECT_EQ(DataGenerator::suggest({u"P"_s, u"int"_s, true}, false, std::vector<CellValue>{}).kind,
              Gen::null);
    EXPECT_EQ(GeneratorKinds::choices(EditTypeFamily(u"bit")),
              (std::vector<Gen>{Gen::skip, Gen::null, Gen::bit}));
    EXPECT_EQ(GeneratorKinds::choices(EditTypeFamily(u"xml")).size(), 2u);
    EXPECT_EQ(GeneratorKinds::title(Gen::sequence), u"Sequence (1, 2, 3\u2026)"_s);
    for (Gen k : GeneratorKinds::allCases())
        EXPECT_EQ(GeneratorKinds::fromRawValue(GeneratorKinds::rawValue(k)), k);
}

TEST(DataGenerator, Script) {
    const QDateTime date(QDate(2026, 11, 7), QTime(14, 30), Qt::UTC);
    std::vector<ColumnPlan> plans = {
        ColumnPlan{EditColumn{u"Id"_s, u"int"_s, false, true}, Gen::skip, 0, false, {}},
        ColumnPlan{EditColumn{u"N]"_s, u"int"_s, false}, Gen::sequence, 0, true, {}}};
    // 2500 rows at 1000 per statement make three INSERTs of 1000, 1000 and 500 rows. The header
    // keeps the raw name T], while the statements write it as [T]]] with the bracket doubled.
    const auto script =
        DataGenerator::script(u"dbo"_s, u"T]"_s, plans, 2500, 9, u"SRV"_s, u"Sales"_s, 1000, today, date);
    ASSERT_TRUE(script);
    EXPECT_TRUE(script->startsWith(u"-- Test data: 2500 rows for dbo.T] (seed 9)\n"_s))
        << script->left(200).toStdString();
    EXPECT_EQ(script->count(u"INSERT INTO [dbo].[T]]] ([N]]]) VALUES\n    (1),\n    (2),"_s), 1);
    EXPECT_EQ(script->count(u"INSERT INTO"_s), 3);
    EXPECT_TRUE(script->contains(u"    (2500);\nCOMMIT TRANSACTION;\n"_s));
    // A statement size of 0 is raised to 1, so 10 rows take 10 INSERTs.
    EXPECT_EQ(DataGenerator::script(u"dbo"_s, u"T"_s, plans, 10, 9, u"S"_s, u"D"_s, 0, today, date)
                  ->count(u"INSERT"_s),
              10);
    // A size of 5000 is cut to 1000, the most rows SQL Server accepts in one VALUES list of an
    // INSERT. Uncapped, this would be a single statement.
    EXPECT_EQ(DataGenerator::script(u"dbo"_s, u"T"_s, plans, 2500, 9, u"S"_s, u"D"_s, 5000, today, date)
                  ->count(u"INSERT"_s),
              3);
    const auto none = DataGenerator::script(u"dbo"_s, u"T"_s, plans, 0, 9, u"S"_s, u"D"_s, 10, today, date);
    EXPECT_TRUE(none->endsWith(
        u"GO\nSET NOCOUNT ON;\nSET XACT_ABORT ON;\nBEGIN TRANSACTION;\nCOMMIT TRANSACTION;\n"_s));
    // Id is skipped already, so this leaves no column to insert into, and the script ends in a
    // comment with no transaction.
    plans[1].kind = Gen::skip;
    EXPECT_TRUE(DataGenerator::script(u"dbo"_s, u"T"_s, plans, 1, 9, u"S"_s, u"D"_s, 10, today, date)
                    ->endsWith(u"GO\n-- Every column is left out, so there's nothing to insert.\n"_s));
    EXPECT_TRUE(DataGenerator::script(u"dbo"_s, u"T"_s, plans, 1, 9, u"S"_s, u"D"_s, 10, today, date)
                    ->startsWith(u"-- Test data: 1 row for"_s));
    // A value with no literal for its column fails naming the column.
    plans[1] = ColumnPlan{
        EditColumn{u"X"_s, u"int"_s, false}, Gen::foreignKey, 0, false, {CellValue::ofText(u"abc"_s)}};
    const auto bad = DataGenerator::script(u"dbo"_s, u"T"_s, plans, 1, 9, u"S"_s, u"D"_s, 10, today, date);
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().description(), u"column [X]: \u201Cabc\u201D isn't a whole number"_s);
}
