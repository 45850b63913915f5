/*
 * Feeds hand-built trace events to NoiseRules::match and checks which noise rule, or none, each
 * one gets. The outcome depends on the event kind, the application name, the object name and the
 * statement text, so the tables set near misses beside hits to pin both the boundaries and the
 * precedence between rules. Later tests repeat the check with characters beyond ASCII and with the
 * deciding words shifted through many positions. The tests share nothing but a small event
 * builder, so they can run in any order.
 */
#include "ProfilerCore/NoiseRules.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// Sets the fields the tables vary and leaves the rest of TraceEvent at its defaults. std::nullopt
// makes a field absent, which is a different input from an empty string, and MatchTable has a row
// for each.
TraceEvent make(EventKind kind, std::optional<QString> text, std::optional<QString> app = std::nullopt,
                std::optional<QString> object = std::nullopt) {
    TraceEvent e;
    e.kind = kind;
    e.text = std::move(text);
    e.applicationName = std::move(app);
    e.objectName = std::move(object);
    return e;
}

} // namespace

// The rows also fix the precedence. Errors, attentions and deadlocks stay untagged even with a
// reset statement or a tool's name. A connection reset outranks the tool name. A tool's query
// window escapes toolBackground but stays open to the statement rules: with " - Query" after the
// name, select 1 gives no rule while SET NOCOUNT ON gives sessionSetup.
TEST(NoiseRule, MatchTable) {
    using K = EventKind;
    using R = NoiseRule;
    const QString ssms = u"Microsoft SQL Server Management Studio"_s;
    struct Case {
        TraceEvent event;
        // std::nullopt means the event is expected to match no rule.
        std::optional<NoiseRule> rule;
        const char* what;
    };
    // Setup is judged piece by piece, split at semicolons and line breaks, and one foreign piece
    // spoils the whole: "set nocount on; select @@spid" passes, "set nocount on; select 1" does
    // not. A lone semicolon leaves no piece and matches nothing. Spacing inside a phrase matters
    // too: execute followed by two spaces is not taken as housekeeping, nor set followed by a tab
    // as setup.
    const Case cases[] = {
        {make(K::error_reported, u"exec sp_reset_connection"_s), std::nullopt, "errors are never noise"},
        {make(K::attention, u"exec sp_reset_connection"_s), std::nullopt, "attention"},
        {make(K::xml_deadlock_report, u"Deadlock: 2 processes"_s, ssms), std::nullopt, "deadlock"},
        {make(K::rpc_completed, std::nullopt, std::nullopt, u"SP_RESET_CONNECTION"_s), R::connectionReset,
         "object"},
        {make(K::rpc_completed, u"exec sp_reset_connection"_s, ssms), R::connectionReset, "reset wins"},
        {make(K::sql_batch_completed, u"select 1"_s, ssms), R::toolBackground, "ssms"},
        {make(K::sql_batch_completed, u"select 1"_s, ssms + u" - Query"_s), std::nullopt, "query window"},
        {make(K::sql_batch_completed, u"SET NOCOUNT ON"_s, ssms + u" - Query"_s), R::sessionSetup,
         "query window set"},
        {make(K::sql_batch_completed, u"select 1"_s, u"SQLAgent - Job invocation engine"_s),
         R::toolBackground, "agent"},
        {make(K::sql_batch_completed, u"select 1"_s, u"azdata-Query"_s), std::nullopt, "azdata query"},
        {make(K::sql_batch_completed, u"select 1"_s, u"SQL Server IntelliSense"_s), R::toolBackground,
         "intellisense"},
        {make(K::login, std::nullopt, u"sqlagent"_s), R::toolBackground, "login from agent"},
        {make(K::sql_batch_completed, u"select 1"_s, u"Orvek Riva Dovero 1a2b3c4d"_s), R::toolBackground,
         "own"},
        {make(K::sql_batch_completed, u"select 1"_s, u"Orvek Riva Dovero 1a2b3c4d - Query"_s), std::nullopt,
         "own tab"},
        {make(K::sql_batch_completed, u"   EXEC sp_unprepare 7"_s), R::housekeeping, "unprepare"},
        {make(K::sql_batch_completed, u"exec sp_cursorunprepare 1"_s), R::housekeeping, "cursor unprepare"},
        {make(K::rpc_completed, std::nullopt, std::nullopt, u"sp_cursorclose"_s), R::housekeeping,
         "object cursorclose"},
        {make(K::sql_batch_completed, u"execute  sp_unprepare 1"_s), std::nullopt, "two spaces"},
        {make(K::sql_batch_completed, u"set nocount on; select @@spid"_s), R::sessionSetup, "set and spid"},
        {make(K::sql_batch_completed, u"SELECT @@ TRANCOUNT"_s), R::sessionSetup, "spaced trancount"},
        {make(K::sql_batch_completed, u"set nocount on; select 1"_s), std::nullopt, "select 1"},
        {make(K::sql_batch_completed, u"SET ANSI_NULLS ON\r\nSELECT * FROM t"_s), std::nullopt,
         "crlf pieces"},
        {make(K::sql_batch_completed, u"SET ANSI_NULLS ON\r\nSET QUOTED_IDENTIFIER ON\r\n"_s),
         R::sessionSetup, "crlf sets"},
        {make(K::sql_batch_completed, u"select serverproperty('ProductVersion')"_s), R::sessionSetup,
         "serverproperty"},
        {make(K::sql_batch_completed, u"IF @@TRANCOUNT > 0 COMMIT TRAN"_s), R::sessionSetup, "commit"},
        {make(K::sql_batch_completed, u"select db_name()"_s), std::nullopt, "db_name"},
        {make(K::sql_batch_completed, u";"_s), std::nullopt, "semicolon"},
        {make(K::sql_batch_completed, u""_s), std::nullopt, "empty"},
        {make(K::sql_batch_completed, std::nullopt), std::nullopt, "absent"},
        {make(K::sql_batch_completed, u"set\tnocount on"_s), std::nullopt, "set needs a space"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so one run shows all failing rows, told
    // apart by their label.
    for (const Case& c : cases)
        EXPECT_EQ(NoiseRules::match(c.event), c.rule) << c.what;
}

TEST(NoiseRule, NamesTitlesAndDefaults) {
    // Raw names are compared with case, so a different capital gives no rule rather than the
    // nearest one.
    EXPECT_EQ(NoiseRules::fromRawValue(u"ConnectionReset"), std::nullopt);
    EXPECT_EQ(NoiseRules::fromRawValue(u"connectionReset"), NoiseRule::connectionReset);
    EXPECT_EQ(NoiseRules::defaultHidden().size(), 4u);
    // Both ends of allCases are pinned by index, so swapping them or inserting a rule before the
    // last shows up here.
    EXPECT_EQ(NoiseRules::allCases[0], NoiseRule::connectionReset);
    EXPECT_EQ(NoiseRules::allCases[3], NoiseRule::housekeeping);
    EXPECT_EQ(NoiseRules::title(NoiseRule::housekeeping), u"Prepare / cursor clean-up"_s);
    EXPECT_TRUE(NoiseRules::help(NoiseRule::toolBackground).endsWith(u"Their query windows are kept."_s));
}

TEST(NoiseRule, NonAsciiTextsAndNamesAreFoldedAsUnicode) {
    // Names and statements beyond ASCII are folded with full case mapping; ASCII ones by arithmetic.
    using K = EventKind;
    using R = NoiseRule;
    struct Case {
        TraceEvent event;
        std::optional<NoiseRule> rule;
        const char* what;
    };
    // An object name must match as a whole, so a trailing é defeats it, while a reset in statement
    // text may have more behind it. A server variable must end where its name ends: @@servername
    // counts, @@servernamex does not. A select that starts with serverproperty still qualifies
    // with further columns after it, but the list of four @@ reads does not.
    const Case cases[] = {
        {make(K::rpc_completed, std::nullopt, std::nullopt, u"Sp_Reset_Connection"_s), R::connectionReset,
         "mixed case object"},
        {make(K::rpc_completed, std::nullopt, std::nullopt, u"sp_reset_connection\u00e9"_s), std::nullopt,
         "longer object"},
        {make(K::rpc_completed, std::nullopt, std::nullopt, u"SP_CURSORUNPREPARE"_s), R::housekeeping,
         "upper object"},
        {make(K::sql_batch_completed, u"select 1"_s, u"MICROSOFT SQL SERVER MANAGEMENT STUDIO"_s),
         R::toolBackground, "upper tool"},
        {make(K::sql_batch_completed, u"select 1"_s, u"SQLAgent - Query"_s), std::nullopt, "tool query"},
        {make(K::sql_batch_completed, u"select 1"_s, u"\u00c9tude IntelliSense"_s), R::toolBackground,
         "non-ASCII tool name"},
        {make(K::sql_batch_completed, u"select 1"_s, u"Orvek Riva Dovero \u00e9 - QUERY"_s), std::nullopt,
         "non-ASCII query window"},
        {make(K::sql_batch_completed, u"EXEC SP_RESET_CONNECTION -- r\u00e9initialise"_s), R::connectionReset,
         "non-ASCII reset"},
        {make(K::sql_batch_completed, u"SELECT N'\u00c9' ; SET NOCOUNT ON"_s), std::nullopt,
         "non-ASCII select"},
        {make(K::sql_batch_completed, u"SET LANGUAGE Fran\u00c7ais"_s), R::sessionSetup, "non-ASCII set"},
        {make(K::sql_batch_completed, u"select   @@servername"_s), R::sessionSetup, "spaced servername"},
        {make(K::sql_batch_completed, u"select @@servernamex"_s), std::nullopt, "a longer read"},
        {make(K::sql_batch_completed, u"select @@spid, @@version, @@servername, @@options"_s), std::nullopt,
         "reads past the longest word"},
        {make(K::sql_batch_completed, u"SELECT SERVERPROPERTY ( 'Edition' ), @@VERSION, 1, 2, 3"_s),
         R::sessionSetup, "a long serverproperty read"},
        {make(K::sql_batch_completed, u"select serverpropertyx('a')"_s), std::nullopt, "another function"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoiseRules::match(c.event), c.rule) << c.what;
}

TEST(NoiseRule, RulesHoldWhereverTheWordsFall) {
    // The folded text is read eight units at a time: a word, a capital or a character beyond ASCII
    // is placed at every offset across those strides, and each text tagged as its rule says.
    using K = EventKind;
    using R = NoiseRule;
    // Forty offsets make five full rounds of eight. The comment marks and the space add five
    // units, so the statement after pad starts at index 5 in the first pass and 44 in the last.
    for (int offset = 0; offset < 40; ++offset) {
        SCOPED_TRACE(offset);
        const QString pad = u"/*"_s + QString(offset, u'x') + u"*/ "_s;
        // The é follows the filler, so the first character beyond ASCII moves with the offset
        // while the statement behind it stays ASCII.
        const QString wide = u"/*"_s + QString(offset, u'x') + u"\u00e9*/ "_s;
        EXPECT_EQ(NoiseRules::match(make(K::sql_batch_completed, pad + u"EXEC SP_Reset_Connection"_s)),
                  R::connectionReset);
        EXPECT_EQ(NoiseRules::match(make(K::sql_batch_completed, wide + u"exec sp_RESET_connection"_s)),
                  R::connectionReset);
        // The space before the final n breaks the name, which catches a comparison that stops one
        // character short. The check after it puts a capital in that last place.
        EXPECT_EQ(NoiseRules::match(make(K::sql_batch_completed, pad + u"exec sp_reset_connectio n"_s)),
                  std::nullopt);
        EXPECT_EQ(NoiseRules::match(make(K::sql_batch_completed, pad + u"exec sp_reset_connectioN"_s)),
                  R::connectionReset);
        // A comment first makes the first piece something other than setup.
        EXPECT_EQ(NoiseRules::match(make(K::sql_batch_completed, pad + u"SET NOCOUNT ON"_s)), std::nullopt);
        // offset + 1 keeps at least one space after SET, which the rule needs. The text holds two
        // pieces, and the tab before the second SET must be skipped for that piece to be
        // recognised.
        const QString setSpaced = u"SET"_s + QString(offset + 1, u' ') + u"NOCOUNT ON;\r\n\tSET LANGUAGE "_s;
        EXPECT_EQ(NoiseRules::match(make(K::sql_batch_completed, setSpaced + u"us_english"_s)),
                  R::sessionSetup);
        EXPECT_EQ(NoiseRules::match(make(K::sql_batch_completed, setSpaced + u"Fran\u00c7ais"_s)),
                  R::sessionSetup);
        // The UPDATE piece contains a SET, but a piece counts by how it begins, so the whole text
        // goes untagged.
        EXPECT_EQ(NoiseRules::match(make(K::sql_batch_completed, setSpaced + u"x; UPDATE t SET a = 1"_s)),
                  std::nullopt);
    }
    // The first piece's first character, after spaces, tabs and empty pieces.
    struct Case {
        // isSessionSetup is called directly here and takes text that is already folded, hence the
        // lower case rows.
        const char16_t* folded;
        bool setup;
    };
    // Spaces, tabs, line breaks, semicolons and the no-break space are skipped before the first
    // word. A vertical tab, a bracket or é counts as the first character instead and rules setup
    // out.
    const Case cases[] = {
        {u"set nocount on", true},
        {u" \t set nocount on", true},
        {u";;\n\r set nocount on", true},
        {u"\u00a0set nocount on", true},
        {u"if @@trancount > 0 commit", true},
        {u"select @@spid", true},
        {u"update t set a = 1", false},
        {u"(set nocount on)", false},
        {u"\u00e9 set", false},
        {u"\x0bset nocount on", false},
        {u"", false},
        {u" ;\t", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NoiseRules::isSessionSetup(QStringView(c.folded)), c.setup)
            << QStringView(c.folded).toString().toStdString();
}
