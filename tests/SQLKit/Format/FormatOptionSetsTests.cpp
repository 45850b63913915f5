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
        {0, 0, 60539, "49bcab9f62929ffe0897b7a7f6c3ee3359770fa5"},
        {0, 1, 56779, "8a7c82e7e9b1b70bb173a3da66a4c8442d63d8a2"},
        {0, 2, 58675, "bd35dcea30e6f81ead6137c48d9c2eb97fef0f13"},
        {0, 3, 53169, "81abe74d57db8ed279489e7ea07156c42030867f"},
        {0, 4, 92099, "4f9dd9083c47c95cd6203b547a499c444f1de894"},
        {0, 5, 54711, "be516dfca8e4d571ef756e36af603f9a9ebf9104"},
        {0, 6, 60293, "99a98b1ba0ad2c8d322f79ea310ab9956061fa4d"},
        {1, 0, 17780, "cc346fec0ba0193ce7abbc8d7251a8422e56fd03"},
        {1, 1, 16516, "74e1b53efb36bb97e4d016a0e905fba91c9b5819"},
        {1, 2, 17154, "b7404488445ebf97dba7a2bca2898a79459a501b"},
        {1, 3, 15309, "a845e3c07dfb3296bb8516fa85dd0dde8684447e"},
        {1, 4, 28480, "abc25c7ec3d49ac2fc259f6ec9fa1f5209e7ef30"},
        {1, 5, 15822, "7904617d6c627bf0aa4e6600401a8289c71e59f2"},
        {1, 6, 17707, "c3d6aefd2447a66ac0c55ba8bab39ae63861c4b7"},
        {2, 0, 4060, "d50cf67e60db1433671e3c47889ebd04a67a9183"},
        {2, 1, 3258, "39d9c496732c19282eabf55240f406a2ff56616b"},
        {2, 2, 3553, "ed201722a8285624cf02a2b2b9d055cb41bf6410"},
        {2, 3, 2370, "12606bed1a5cfb3849641c96973d2cba2d071ac2"},
        {2, 4, 10904, "b8d481ef0d56a779657ce1c431741b9ec1d2e9b6"},
        {2, 5, 2815, "5042e507f95f1a274b85d6f7d98ca77e3415201e"},
        {2, 6, 3554, "2f24bafcf74ffbcd8e1d3249b79787ab414fbccf"},
        {3, 0, 14345, "67db242069527f5b2decd0e8a9e881650c9854b4"},
        {3, 1, 12869, "bdcca9498c8a96caa58eb35d4ebaca2f8e0bc340"},
        {3, 2, 13673, "612b9d87205a6d54d4d2056779882774c2798f77"},
        {3, 3, 12281, "24dee1573ee50ee3727d9a6eb0326d7aecf9189d"},
        {3, 4, 26777, "9d2d5302a2022e18dabb00070165f0de054046fd"},
        {3, 5, 12323, "662b9fb71606f91345eac61c1b48c475f12e6185"},
        {3, 6, 14345, "a05648cd4d557d0de951dfc90781bd364425aa6e"},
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
