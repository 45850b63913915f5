/*
 * Checks how pairs of session id and blocker id become blocking trees, and how a kill request is
 * refused, put to the user or turned into SQL. The chain tests flatten trees to short strings, so
 * one comparison covers nesting, sibling order, root order and circle marks. The kill tests
 * compare whole decisions, wording included, so a changed word in a prompt fails here. Inputs are
 * plain values and nothing is sent to a server.
 */
#include "AppLogic/ActivityMonitor/BlockingChain.h"
#include "AppLogic/ActivityMonitor/KillGuard.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

using Pairs = std::vector<BlockingChain::Pair>;

// "51(52,53(54))" with "*" after an id in a circle.
QString shape(const BlockingNode& n) {
    // The star goes before the child list, so 61*(62*(63)) puts 61 and 62 in the circle and leaves
    // 63 as a tail hanging from it.
    QString out = QString::number(n.sessionID) + (n.isInCycle ? u"*"_s : QString());
    if (n.children.empty()) return out;
    QStringList kids;
    for (const auto& c : n.children)
        kids << shape(c);
    return out + u'(' + kids.join(u',') + u')';
}

// Keeps the order in which build returns the roots, so comparing the lists also checks how the
// trees are sorted.
QStringList shapes(const Pairs& pairs) {
    QStringList out;
    for (const auto& root : BlockingChain::build(pairs))
        out << shape(root);
    return out;
}

TEST(BlockingChain, TreesCirclesAndOrder) {
    struct Case {
        const char* name;
        Pairs pairs;
        QStringList trees;
    };
    // A null, zero, negative or own id as blocker means not blocked. Trees that block more
    // sessions come first: 70 with three goes before 60 with one, although 60 is the lower id. A
    // circle has no natural root, and here it starts at its lowest id, so 61 leads even though the
    // pair for 62 is listed first.
    const Case cases[] = {
        {"no blockers", {{51, std::nullopt}, {52, 0}, {53, -2}, {54, 54}}, {}},
        {"one tree", {{51, 0}, {52, 51}, {53, 51}, {54, 53}}, {u"51(52,53(54))"_s}},
        {"bigger chain first", {{61, 60}, {71, 70}, {72, 70}, {73, 70}}, {u"70(71,72,73)"_s, u"60(61)"_s}},
        {"ties keep id order", {{71, 70}, {61, 60}}, {u"60(61)"_s, u"70(71)"_s}},
        {"blocker not listed", {{80, 99}}, {u"99(80)"_s}},
        {"circle with a tail", {{62, 61}, {61, 62}, {63, 62}}, {u"61*(62*(63))"_s}},
        {"later pair replaces", {{52, 51}, {52, 50}}, {u"50(52)"_s}},
        {"later pairs without a blocker keep it",
         {{52, 51}, {52, std::nullopt}, {52, 0}, {52, 52}, {53, 51}, {53, -1}},
         {u"51(52,53)"_s}},
        {"circle after unblocked roots",
         {{91, 92}, {92, 91}, {93, 90}, {94, 90}},
         {u"90(93,94)"_s, u"91*(92*)"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shapes(c.pairs), c.trees) << c.name;
    // Counts the whole tree below the root: 52 and 53 wait directly on 51 and 54 waits on 53,
    // which makes 3, not 2.
    EXPECT_EQ(BlockingChain::build({{52, 51}, {53, 51}, {54, 53}}).front().blockedCount(), 3);
    // A circle adds one head, 61, and not 62 as well. 99 counts although it appears only as the
    // blocker of 80.
    EXPECT_EQ(BlockingChain::headBlockers({{62, 61}, {61, 62}, {63, 62}, {80, 99}}), (QSet<int>{61, 99}));
}

// The loop makes 2,999 pairs, each id waiting on the one below it, so the tree under 1 is 3,000
// levels deep. It comes first because the circle blocks far fewer sessions.
TEST(BlockingChain, ALongChainAndACircleBuildTogether) {
    Pairs chain;
    for (int id = 2; id <= 3000; ++id)
        chain.push_back({id, id - 1});
    chain.push_back({30000, 30001});
    chain.push_back({30001, 30000});
    const auto roots = BlockingChain::build(chain);
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0].sessionID, 1);
    EXPECT_EQ(roots[1].sessionID, 30000);
    EXPECT_TRUE(roots[1].isInCycle);
}

TEST(KillGuard, RulesInOrderAndTheirTexts) {
    const QString app = u"Orvek Riva Dovero 1234"_s;
    struct Case {
        int target;
        bool user;
        bool production;
        std::optional<QString> program, ours;
        KillDecision expected;
    };
    const QString base =
        u"KILL 57 ends the session and rolls back its open transaction, which can take as long as the work it undoes."_s;
    // Begins with a blank line because it is appended to the base text.
    const QString note =
        u"\n\nThis is one of Orvek Riva Dovero's own connections (a query tab, the Object Explorer or a trace)."_s;
    // The first row is a user session on a production server, yet the own-connection rule refuses
    // it before any prompt. Among the prompts, a program name that extends the application's name
    // adds the note. The same name in lower case doesn't, and neither does a missing name on
    // either side.
    const Case cases[] = {
        {60,
         true,
         true,
         {},
         app,
         {KillDecision::Refuse{u"Session 60 is Activity Monitor's own connection; it can't kill itself."_s}}},
        {0, true, false, {}, app, {KillDecision::Refuse{u"0 isn't a session id."_s}}},
        {-3, true, false, {}, app, {KillDecision::Refuse{u"-3 isn't a session id."_s}}},
        {12,
         false,
         false,
         {},
         app,
         {KillDecision::Refuse{u"Session 12 is a system session; SQL Server doesn't allow killing it."_s}}},
        {57, true, false, u"sqlcmd"_s, app, {KillDecision::Confirmation{u"Kill session 57?"_s, base, {}}}},
        {57,
         true,
         true,
         app + u" - Query"_s,
         app,
         {KillDecision::Confirmation{u"Kill session 57?"_s, base + note,
                                     u"This is a production server. Kill session 57 anyway?"_s}}},
        {57,
         true,
         false,
         u"orvek riva dovero 1234"_s,
         app,
         {KillDecision::Confirmation{u"Kill session 57?"_s, base, {}}}},
        {57, true, false, {}, app, {KillDecision::Confirmation{u"Kill session 57?"_s, base, {}}}},
        {57, true, false, u"x"_s, {}, {KillDecision::Confirmation{u"Kill session 57?"_s, base, {}}}},
        {57,
         true,
         false,
         u"anything"_s,
         u""_s,
         {KillDecision::Confirmation{u"Kill session 57?"_s, base + note, {}}}},
    };
    // The set {60} holds the monitor's own session ids.
    for (const Case& c : cases)
        EXPECT_EQ(KillGuard::decide(c.target, c.user, {60}, c.production, c.program, c.ours), c.expected)
            << c.target;
    EXPECT_EQ(KillGuard::statement(57), u"KILL 57;"_s);
}

TEST(KillGuard, TheGuardedKillIsBuiltFromIntegersOnly) {
    // The login time is passed as milliseconds since 2000-01-01. That needs DATEDIFF_BIG: an int
    // of milliseconds overflows after about 24 days.
    const QString guarded = KillGuard::guardedStatement(57, 851'234'567'890);
    EXPECT_TRUE(guarded.startsWith(u"DECLARE @id int = 57;\n"_s));
    EXPECT_TRUE(guarded.contains(u"DATEDIFF_BIG(millisecond, '20000101', login_time) = 851234567890)"_s));
    // Eleven characters hold the longest int, -2147483648 with its sign.
    EXPECT_TRUE(guarded.contains(u"N'KILL ' + CONVERT(nvarchar(11), @id)"_s));
    // With no known login time the comparison is left out, and the id alone picks the session.
    EXPECT_FALSE(KillGuard::guardedStatement(57, std::nullopt).contains(u"login_time"_s));
    EXPECT_EQ(KillGuard::alreadyEndedText(57), u"Session 57 has already ended."_s);
}

} // namespace
} // namespace orvek
