/*
 * Calls the filter, sort, header click and row text functions directly on hand-built sessions,
 * with no server, window or event loop. Most cases sit in small tables that pair an input with the
 * session ids or sort keys expected back, so order is checked as strictly as content. The sort-key
 * cases and the filter cases share one helper that fills the text fields alike, which makes a
 * match on a shared field hit every session at once.
 */
#include "StudioUI/ActivityMonitor/MonitorRowOrder.h"
#include "StudioUI/ActivityMonitor/ProcessRows.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// The program, database, status and command are the same for every session, so a filter such as
// "awaiting command" must match them all; only id, login, host and the user flag tell rows apart.
MonitorProcess processRowsSession(int id, const QString& login, const QString& host = u"web01"_s,
                                  bool user = true) {
    MonitorProcess p;
    p.sessionID = id;
    p.login = login;
    p.host = host;
    p.program = u"SalesApp"_s;
    p.database = u"Sales"_s;
    p.status = u"sleeping"_s;
    p.command = u"AWAITING COMMAND"_s;
    p.isUserProcess = user;
    return p;
}

std::vector<int> processRowsIDs(const std::vector<MonitorProcess>& rows) {
    std::vector<int> out;
    for (const MonitorProcess& p : rows)
        out.push_back(p.sessionID);
    return out;
}

} // namespace

// With "5", sessions 5, 15 and 52 match by id and 7 by its host "host5"; 25 matches by id too but
// is a system session, so it appears only when showSystem is true.
TEST(ProcessRows, TheFilterMatchesTheIdAndTextsCaseAsideNeverTheNumbers) {
    std::vector<MonitorProcess> all = {
        processRowsSession(5, u"sa"_s),
        processRowsSession(7, u"app"_s, u"host5"_s),
        processRowsSession(8, u"etl"_s),
        processRowsSession(15, u"App"_s),
        processRowsSession(25, u"sa"_s, {}, false),
        processRowsSession(52, u"ops"_s),
    };
    all[2].cpuMs = 555; // numbers are never searched
    all[2].reads = 5;
    all[2].waitTimeMs = 5000;
    // These two are texts, yet they are not searched either: session 8 must stay out of both "5"
    // cases although its address and plan handle contain a 5.
    all[2].clientAddress = u"10.0.0.5"_s;
    all[2].planHandle = u"0x05"_s;
    struct Case {
        QString filter;
        bool showSystem;
        std::vector<int> ids;
    };
    // Blanks and tabs around the filter are trimmed, and a filter of blanks alone lets all user
    // sessions through. "sa" without its line break would match each row through "SalesApp", so
    // the empty result shows that the break is kept.
    const Case cases[] = {
        {u"5"_s, false, {5, 7, 15, 52}},
        {u"5"_s, true, {5, 7, 15, 25, 52}},
        {u"   "_s, false, {5, 7, 8, 15, 52}},
        {u" \tOPS  "_s, false, {52}},
        {u"eTl"_s, false, {8}},
        {u"HOST"_s, false, {7}},
        {u"awaiting command"_s, false, {5, 7, 8, 15, 52}},
        {u"sa\n"_s, false, {}}, // a line break is part of the needle
        {u"salesapp"_s, true, {5, 7, 8, 15, 25, 52}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(processRowsIDs(ProcessRows::visible(all, c.filter, c.showSystem, {{u"sessionID"_s, true}})),
                  c.ids)
            << c.filter.toStdString();
}

// The blocker case traced: 51, 53 and 55 wait for nobody and count as 0, 54 waits for 51 and 52
// for 55, which gives 51, 53, 55, 54, 52.
TEST(ProcessRows, SortKeysOrderTheRowsFirstKeyFirst) {
    std::vector<MonitorProcess> all = {processRowsSession(51, u"app10"_s), processRowsSession(52, u"App2"_s),
                                       processRowsSession(53, u"app1"_s), processRowsSession(54, u"app1"_s),
                                       processRowsSession(55, u"zed"_s)};
    all[1].blockedBy = 55;
    all[3].blockedBy = 51;
    all[4].isHeadBlocker = true;
    all[0].isHeadBlocker = true;
    struct Case {
        MonitorSortOrder order;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {{{u"sessionID"_s, true}}, {51, 52, 53, 54, 55}},
        {{{u"sessionID"_s, false}}, {55, 54, 53, 52, 51}},
        // Digits by value, case aside: app1, App2, app10.
        {{{u"login"_s, true}}, {53, 54, 52, 51, 55}},
        {{{u"login"_s, true}, {u"sessionID"_s, false}}, {54, 53, 52, 51, 55}},
        // Not blocked counts as 0: first when ascending.
        {{{u"blockedBySort"_s, true}}, {51, 53, 55, 54, 52}},
        // Head blockers last when ascending.
        {{{u"headBlockerSort"_s, true}}, {52, 53, 54, 51, 55}},
        // A key no column has is passed over.
        {{{u"clientAddress"_s, true}, {u"sessionID"_s, false}}, {55, 54, 53, 52, 51}},
    };
    for (const Case& c : cases) {
        // sort works in place, so each case starts from a fresh copy in session order.
        std::vector<MonitorProcess> rows = all;
        ProcessRows::sort(rows, c.order);
        EXPECT_EQ(processRowsIDs(rows), c.ids) << c.order.front().field.toStdString();
    }
}

// A new key enters in front, ascending. The key already in front flips. A key further back moves
// to the front with its direction unchanged, as the third case shows with a descending login.
TEST(ProcessRows, AHeaderClickMovesItsKeyFirstOrFlipsIt) {
    using Order = MonitorSortOrder;
    struct Case {
        Order before;
        QString field;
        Order after;
    };
    const Case cases[] = {
        {{{u"sessionID"_s, true}}, u"login"_s, {{u"login"_s, true}, {u"sessionID"_s, true}}},
        {{{u"login"_s, true}, {u"sessionID"_s, true}},
         u"login"_s,
         {{u"login"_s, false}, {u"sessionID"_s, true}}},
        {{{u"sessionID"_s, true}, {u"login"_s, false}},
         u"login"_s,
         {{u"login"_s, false}, {u"sessionID"_s, true}}},
        {{}, u"cpuMs"_s, {{u"cpuMs"_s, true}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MonitorRowOrder::clicked(c.before, c.field), c.after) << c.field.toStdString();
    // Each column's sort field must lead back to that same column, so two columns can't share a
    // field.
    for (int c = 0; c < ProcessRows::columnCount; ++c)
        EXPECT_EQ(ProcessRows::columnForField(ProcessRows::sortField(ProcessRows::Column(c))),
                  ProcessRows::Column(c));
}

// Numbers are written without grouping and zeros as 0, but a missing wait type, blocker or head
// mark leaves its cell empty. The address and plan handle have no cell.
TEST(ProcessRows, ACopiedRowIsSixteenTabSeparatedCells) {
    MonitorProcess quiet = processRowsSession(65, u"Reporting"_s);
    quiet.program = u"Excel"_s;
    quiet.cpuMs = 1234567;
    quiet.memoryKB = 24;
    quiet.clientAddress = u"10.0.0.9"_s;
    quiet.planHandle = u"0x0600"_s;
    EXPECT_EQ(
        ProcessRows::rowText(quiet),
        u"65\tReporting\tweb01\tExcel\tSales\tsleeping\tAWAITING COMMAND\t\t0\t\t\t1234567\t0\t0\t24\t0"_s);

    MonitorProcess blocker = processRowsSession(57, u"app"_s);
    blocker.waitType = u"LCK_M_X"_s;
    blocker.waitTimeMs = 4200;
    blocker.blockedBy = 55;
    blocker.isHeadBlocker = true;
    blocker.openTransactions = 2;
    const QString text = ProcessRows::rowText(blocker);
    // Fifteen tabs separate sixteen cells; cells 7 to 11, counted from 0, run from the wait type
    // to the CPU time.
    EXPECT_EQ(text.count(u'\t'), 15);
    EXPECT_EQ(text.section(u'\t', 7, 11), u"LCK_M_X\t4200\t55\t★\t0"_s);
    EXPECT_FALSE(text.endsWith(u'\n'));
}
