// An operator's less common details, held aside: made only for an operator that gives any, read
// alike from UTF-8 bytes, from UTF-16 text and by the stream reader, equal whether made at their
// defaults or not made; and a plan of many statements read into a list with little spare room.
#include "SQLKit/Plans/ShowPlan.h"
#include <QString>
#include <functional>
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// Wraps one operator in a complete plan. Both arguments are pasted in unescaped, so they must
// already be well-formed XML. The fixed part gives only id 3, the names, 2 estimated rows and a
// cost, none of which needs the extras, so whether they are made depends on the arguments. The
// header declares utf-16 even though the text is also read as UTF-8 bytes, so that reader must not
// be led by the declaration.
QString oneOperatorPlan(const QString& relOpAttributes, const QString& inside) {
    return u"<?xml version=\"1.0\" encoding=\"utf-16\"?><ShowPlanXML "
           u"xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\"><BatchSequence><Batch>"
           u"<Statements><StmtSimple StatementText=\"SELECT 1\" StatementSubTreeCost=\"1\"><QueryPlan>"
           u"<RelOp NodeId=\"3\" PhysicalOp=\"Index Seek\" LogicalOp=\"Index Seek\" EstimateRows=\"2\" "
           u"EstimatedTotalSubtreeCost=\"1\" "_s +
           relOpAttributes + u">"_s + inside +
           u"</RelOp></QueryPlan></StmtSimple></Statements></Batch></BatchSequence></ShowPlanXML>"_s;
}

// The plan's one operator read each way; every way gives the same statements.
std::optional<PlanNode> readEachWay(const QString& text, const std::string& label) {
    const auto utf8 = ShowPlan::parseUtf8(text.toUtf8());
    const auto utf16 = ShowPlan::parse(text);
    const auto streamed = ShowPlan::parseWithStreamReader(text);
    // Checked by hand since ASSERT can't be used in a function that returns a value. The failure
    // is recorded here, so callers only need to skip the empty result.
    if (!utf8 || !utf16 || !streamed || utf8->size() != 1 || !utf8->front().nodes) {
        ADD_FAILURE() << label << ": not read";
        return std::nullopt;
    }
    EXPECT_TRUE(*utf8 == *utf16) << label;
    EXPECT_TRUE(*utf8 == *streamed) << label;
    // Asked separately because == treats extras at their defaults the same as none, and so would
    // not notice one reader making them needlessly.
    EXPECT_EQ(utf8->front().nodes->holdsExtras(), utf16->front().nodes->holdsExtras()) << label;
    EXPECT_EQ(utf8->front().nodes->holdsExtras(), streamed->front().nodes->holdsExtras()) << label;
    return *utf8->front().nodes;
}

} // namespace

TEST(PlanNodeExtras, MadeOnlyForAnOperatorThatGivesAny) {
    // The smallest content that still names an object; by itself it must not bring about any
    // extras.
    const QString seek = u"<IndexScan><Object Table=\"[T]\" Index=\"[IX]\"/></IndexScan>"_s;
    struct Case {
        const char* name;
        QString attributes;
        QString inside;
        bool holds;
        // Gets the result of extras(), which can be read even when the operator holds none and
        // then shows the defaults.
        std::function<bool(const PlanNodeExtras&)> check;
    };
    // A value decides whether extras are made, not the mere presence of its attribute: with every
    // detail written out as 0 none are held, while a single EstimateCPU of 0.0001581 is enough.
    const Case cases[] = {
        {"a minimal seek", u""_s, seek, false, [](const PlanNodeExtras& e) { return e == PlanNodeExtras(); }},
        {"defaults written out",
         u"EstimateRebinds=\"0\" EstimateRewinds=\"0\" AvgRowSize=\"0\" EstimateCPU=\"0\" EstimateIO=\"0\" "
         u"Parallel=\"0\""_s,
         seek, false, [](const PlanNodeExtras& e) { return e == PlanNodeExtras(); }},
        {"a resource estimate", u"EstimateCPU=\"0.0001581\""_s, seek, true,
         [](const PlanNodeExtras& e) { return e.estimateCPU == 0.0001581 && e.estimateIO == 0; }},
        {"rebinds and rewinds", u"EstimateRebinds=\"4\" EstimateRewinds=\"5\""_s, seek, true,
         [](const PlanNodeExtras& e) { return e.estimatedRebinds == 4 && e.estimatedRewinds == 5; }},
        {"parallel", u"Parallel=\"true\""_s, seek, true,
         [](const PlanNodeExtras& e) { return e.isParallel; }},
        {"a lookup", u""_s, u"<IndexScan Lookup=\"1\"><Object Table=\"[T]\" Index=\"[IX]\"/></IndexScan>"_s,
         true, [](const PlanNodeExtras& e) { return e.isLookup; }},
        {"an index kind", u""_s,
         u"<IndexScan><Object Table=\"[T]\" Index=\"[IX]\" IndexKind=\"NonClustered\"/></IndexScan>"_s, true,
         [](const PlanNodeExtras& e) { return e.objectIndexKind == u"NonClustered"_s; }},
        {"run-time counters", u""_s,
         u"<RunTimeInformation><RunTimeCountersPerThread Thread=\"0\" ActualRows=\"3\" "
         u"ActualExecutions=\"1\" "
         u"ActualElapsedms=\"7\" ActualRowsRead=\"9\"/></RunTimeInformation>"_s +
             seek,
         true,
         [](const PlanNodeExtras& e) {
             // The thread count isn't an attribute of the plan: one counters element gives one
             // thread.
             return e.actualElapsedMs == 7 && e.actualRowsRead == 9 && e.actualThreads == 1;
         }},
        {"an output list", u""_s,
         u"<OutputList><ColumnReference Table=\"[T]\" Column=\"a\"/></OutputList>"_s + seek, true,
         [](const PlanNodeExtras& e) { return e.outputColumns.get() == QStringList{u"[T].a"_s}; }},
    };
    for (const Case& c : cases) {
        const auto node = readEachWay(oneOperatorPlan(c.attributes, c.inside), c.name);
        // Moves on to the next case, so one unreadable plan doesn't hide the results of the
        // others.
        if (!node) continue;
        EXPECT_EQ(node->holdsExtras(), c.holds) << c.name;
        EXPECT_TRUE(c.check(node->extras())) << c.name;
        // What every operator holds in place reads the same whichever way the details are held.
        EXPECT_EQ(node->id, 3) << c.name;
        EXPECT_EQ(node->estimatedRows, 2) << c.name;
        // Joined from the Table and Index attributes, with their brackets kept.
        EXPECT_EQ(node->object, u"[T].[IX]"_s) << c.name;
    }
}

TEST(PlanNodeExtras, MadeAtTheirDefaultsEqualNoneAndChangeApart) {
    const PlanNode none(1, u"Sort"_s, u"Sort"_s);
    PlanNode made = none;
    // Asking to edit is enough to make the extras, even if nothing is then set.
    made.editExtras();
    EXPECT_TRUE(made.holdsExtras());
    EXPECT_FALSE(none.holdsExtras());
    // Compared both ways round, as the side without extras may be the left or the right one.
    EXPECT_TRUE(made == none);
    EXPECT_TRUE(none == made);
    EXPECT_EQ(made.estimatedExecutions(), 1);

    made.editExtras().estimatedRebinds = 2;
    EXPECT_FALSE(made == none);
    // One first execution plus 2 rebinds.
    EXPECT_EQ(made.estimatedExecutions(), 3);
    PlanNode copy = made;
    // The copy must have its own extras: 5 rebinds give it 6 executions, while the one it came
    // from keeps its 2 rebinds and an empty output list.
    copy.editExtras().estimatedRebinds = 5;
    copy.editExtras().outputColumns.append(u"[T].a"_s);
    EXPECT_EQ(made.extras().estimatedRebinds, 2);
    EXPECT_TRUE(made.extras().outputColumns.isEmpty());
    EXPECT_EQ(copy.estimatedExecutions(), 6);

    // A tree compares its operators' details too.
    PlanNode parent(0, u"Top"_s, u"Top"_s);
    parent.children.push_back(made);
    PlanNode other = parent;
    EXPECT_TRUE(other == parent);
    // Changes a child of the copied tree only. The trees must then differ, and the child in the
    // first tree must stay as it was.
    other.children.front().editExtras().isLookup = true;
    EXPECT_FALSE(other == parent);
    EXPECT_FALSE(parent.children.front().extras().isLookup);
}

TEST(PlanNodeExtras, ManyStatementsReadAlikeWithLittleSpareRoom) {
    // The statement list grows to what the text read so far foretells: spread evenly, crowded at
    // the end behind one long statement, and few.
    auto plan = [](int count, int longFirst) {
        // Builds a plan with the given number of statements. A longFirst above 0 replaces the
        // first statement's text with that many characters, so that the text read early on says
        // little about how many statements follow.
        QString text = u"<ShowPlanXML xmlns=\"http://schemas.microsoft.com/sqlserver/2004/07/showplan\">"
                       u"<BatchSequence><Batch><Statements>"_s;
        for (int i = 0; i < count; ++i) {
            const QString sql =
                i == 0 && longFirst > 0 ? QString(longFirst, u'x') : u"SELECT "_s + QString::number(i);
            text += u"<StmtSimple StatementText=\""_s + sql + u"\" StatementSubTreeCost=\"1\">"_s;
            // Statements 0, 3, 6 and so on get an operator, which mixes statements with and
            // without a plan in one list.
            if (i % 3 == 0)
                text += u"<QueryPlan><RelOp NodeId=\"0\" PhysicalOp=\"Constant Scan\" LogicalOp=\"Constant "
                        u"Scan\" "
                        u"EstimatedTotalSubtreeCost=\"1\"/></QueryPlan>"_s;
            text += u"</StmtSimple>"_s;
        }
        return text + u"</Statements></Batch></BatchSequence></ShowPlanXML>"_s;
    };
    struct Case {
        const char* name;
        int count;
        int longFirst;
    };
    // In the crowded case 3000 short statements follow one of 400,000 characters, so a guess from
    // the first stretch of text is far too low and the list has to grow again without
    // overshooting.
    for (const Case& c : {Case{"evenly", 5000, 0}, Case{"crowded at the end", 3000, 400000},
                          Case{"few", 3, 0}, Case{"one", 1, 0}}) {
        const QString text = plan(c.count, c.longFirst);
        const auto utf8 = ShowPlan::parseUtf8(text.toUtf8());
        const auto utf16 = ShowPlan::parse(text);
        const auto streamed = ShowPlan::parseWithStreamReader(text);
        ASSERT_TRUE(utf8 && utf16 && streamed) << c.name;
        ASSERT_EQ(utf8->size(), size_t(c.count)) << c.name;
        EXPECT_TRUE(*utf8 == *utf16) << c.name;
        EXPECT_TRUE(*utf8 == *streamed) << c.name;
        // The last statement shows that none was lost or moved while the list grew.
        EXPECT_EQ(utf8->back().text(), u"SELECT "_s + QString::number(c.count - 1)) << c.name;
        // Walks pointers rather than the lists themselves, as a copied list need not keep the
        // capacity being measured. At most an eighth may be spare: 5000 statements allow room for
        // 5625, while for 3 the division gives 0 and the room must fit exactly.
        for (const auto* read : {&*utf8, &*utf16, &*streamed})
            EXPECT_LE(read->capacity(), read->size() + read->size() / 8) << c.name;
    }
}
