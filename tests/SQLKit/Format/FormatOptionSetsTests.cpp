// Long realistic scripts formatted under option sets beyond the five presets (keyword case, indent
// width, line width, tabs, custom rule mixes): the output must stay byte for byte what the formatter
// gave before its passes over the tokens were fused and its printer wrote tokens without a call per
// copy. Each case holds the output's length and SHA-1, taken from that earlier formatter.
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
        {0, 0, 58919, "4c020c1559f44e108651022ec9623dc1778d0285"},
        {0, 1, 55391, "803104c7f091825e14c7cea0d1e6295f3691e3a9"},
        {0, 2, 57439, "e008323c54100660829f5452932f8fb0dd9caec5"},
        {0, 3, 53073, "34d48582376b7e7ef5cde8c09d6de14859a5dcfc"},
        {0, 4, 84407, "935d7313796ea4c275c6ee541094e2a12fc4840c"},
        {0, 5, 54055, "7e6dd8d4c2ffb4bd15538b2d7a7adf6e3180db54"},
        {0, 6, 55969, "b4d387b28f47ee1e93be7de8f66451d1c3a093cc"},
        {1, 0, 17236, "1875ef9e336c4d002f6b59908d316568553cccaf"},
        {1, 1, 16048, "70d2fbbee5c50cbf27aa6878e560aa19514f634c"},
        {1, 2, 16740, "b873278399e103be4b35169a6d4c776ded34715f"},
        {1, 3, 15277, "b68cf5789d161baa0674fc7c495c3810b073728a"},
        {1, 4, 25884, "78cb163746412b972df6454721f22c18e46d83c3"},
        {1, 5, 15602, "18cca49b2c9e03ab64d85e1606198b923983c35d"},
        {1, 6, 16249, "d1cd89e3d03979acefff0f6215a0fc20db07b1d8"},
        {2, 0, 3884, "b24f7f246236630fc4ec9e62e21f10d2fedfce6e"},
        {2, 1, 3138, "36fe10cfbd9d750e666c285b26856388fb14ba29"},
        {2, 2, 3499, "10e87bcec1d6a9b7e6beceeabff63ef3364b926f"},
        {2, 3, 2370, "20755b652746a9c83021e90b0f4f591684869fe2"},
        {2, 4, 10616, "0445f88b2dc9783319f0d84f443d2cf6a624b288"},
        {2, 5, 2783, "b248de44397654375f32fcbffef630dd344ce646"},
        {2, 6, 3148, "882f5936dc53401339ba1ca41fb1b39975967d9c"},
        {3, 0, 14129, "5c3da1f1c922e45749299be7b589b7483e0865c2"},
        {3, 1, 12653, "daecca973a8194819ea7de5b01f328857085d43d"},
        {3, 2, 13619, "ce7aa27412f8a3292997d9fe4366917905100587"},
        {3, 3, 12281, "4f6a3eea08dbee8eb7fa4aa32c1ab3d6b633888d"},
        {3, 4, 26489, "abef8e2e1f134688f94a4b6db21cdde38cdeeb69"},
        {3, 5, 12257, "3917079551dd562eb7db3ab29b866dc5370b4c19"},
        {3, 6, 13241, "166d0e081272ccc29f495103ca86fd209ce86fde"},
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
