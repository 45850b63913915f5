/*
 * Checks when a script needs confirmation before it runs, what the prompt says and what must be
 * typed to accept it. Two independent settings decide: the level for the connection's colour tag
 * governs destructive statements such as DROP, while the DML guard governs UPDATEs without a
 * WHERE. DestructiveGuard::check combines them into an optional DestructiveConfirmation, where an
 * empty result means no prompt. That object builds its own title, message and question and judges
 * the typed text. Restoring over a database uses restoreOver, which returns a confirmation at
 * every level. The levels themselves are saved as JSON through AppSettings.
 */
#include "../TestDefaults.h"
#include "AppLogic/Settings/AppSettings.h"
#include "AppLogic/Settings/DestructiveGuard.h"

#include <gtest/gtest.h>

using namespace orvek;
using orvek::testing::TempDefaults;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString salesServer = QStringLiteral("Sales");
const QString update = QStringLiteral("UPDATE t SET a = 1");

// Fixes the server name and supplies defaults, so each test names only what it varies. Empty
// levels mean the built-in level of each tag, and passing std::nullopt as the database means the
// connection names none.
std::optional<DestructiveConfirmation> check(const QStringList& pieces, ConnectionColorTag tag,
                                             DMLGuard dml = DMLGuard::everyConnection,
                                             const DestructiveGuardLevels& levels = {},
                                             std::optional<QString> database = QStringLiteral("shop")) {
    return DestructiveGuard::check(pieces, salesServer, database, tag, dml, levels);
}

} // namespace

TEST(DestructiveGuard, DefaultLevelsByColourTag) {
    const QStringList drop{QStringLiteral("DROP TABLE t")};
    struct Case {
        ConnectionColorTag tag;
        bool asks;
        bool typeName;
    };
    // With no stored levels, untagged and development connections run a DROP unasked, test and
    // staging ask, and production also wants a name typed.
    const Case cases[] = {
        {ConnectionColorTag::none, false, false},     {ConnectionColorTag::development, false, false},
        {ConnectionColorTag::test, true, false},      {ConnectionColorTag::staging, true, false},
        {ConnectionColorTag::production, true, true},
    };
    for (const auto& c : cases) {
        const auto confirmation = check(drop, c.tag);
        ASSERT_EQ(confirmation.has_value(), c.asks) << int(c.tag);
        // No confirmation was expected here, and dereferencing the empty optional below would be
        // undefined.
        if (!confirmation) continue;
        EXPECT_EQ(confirmation->statements, QStringList{QStringLiteral("DROP TABLE t")});
        EXPECT_EQ(confirmation->requiredText.has_value(), c.typeName);
    }
}

TEST(DestructiveGuard, UnfilteredWritesFollowTheDMLGuardAlone) {
    // Turning the level off for each tag leaves the DML guard as the only thing that can raise a
    // prompt in the checks that pass these levels.
    DestructiveGuardLevels allOff;
    for (ConnectionColorTag tag : ConnectionColorTags::allCases)
        allOff.set(GuardLevel::off, tag);

    const auto everywhere = check({update}, ConnectionColorTag::test, DMLGuard::everyConnection, allOff);
    ASSERT_TRUE(everywhere);
    // The write is listed apart from the destructive statements. With nothing else in the script,
    // the title speaks of changing every row and the question is a single sentence, without the
    // bullet list.
    EXPECT_TRUE(everywhere->statements.isEmpty());
    EXPECT_EQ(everywhere->unfilteredWrites, QStringList{update});
    // Production is not involved and the level is off, so there is nothing to type.
    EXPECT_FALSE(everywhere->requiredText);
    EXPECT_EQ(everywhere->title(), QStringLiteral("Change every row on Sales / shop (Test)?"));
    EXPECT_EQ(everywhere->question(),
              QStringLiteral("\u201CUPDATE t SET a = 1\u201D changes every row (no WHERE). Run it anyway?"));

    // The same UPDATE passes unasked on staging under productionOnly, but asks on production,
    // where the question also mentions the kind of connection.
    EXPECT_FALSE(check({update}, ConnectionColorTag::staging, DMLGuard::productionOnly, allOff));
    const auto production = check({update}, ConnectionColorTag::production, DMLGuard::productionOnly, allOff);
    ASSERT_TRUE(production);
    EXPECT_EQ(production->question(),
              QStringLiteral("This is a production connection and \u201CUPDATE t SET a = 1\u201D "
                             "changes every row (no WHERE). Run it anyway?"));
    EXPECT_FALSE(check({update}, ConnectionColorTag::production, DMLGuard::off, allOff));
    // A WHERE clause keeps the statement out of the unfiltered writes, so even production with its
    // default level does not ask.
    EXPECT_FALSE(check({QStringLiteral("UPDATE t SET a = 1 WHERE id = 2")}, ConnectionColorTag::production));
}

TEST(DestructiveGuard, TypeNameWithoutDatabaseAsksForTheServer) {
    // With no database to name, the text to type falls back to the server, and the target shows
    // "default database" in its place. An unfiltered write alone is enough to require typing when
    // the tag's level is typeName.
    const auto confirmation =
        check({QStringLiteral("\n"
                              "UPDATE t SET a = 1\nFROM t")},
              ConnectionColorTag::production, DMLGuard::everyConnection, {}, std::nullopt);
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->requiredText, salesServer);
    EXPECT_EQ(confirmation->unfilteredWrites, QStringList{update}); // the first non-empty line
    EXPECT_EQ(confirmation->target(), QStringLiteral("Sales / default database (Production)"));
    EXPECT_EQ(confirmation->message(),
              QStringLiteral("\u2022 \u201CUPDATE t SET a = 1\u201D changes every row (no "
                             "WHERE)\n\nType Sales to run it."));
}

TEST(DestructiveGuard, UnfilteredWriteQuotesTheFirstLineThatIsNotBlank) {
    // Blank means more than empty: lines holding spaces, tabs, a no-break space or a lone carriage
    // return are skipped, and U+2028 is no obstacle either. The third piece also shows that the
    // quoted line loses its surrounding spaces.
    const QString pieces[] = {
        QStringLiteral("\r\nUPDATE t SET a = 1\r\nFROM t"),
        QStringLiteral("   \n\t\nUPDATE t SET a = 1\nFROM t"),
        QStringLiteral(" \r\n\r\n  UPDATE t SET a = 1  \r\n"),
        QStringLiteral("\u00A0\u2028\nUPDATE t SET a = 1"),
    };
    for (const QString& piece : pieces) {
        const auto confirmation = check({piece}, ConnectionColorTag::production);
        ASSERT_TRUE(confirmation) << piece.toStdString();
        EXPECT_EQ(confirmation->unfilteredWrites, QStringList{update}) << piece.toStdString();
        EXPECT_TRUE(confirmation->question().contains(u"\u201CUPDATE t SET a = 1\u201D"))
            << confirmation->question().toStdString();
    }
}

TEST(DestructiveGuard, StatementsInPieceOrderBeforeUnfilteredWrites) {
    // The first piece holds two statements, and the unfiltered UPDATE sits between the DROPs. Both
    // destructive statements of piece one come first, then the DROP VIEW of piece three, and the
    // UPDATE moves to the end.
    const auto confirmation =
        check({QStringLiteral("DROP TABLE a; TRUNCATE TABLE b"), update, QStringLiteral("DROP VIEW v")},
              ConnectionColorTag::staging, DMLGuard::everyConnection, {}, std::nullopt);
    ASSERT_TRUE(confirmation);
    EXPECT_EQ(confirmation->statements,
              (QStringList{QStringLiteral("DROP TABLE a"), QStringLiteral("TRUNCATE TABLE b"),
                           QStringLiteral("DROP VIEW v")}));
    EXPECT_EQ(confirmation->title(),
              QStringLiteral("Run destructive statements on Sales / default database (Staging)?"));
    const QString message =
        QStringLiteral("\u2022 DROP TABLE a\n\u2022 TRUNCATE TABLE b\n\u2022 DROP VIEW v\n"
                       "\u2022 \u201CUPDATE t SET a = 1\u201D changes every row (no WHERE)");
    EXPECT_EQ(confirmation->message(), message);
    // Once destructive statements are present, the question is the title, a line break and the
    // bullet list, unlike the single sentence used for one unfiltered write.
    EXPECT_EQ(confirmation->question(), confirmation->title() + u'\n' + message);
    EXPECT_TRUE(confirmation->accepts(QStringLiteral("anything"))); // nothing to type under Ask
}

TEST(DestructiveGuard, TypedNameIgnoresSpacesBracketsAndCase) {
    const auto confirmation = check({QStringLiteral("DROP TABLE t")}, ConnectionColorTag::production,
                                    DMLGuard::everyConnection, {}, QStringLiteral("[Shop]"));
    ASSERT_TRUE(confirmation);
    // Brackets are ignored on both sides: the database is given as "[Shop]", yet a plain "shop"
    // matches. Outer whitespace, line breaks included, is dropped too.
    for (const char* typed : {"shop", "SHOP", "[Shop]", " \n shop\t", "\n[shop] "})
        EXPECT_TRUE(confirmation->accepts(QString::fromLatin1(typed))) << typed;
    // Whitespace inside the name still counts, so "sh op" fails, and a longer name or empty text
    // is no match.
    for (const char* typed : {"shops", "", "sh op"})
        EXPECT_FALSE(confirmation->accepts(QString::fromLatin1(typed))) << typed;
    // The target shows the name as it was given; brackets are ignored only in the comparison.
    EXPECT_EQ(confirmation->target(), QStringLiteral("Sales / [Shop] (Production)"));
}

TEST(DestructiveGuard, LevelsAreStoredAsJsonAndUnreadableOnesFallBack) {
    TempDefaults defaults;
    EXPECT_EQ(AppSettings::destructiveGuard(*defaults), DestructiveGuardLevels{});

    DestructiveGuardLevels levels;
    levels.set(GuardLevel::off, ConnectionColorTag::staging);
    AppSettings::setDestructiveGuard(levels, *defaults);
    // Only the tag that was set is written. The others stay out of the JSON and take their
    // built-in level when asked, which is why production still reads as typeName below.
    EXPECT_EQ(defaults->bytes(AppSettings::destructiveGuardKey()),
              QByteArray(R"({"levels":{"staging":"off"}})"));
    defaults.relaunch();
    const DestructiveGuardLevels read = AppSettings::destructiveGuard(*defaults);
    EXPECT_EQ(read, levels);
    EXPECT_EQ(read.level(ConnectionColorTag::staging), GuardLevel::off);
    EXPECT_EQ(read.level(ConnectionColorTag::production), GuardLevel::typeName);

    // One unknown level discards the whole value: in the first string "never" also costs staging
    // its valid "off", which goes back to ask. A wrong JSON type, truncated JSON and a missing
    // "levels" key end in the same empty map.
    for (const char* stored :
         {R"({"levels":{"staging":"off","production":"never"}})", R"({"levels":[]})", "{", R"({})"}) {
        defaults->setBytes(AppSettings::destructiveGuardKey(), QByteArray(stored));
        const DestructiveGuardLevels fallback = AppSettings::destructiveGuard(*defaults);
        EXPECT_TRUE(fallback.levels.isEmpty()) << stored;
        EXPECT_EQ(fallback.level(ConnectionColorTag::staging), GuardLevel::ask) << stored;
    }
    defaults->setText(AppSettings::destructiveGuardKey(), QStringLiteral(R"({"levels":{}})"));
    EXPECT_EQ(AppSettings::destructiveGuard(*defaults), DestructiveGuardLevels{});
}

TEST(GuardLevel, RawValuesAndTitles) {
    const char* raw[] = {"off", "ask", "typeName"};
    const char* titles[] = {"Don't ask", "Ask", "Type the database name"};
    // Both arrays run parallel to allCases, so its order matters here: a new or moved level needs
    // the same change in each array.
    for (std::size_t i = 0; i < GuardLevels::allCases.size(); ++i) {
        EXPECT_EQ(GuardLevels::rawValue(GuardLevels::allCases[i]), QString::fromLatin1(raw[i]));
        EXPECT_EQ(GuardLevels::title(GuardLevels::allCases[i]), QString::fromLatin1(titles[i]));
        EXPECT_EQ(GuardLevels::fromRawValue(QString::fromLatin1(raw[i])), GuardLevels::allCases[i]);
    }
    // Parsing is case-sensitive, so "TypeName" is not accepted for "typeName".
    EXPECT_FALSE(GuardLevels::fromRawValue(QStringLiteral("TypeName")));
}

// Restoring over an existing database replaces it: every tag at every level asks, and the levels
// that want the name typed want the database's.
TEST(DestructiveGuard, RestoreOverAnExistingDatabaseAsksAtEveryLevel) {
    for (ConnectionColorTag tag : ConnectionColorTags::allCases)
        for (GuardLevel level : GuardLevels::allCases) {
            // A fresh object per round leaves only the tag under test with an explicit level.
            DestructiveGuardLevels levels;
            levels.set(level, tag);
            const DestructiveConfirmation c =
                DestructiveGuard::restoreOver(salesServer, QStringLiteral("Shop"), tag, levels);
            EXPECT_EQ(c.server, salesServer);
            EXPECT_EQ(c.database, QStringLiteral("Shop"));
            EXPECT_EQ(c.environment, tag);
            EXPECT_EQ(c.statements,
                      QStringList{QStringLiteral(
                          "RESTORE DATABASE Shop WITH REPLACE (the existing database is overwritten)")});
            // The level does not decide whether to ask, only whether a name is required; with off
            // and ask, requiredText stays empty.
            EXPECT_EQ(c.requiredText,
                      level == GuardLevel::typeName ? std::optional(QStringLiteral("Shop")) : std::nullopt)
                << int(tag) << int(level);
            // "[shop]" passes everywhere, as a match under typeName and because nothing need be
            // typed under the other levels. The incomplete "Sho" tells the two apart: it fails
            // only under typeName.
            EXPECT_EQ(c.accepts(QStringLiteral("[shop]")), true);
            EXPECT_EQ(c.accepts(QStringLiteral("Sho")), level != GuardLevel::typeName);
        }
    // By default a production connection types the name, others only confirm.
    EXPECT_EQ(
        DestructiveGuard::restoreOver(salesServer, QStringLiteral("Shop"), ConnectionColorTag::production, {})
            .requiredText,
        QStringLiteral("Shop"));
    EXPECT_FALSE(
        DestructiveGuard::restoreOver(salesServer, QStringLiteral("Shop"), ConnectionColorTag::test, {})
            .requiredText);
}

// A script that restores over a database or drops one asks for that database's name, not the one
// the tab is in (a restore runs from master); other statements ask for the tab's database.
TEST(DestructiveGuard, TheNameToTypeIsTheDatabaseTheScriptDestroys) {
    struct Case {
        QStringList pieces;
        QString required;
    };
    // The restore target loses its brackets, giving "Shop". In the second case the DROP DATABASE
    // in a later piece outweighs the DROP TABLE before it. A variable such as @db yields no
    // literal name, so the tab's own database, master, is required, as it is for a plain DROP
    // TABLE.
    const Case cases[] = {
        {{u"RESTORE DATABASE [Shop] FROM DISK = N'/b/s.bak' WITH REPLACE"_s}, u"Shop"_s},
        {{u"DROP TABLE t"_s, u"DROP DATABASE Archive"_s}, u"Archive"_s},
        {{u"RESTORE DATABASE @db FROM DISK = @path WITH REPLACE"_s}, u"master"_s},
        {{u"DROP TABLE t"_s}, u"master"_s},
    };
    for (const Case& c : cases) {
        // Production is used because its default level requires typing; under ask there would be
        // no required name to compare.
        const auto confirmation = check(c.pieces, ConnectionColorTag::production, DMLGuard::everyConnection,
                                        {}, u"master"_s);
        ASSERT_TRUE(confirmation) << c.pieces.join(u"; "_s).toStdString();
        EXPECT_EQ(confirmation->requiredText, c.required) << c.pieces.join(u"; "_s).toStdString();
        EXPECT_TRUE(confirmation->accepts(c.required));
        EXPECT_TRUE(confirmation->message().endsWith(u"Type "_s + c.required + u" to run it."_s));
        // When the script destroys another database, typing the tab's own must be refused. The
        // condition skips the cases where master is itself the right answer.
        if (c.required != u"master"_s) {
            EXPECT_FALSE(confirmation->accepts(u"master"_s));
        }
    }
}
