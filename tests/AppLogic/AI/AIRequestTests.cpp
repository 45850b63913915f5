/*
 * Checks how AIRequest::make turns an action, the editor text, a selection, a caret and an
 * optional run into the pair of SQL and extra text behind an assistant request. The action decides
 * which inputs count: selection or caret picks the SQL, while run errors, plan text or a
 * description can fill the extra. AIRequest::plan builds the same pair from plan documents alone.
 * isUsable then tells whether the pair holds enough for the action.
 */
#include "AppLogic/AI/AIRequest.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

AIRequest::Run runWith(RunMessages messages, std::vector<PlanDocument> plans = {}) {
    return AIRequest::Run{std::move(messages), std::move(plans)};
}

RunMessage message(RunMessage::Kind kind, const QString& text) {
    RunMessage m;
    m.kind = kind;
    m.text = text;
    return m;
}

// Without a tree the statement still has its text, type and cost. FromPlans relies on that
// difference, because the SQL of a request comes only from statements with a tree.
PlanDocument planOf(const QString& text, bool withTree) {
    PlanStatement statement(text, u"SELECT"_s, 1.0);
    if (withTree) statement.nodes = PlanNode(0, u"Table Scan"_s, u"Table Scan"_s);
    return PlanDocument(1, QString(), {statement});
}

} // namespace

TEST(AIRequest, ChoosingTheSQL) {
    const QString text = u"SELECT 1;\nSELECT 2;\n\n\nSELECT 3"_s;
    struct Case {
        qsizetype location;
        qsizetype length;
        qsizetype cursor;
        QString sql;
    };
    // The first statement fills offsets 0 to 8, the second 10 to 18 and the third 22 to 29; the
    // length is 30. Offsets 20 and 21 are the two empty lines, so a caret at 20 still belongs to
    // the second statement and one at 21 to none. In the third row 10 + 200 is past 30, so the
    // caret at 12 decides.
    const Case cases[] = {
        {0, 9, 30, u"SELECT 1;"_s},    // the selection
        {10, 0, 3, u"SELECT 1;"_s},    // an empty selection: the statement at the caret
        {10, 200, 12, u"SELECT 2;"_s}, // a selection past the end is ignored
        {0, 0, -5, u"SELECT 1;"_s},    // a negative caret is 0
        {0, 0, 1000, u"SELECT 3"_s},   // beyond the end is the end
        {0, 0, 20, u"SELECT 2;"_s},    // the line right after a statement
        {0, 0, 21, text},              // deeper blank space: the whole text
    };
    for (const auto& c : cases)
        EXPECT_EQ(AIRequest::make(AIAction::explain, text, c.location, c.length, c.cursor, std::nullopt).sql,
                  c.sql)
            << c.cursor;
    EXPECT_EQ(AIRequest::make(AIAction::explain, u"  \n "_s, 0, 0, 0, std::nullopt).sql, QString());
}

TEST(AIRequest, PerAction) {
    const QString text = u"SELECT x FROM t"_s;
    const auto errors =
        runWith({message(RunMessage::Kind::info, u"Started"_s),
                 message(RunMessage::Kind::error,
                         u"Conversion failed when converting the varchar value 'abc' to data type int."_s),
                 message(RunMessage::Kind::error, u"Second"_s)});
    const auto fix = AIRequest::make(AIAction::fixError, text, 0, 0, 0, errors);
    // The info message is left out and the errors are joined by a newline. The quoted value 'abc'
    // is replaced by an ellipsis, while the rest of the message stays as it was.
    EXPECT_EQ(fix.extra,
              u"Conversion failed when converting the varchar value '\u2026' to data type int.\nSecond"_s);
    EXPECT_TRUE(fix.isUsable(AIAction::fixError));
    const auto infoOnly = AIRequest::make(AIAction::fixError, text, 0, 0, 0,
                                          runWith({message(RunMessage::Kind::info, u"x"_s)}));
    EXPECT_EQ(infoOnly.extra, std::nullopt);
    EXPECT_FALSE(infoOnly.isUsable(AIAction::fixError));

    const auto optimize = AIRequest::make(AIAction::optimize, text, 0, 0, 0, runWith({}));
    EXPECT_EQ(optimize.extra, std::nullopt);
    EXPECT_TRUE(optimize.isUsable(AIAction::optimize));
    const auto optimizePlans =
        AIRequest::make(AIAction::optimize, text, 0, 0, 0, runWith({}, {planOf(u"SELECT 9"_s, true)}));
    // For optimize, plans only add extra text: the SQL is still the editor's, not the SELECT 9 of
    // the plan.
    EXPECT_EQ(optimizePlans.sql, text);
    EXPECT_TRUE(optimizePlans.extra->startsWith(u"Statement 1 (SELECT"_s));

    // A plan review takes its SQL from the plan, trimmed. The selection of six characters would
    // have given the bare word SELECT, so the result shows that it isn't used.
    const auto review =
        AIRequest::make(AIAction::reviewPlan, text, 0, 6, 0, runWith({}, {planOf(u" SELECT 9 \n"_s, true)}));
    EXPECT_EQ(review.sql, u"SELECT 9"_s);
    EXPECT_TRUE(review.isUsable(AIAction::reviewPlan));
    const auto noPlans = AIRequest::make(AIAction::reviewPlan, text, 0, 0, 0, runWith({}));
    EXPECT_EQ(noPlans, (AIRequest{text, std::nullopt}));
    EXPECT_FALSE(noPlans.isUsable(AIAction::reviewPlan));

    EXPECT_EQ(AIRequest::make(AIAction::explain, text, 0, 0, 0, errors), (AIRequest{text, std::nullopt}));
    EXPECT_TRUE((AIRequest{}).isUsable(AIAction::chat));
    EXPECT_FALSE((AIRequest{}).isUsable(AIAction::explain));
}

TEST(AIRequest, WriteDescriptions) {
    struct Case {
        QString selection;
        QString description;
    };
    // Comment marks go from each line and the lines are joined with a space. A star at the end
    // goes even when no block comment was opened, so SELECT * gives SELECT, but a tab after the
    // dashes stays.
    const Case cases[] = {
        {u"-- customers with two orders\n-- last month"_s, u"customers with two orders last month"_s},
        {u"/* list the orders */"_s, u"list the orders"_s},
        {u"/*\n * every order\n */"_s, u"every order"_s},
        {u"SELECT a\nFROM t"_s, u"SELECT a FROM t"_s},
        {u"SELECT *"_s, u"SELECT"_s},
        {u"--\t tabbed"_s, u"\t tabbed"_s},
        {u"--"_s, u""_s},
    };
    for (const auto& c : cases) {
        const auto request =
            AIRequest::make(AIAction::write, c.selection, 0, c.selection.size(), 0, std::nullopt);
        EXPECT_EQ(request.sql, QString());
        EXPECT_EQ(request.extra, c.description) << c.selection.toStdString();
        EXPECT_EQ(request.isUsable(AIAction::write), !c.description.isEmpty());
    }
}

TEST(AIRequest, FromPlans) {
    const auto noTree = AIRequest::plan({planOf(u"SELECT 1"_s, false)});
    EXPECT_EQ(noTree.sql, QString());
    EXPECT_EQ(noTree.extra, u"Statement 1 (SELECT, cost 1, estimated plan):"_s);
    // The statement whose text is only spaces adds nothing to the SQL, not even a second
    // separator: one blank line stands between the two others.
    const auto two =
        AIRequest::plan({planOf(u"SELECT 1"_s, true), planOf(u"  "_s, true), planOf(u"SELECT 2"_s, true)});
    EXPECT_EQ(two.sql, u"SELECT 1\n\nSELECT 2"_s);
    EXPECT_EQ(AIRequest::plan({}).extra, std::nullopt);
}
