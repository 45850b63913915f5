#include "ProfilerCore/DeadlockGraph.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// A report in the server's shape: victims first, then processes, then resources with owners and waiters.
const QString report = uR"xml(<event name="xml_deadlock_report"><data name="xml_report"><value>
<deadlock>
 <victim-list>
  <victimProcess id="process1f0c4e8" />
  <victimProcess id="nobody" />
 </victim-list>
 <process-list>
  <process id="process1f0c4e8" taskpriority="0" logused="0" waitresource="KEY: 5:72057594043105280 (8194443284a0)" waittime="4028" spid="57" loginname="ORVEK\ada" hostname="WS01" clientapp="Orvek Riva Dovero - Query" currentdbname="Shop" lockMode="U" isolationlevel="read committed (2)">
   <executionStack><frame procname="adhoc" line="1">UPDATE dbo.Orders SET Qty = 2</frame></executionStack>
   <inputbuf>
   UPDATE dbo.Orders SET Qty = 2 WHERE Id = 1   </inputbuf>
  </process>
  <process spid=" 58" loginname="bob">
   <inputbuf>

   </inputbuf>
  </process>
  <process id="p3" spid="+59x" />
 </process-list>
 <resource-list>
  <keylock hobtid="72057594043105280" dbid="5" objectname="Shop.dbo.Orders" indexname="PK_Orders" id="lock1" mode="X">
   <owner-list><owner id="process1f0c4e8" mode="X" /></owner-list>
   <waiter-list><waiter id="process1" mode="U" requestType="wait" /></waiter-list>
  </keylock>
  <process id="odd" />
  <pagelock objectname="Shop.dbo.Lines">
   <owner-list><owner mode="S" /><owner id="process1" /></owner-list>
  </pagelock>
 </resource-list>
</deadlock>
</value></data></event>)xml"_s;

DeadlockProcess process(const char* id) {
    DeadlockProcess p;
    p.id = QString::fromLatin1(id);
    return p;
}

DeadlockResource resource(const char* id) {
    DeadlockResource r;
    r.id = QString::fromLatin1(id);
    r.kind = u"keylock"_s;
    return r;
}

} // namespace

TEST(DeadlockGraph, ReadsProcessesResourcesAndEdgesAndMarksVictimsAfterTheRead) {
    const auto graph = DeadlockGraph::parse(report);
    ASSERT_TRUE(graph) << graph.error().message.toStdString();
    ASSERT_EQ(graph->processes.size(), 3u);
    const DeadlockProcess& first = graph->processes[0];
    EXPECT_EQ(first.id, u"process1f0c4e8"_s);
    EXPECT_EQ(first.spid, 57);
    EXPECT_TRUE(first.isVictim);
    EXPECT_EQ(first.loginName, u"ORVEK\\ada"_s);
    EXPECT_EQ(first.clientApp, u"Orvek Riva Dovero - Query"_s);
    EXPECT_EQ(first.databaseName, u"Shop"_s);
    EXPECT_EQ(first.lockMode, u"U"_s);
    EXPECT_EQ(first.isolationLevel, u"read committed (2)"_s);
    EXPECT_EQ(first.inputBuffer, u"UPDATE dbo.Orders SET Qty = 2 WHERE Id = 1"_s);
    const DeadlockProcess& second = graph->processes[1];
    EXPECT_EQ(second.id, u"process1"_s); // numbered by the processes read before it
    EXPECT_EQ(second.spid, std::nullopt);
    EXPECT_FALSE(second.isVictim);
    EXPECT_EQ(second.inputBuffer, QString()); // empty, not absent
    EXPECT_EQ(graph->processes[2].spid, std::nullopt);
    EXPECT_EQ(graph->processes[2].inputBuffer, std::nullopt);

    ASSERT_EQ(graph->resources.size(), 3u);
    EXPECT_EQ(graph->resources[0],
              (DeadlockResource{u"r0"_s, u"keylock"_s, u"Shop.dbo.Orders"_s, u"PK_Orders"_s, u"X"_s}));
    EXPECT_EQ(graph->resources[1].kind, u"process"_s);
    EXPECT_EQ(graph->resources[2].id, u"r2"_s);
    EXPECT_EQ(graph->edges, (std::vector<DeadlockEdge>{{u"r0"_s, u"process1f0c4e8"_s, u"Owner Mode: X"_s},
                                                       {u"process1"_s, u"r0"_s, u"Request Mode: U"_s},
                                                       {u"r2"_s, u"process1"_s, u"Owner Mode: ?"_s}}));
}

TEST(DeadlockGraph, RefusesWhatIsNoReport) {
    struct Case {
        QString xml;
        bool readerError; // otherwise "not a deadlock report"
    };
    const Case cases[] = {
        {u"<deadlock><process-list>"_s, true},
        {u"<event><data/></event>"_s, false},
        {u"<!DOCTYPE d [<!ENTITY x \"boom\">]><deadlock>&x;</deadlock>"_s, true},
        {QString(), true},
    };
    for (const auto& c : cases) {
        const auto graph = DeadlockGraph::parse(c.xml);
        ASSERT_FALSE(graph) << c.xml.toStdString();
        if (c.readerError) {
            EXPECT_NE(graph.error().message, u"not a deadlock report"_s) << c.xml.toStdString();
        } else {
            EXPECT_EQ(graph.error().message, u"not a deadlock report"_s);
        }
    }
    // Any depth, and an owner before any resource yields no edge.
    const auto nested = DeadlockGraph::parse(u"<a><b><deadlock><owner id=\"p\"/></deadlock></b></a>"_s);
    ASSERT_TRUE(nested);
    EXPECT_TRUE(nested->edges.empty());
}

TEST(DeadlockLayout, PlacesNodesOnACircleClockwiseFromTheTop) {
    const QSizeF node(30, 40);
    DeadlockGraph graph;
    EXPECT_EQ(DeadlockLayout::make(graph, node).size, QSizeF(110, 120));
    graph.processes.push_back(process("p0"));
    auto one = DeadlockLayout::make(graph, node);
    EXPECT_EQ(one.positions.value(u"p0"_s), QPointF(55, 60));
    graph.resources.push_back(resource("r0"));
    auto two = DeadlockLayout::make(graph, node);
    EXPECT_EQ(two.size, QSizeF(210, 220));
    EXPECT_NEAR(two.positions.value(u"p0"_s).x(), 105, 1e-9);
    EXPECT_NEAR(two.positions.value(u"p0"_s).y(), 60, 1e-9);
    EXPECT_NEAR(two.positions.value(u"r0"_s).y(), 160, 1e-9);
    for (const char* id : {"p1", "p2"})
        graph.processes.push_back(process(id));
    graph.resources.push_back(resource("r1"));
    graph.resources.push_back(resource("r2"));
    auto six = DeadlockLayout::make(graph, node);
    EXPECT_NEAR(six.size.width(), 290, 1e-9);
    EXPECT_NEAR(six.size.height(), 300, 1e-9);
    EXPECT_NEAR(six.positions.value(u"p0"_s).x(), 145, 1e-9);
    EXPECT_NEAR(six.positions.value(u"p0"_s).y(), 60, 1e-9);
    EXPECT_NEAR(six.positions.value(u"r0"_s).x(), 222.94, 0.01); // node 1 of p0, r0, p1, r1, p2, r2
    EXPECT_NEAR(six.positions.value(u"r0"_s).y(), 105, 1e-9);
}
