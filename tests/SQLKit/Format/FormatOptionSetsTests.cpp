// Long realistic scripts formatted under option sets beyond the five presets (keyword case, indent
// width, line width, tabs, custom rule mixes): the output must stay byte for byte what the formatter
// gave before its passes over the tokens were fused and its printer wrote tokens without a call per
// copy. Each case holds the output's length and SHA-1, taken from that earlier formatter and taken
// again when long expressions came to be broken at the line width and comments on lines of their own
// in lists came to keep them, when those breaks came to keep keywords of several words, EXEC and
// "@name = value" whole, and when they came to keep an operator with its right operand and to break a
// join before its ON.
#include "SQLKit/Format/BlockTestScripts.h"
#include "SQLKit/Format/SQLFormatter.h"
#include "SQLKit/Structure/SplitterTestScripts.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

using namespace orvek;

namespace {

// Statements of the shapes the other scripts lack: Unicode and bracketed names, odd keyword casing,
// quoted identifiers, MERGE with OUTPUT, nested CASE, recursive CTEs, OFFSET ... FETCH, labels and
// GOTO, dynamic SQL built over several lines, table variables, comments after commas and between
// clauses, and a GO with a count.
QString oddStatements(int n) {
    const QString i = QString::number(n);
    return u"/* Förderung "_s + i +
           u": Grüße an die Kunden, 顧客 */\n"_s
           u"create or alter proc [dbo].[Kundenübersicht "_s +
           i +
           u"] @Région nvarchar(40) = N'Île-de-France', @Seuil money = 10.5 as\n"_s
           u"begin\n"_s
           u"  set nocount on; Set Xact_Abort On;\n"_s
           u"  declare @t table (Id int primary key, [Nom complet] nvarchar(200), \"Quoted Col\" int, Δ decimal(9, 2));\n"_s
           u"  with Nums (n) as (select 1 union all select n + 1 from Nums where n < 10),\n"_s
           u"  Kunden as (Select k.Id, k.[Nom complet], Ñandú = k.Δ * 2 From dbo.Kunden k -- die Tabelle\n"_s
           u"    Where k.Région = @Région And (k.Δ > @Seuil Or k.Δ Is Null))\n"_s
           u"  insert into @t (Id, [Nom complet], \"Quoted Col\", Δ)\n"_s
           u"  SELECT k.Id, k.[Nom complet], -- nom\n"_s
           u"    CASE WHEN k.Ñandú > 100 THEN CASE WHEN k.Ñandú > 1000 THEN 3 ELSE 2 END\n"_s
           u"         when k.Ñandú is null then 0 else 1 end,\n"_s
           u"    k.Ñandú FROM Kunden k CROSS JOIN Nums WHERE Nums.n = 1 ORDER BY k.Id OFFSET 0 ROWS FETCH NEXT 50 ROWS ONLY;\n"_s
           u"  merge into dbo.Ziel as z using @t as q on z.Id = q.Id\n"_s
           u"  when matched and z.Δ <> q.Δ then update set z.Δ = q.Δ, z.[Nom complet] = q.[Nom complet]\n"_s
           u"  when not matched by target then insert (Id, Δ) values (q.Id, q.Δ)\n"_s
           u"  when not matched by source then delete\n"_s
           u"  output $action, inserted.Id, deleted.Δ into dbo.Protokoll (Aktion, Id, Alt);\n"_s
           u"  declare @sql nvarchar(max) = N'SELECT [Spalte ' + CAST(@Seuil AS nvarchar(20)) + N'] = 1\n"_s
           u"      FROM dbo.[Tabelle "_s +
           i +
           u"] WITH (NOLOCK) WHERE Name = N''Zoë''';\n"_s
           u"  exec sp_executesql @sql;\n"_s
           u"nochmal_"_s +
           i +
           u":\n"_s
           u"  if exists (select 1 from @t where Δ < 0) begin update @t set Δ = 0 where Δ < 0; goto nochmal_"_s +
           i +
           u"; end\n"_s
           u"  else if @Seuil between 1 and 5 print N'niedrig' else begin try select top (5) with ties * from @t order by Δ desc; end try\n"_s
           u"  begin catch select error_message() as Fehler; throw; end catch\n"_s
           u"  select convert(varchar(10), getdate(), 120), datediff(day, '2020-01-01', sysdatetime()), cast(1 as bit) as [Flag]\n"_s
           u"  from sys.objects o left outer join sys.columns c on c.object_id = o.object_id and c.column_id = 1\n"_s
           u"  group by o.name having count(*) > 1;\n"_s
           u"  return 0;\n"_s
           u"end\n"_s
           u"go\n"_s
           u"select 1 as Eins -- nach GO\n"_s
           u"GO 2\n"_s;
}

QString oddScript(int count) {
    QString out;
    for (int n = 0; n < count; ++n)
        out += oddStatements(n);
    return out;
}

struct OptionSet {
    const char* name;
    FormatOptions options;
};

FormatOptions optionsWith(SQLFormatStyle style, KeywordCase keywordCase, int indentWidth, int maxLineWidth) {
    FormatOptions options;
    options.style = style;
    options.keywordCase = keywordCase;
    options.indentWidth = indentWidth;
    options.maxLineWidth = maxLineWidth;
    return options;
}

FormatOptions customOptions(KeywordCase keywordCase, int indentWidth, int maxLineWidth, bool river,
                            bool tabs) {
    FormatOptions options = optionsWith(SQLFormatStyle::standard, keywordCase, indentWidth, maxLineWidth);
    FormatRules rules;
    rules.riverAlignment = river;
    rules.lists = FormatRules::ListLayout::fitToWidth;
    rules.leadingCommas = !river;
    rules.singleItemOnKeywordLine = false;
    rules.conditions =
        river ? FormatRules::ConditionLayout::eachOnOwnLine : FormatRules::ConditionLayout::fitToWidth;
    rules.indentJoins = false;
    rules.onOnNewLine = true;
    rules.clauseBodyOnNewLine = true;
    rules.useTabs = tabs;
    options.setRules(rules);
    return options;
}

const OptionSet optionSets[] = {
    {"standard upper 4/100", optionsWith(SQLFormatStyle::standard, KeywordCase::upper, 4, 100)},
    {"compact lower 2/60", optionsWith(SQLFormatStyle::compact, KeywordCase::lower, 2, 60)},
    {"leading commas preserve 3/120",
     optionsWith(SQLFormatStyle::leadingCommas, KeywordCase::preserve, 3, 120)},
    {"river lower 0/40", optionsWith(SQLFormatStyle::river, KeywordCase::lower, 0, 40)},
    {"indented upper 16/200", optionsWith(SQLFormatStyle::indented, KeywordCase::upper, 16, 200)},
    {"custom fit tabs upper 4/80", customOptions(KeywordCase::upper, 4, 80, false, true)},
    {"custom river lower 2/30", customOptions(KeywordCase::lower, 2, 30, true, false)},
};

struct Known {
    int text;
    int options;
    qsizetype length;
    const char* sha1;
};

std::string sha1(const QString& s) {
    return QCryptographicHash::hash(s.toUtf8(), QCryptographicHash::Sha1).toHex().toStdString();
}

} // namespace

TEST(FormatOptionSets, LongScriptsStayByteForByte) {
    const QString texts[] = {
        splitter_test_scripts::script(2, 6),
        splitter_test_scripts::script(1, 4, true),
        block_test_scripts::script(2),
        oddScript(6),
    };
    const Known cases[] = {
        {0, 0, 59311, "5d99282eb4224e68d6efef0f8a6dc1c1fb5e7534"},
        {0, 1, 56399, "60d1bc2e1699aa0ebcfa80dc91e3321129edb4ab"},
        {0, 2, 57751, "47bd93ddf386aa67cbacb795803931bfcc3ee446"},
        {0, 3, 53157, "cc3614092aacc02f9efd2550276ca1d0ff0bb792"},
        {0, 4, 85175, "9961330ca1fe5c91c07245f080c1aa5665a68136"},
        {0, 5, 54275, "f9099da51726319bd3156f6e1db1c558e90ee2cf"},
        {0, 6, 60125, "1ebef93694214ccde302ceb04222b5c4c33e1e9c"},
        {1, 0, 17368, "037039901d5f590ebff9d373b339461e0c901dab"},
        {1, 1, 16388, "505bb433f97da738950e344fbe925b3a8f830f3a"},
        {1, 2, 16844, "5b824850240da068d213ea8f835f25d3e53184b4"},
        {1, 3, 15305, "d2f23cea231f88c0fb1b284d34cbd649087180b9"},
        {1, 4, 26140, "0870a56ce1c17ce18440da3037b37536b025184f"},
        {1, 5, 15676, "32845553521339994ab2db1532ffd8326c3eeaf3"},
        {1, 6, 17649, "7ddf3fffbcfe3f29569a0b1a459116cc6c15b709"},
        {2, 0, 3988, "047f421c7d136b944f2c3fb40ecf9c1792fa42ae"},
        {2, 1, 3222, "2a4732cc4e3d5ae472188603c4b68da6f05e3913"},
        {2, 2, 3499, "10e87bcec1d6a9b7e6beceeabff63ef3364b926f"},
        {2, 3, 2370, "19bb90265228003085c88275713e011e618444b9"},
        {2, 4, 10616, "0445f88b2dc9783319f0d84f443d2cf6a624b288"},
        {2, 5, 2797, "e172a7d22427e299382937ad8faa9e9c3267155c"},
        {2, 6, 3554, "c50758b554bd08b42afaf5946da9685e5ae45b93"},
        {3, 0, 14273, "5cc678a9a1fe90169403c189889e18c6f5e57830"},
        {3, 1, 12869, "17c6cdb89d8b27c6ec8e464337116b3e9aebc417"},
        {3, 2, 13619, "ce7aa27412f8a3292997d9fe4366917905100587"},
        {3, 3, 12281, "c81a6aebf32f843d68fb7f4efc3f1a36b43204ed"},
        {3, 4, 26489, "abef8e2e1f134688f94a4b6db21cdde38cdeeb69"},
        {3, 5, 12305, "60d9ba45a26d5a37d0700778aea9f729ca41c00a"},
        {3, 6, 14429, "6053c749f79c6e62a7a69ef9b75061a678665428"},
    };
    const bool print = qEnvironmentVariableIntValue("ORVEK_PRINT_KNOWN_OUTPUTS") == 1;
    size_t at = 0;
    for (int t = 0; t < int(std::size(texts)); ++t) {
        for (int o = 0; o < int(std::size(optionSets)); ++o) {
            const auto out = SQLFormatter::format(texts[t], optionSets[o].options);
            ASSERT_TRUE(out.has_value()) << t << " / " << optionSets[o].name;
            if (print) {
                std::printf("        {%d, %d, %lld, \"%s\"},\n", t, o, static_cast<long long>(out->size()),
                            sha1(*out).c_str());
                continue;
            }
            ASSERT_LT(at, std::size(cases));
            const Known& c = cases[at++];
            ASSERT_EQ(c.text, t);
            ASSERT_EQ(c.options, o);
            EXPECT_EQ(out->size(), c.length) << t << " / " << optionSets[o].name;
            EXPECT_EQ(sha1(*out), std::string(c.sha1)) << t << " / " << optionSets[o].name;
        }
    }
    if (!print) {
        EXPECT_EQ(at, std::size(cases));
    }
}
