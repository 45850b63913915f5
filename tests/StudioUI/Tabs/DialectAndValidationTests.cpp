// The dialect hook and banner, and the live server checks of a query tab's text.

#include "../Support/EditorTestSupport.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioUI/Hubs/CodeAnalysisHub.h"
#include "StudioUI/Hubs/DialectSniffing.h"
#include "StudioUI/Hubs/EditorDialect.h"
#include "StudioUI/Hubs/EditorMirrors.h"
#include "StudioUI/Tabs/DialectBanner.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include "SQLKit/Dialect/SQLDialectSniffer.h"

#include <QLabel>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>
#include <QThreadPool>
#include <QToolButton>

namespace orvek::testing {
namespace {

using namespace std::chrono_literals;

const QString postgres = u"SELECT now()::date"_s;

// Scripts long enough to be sniffed away from the main thread.
QString repeatedUntilLong(const QString& piece) {
    QString text;
    while (text.size() <= EditorDialect::judgedAtOnce)
        text += piece;
    return text;
}
const QString longPlpgsql = repeatedUntilLong(
    u"CREATE OR REPLACE FUNCTION audit_orders() RETURNS trigger AS $$\n"
    u"BEGIN\n  INSERT INTO order_audit(order_id, changed_at) VALUES (NEW.id, now()::timestamptz);\n"
    u"  RETURN NEW;\nEND;\n$$ LANGUAGE plpgsql;\n\n"_s);
const QString longProcedure = repeatedUntilLong(
    u"CREATE OR ALTER PROCEDURE dbo.AuditOrders @since DATETIME2 AS\nBEGIN\n  SET NOCOUNT ON;\n"
    u"  INSERT INTO dbo.OrderAudit (OrderId, ChangedAt)\n  SELECT o.Id, SYSDATETIME() FROM dbo.Orders AS o "
    u"WITH (NOLOCK) WHERE o.ModifiedAt >= @since;\nEND\nGO\n\n"_s);

// Holds every verdict back until the test hands it over, keeping the text each was asked for.
class HeldSniffing final : public DialectSniffing {
public:
    QFuture<DialectGuess> sniff(QThreadPool&, QString text) override {
        auto promise = std::make_shared<QPromise<DialectGuess>>();
        promise->start();
        asked.emplace_back(std::move(text), promise);
        return promise->future();
    }

    std::vector<std::pair<QString, std::shared_ptr<QPromise<DialectGuess>>>> asked;
};

class DialectHook : public EditorServerTest {
protected:
    void SetUp() override {
        time = manual;
        EditorServerTest::SetUp();
    }
    // The hub anew, sniffing long texts through `held`, as the composition gives the hub its own.
    void holdVerdicts() { remakeHub({.dialectSniffing = &held}); }
    // Types the text into the tab's own editor as one edit.
    void paste(SQLEditorController& c, const QString& text) { c.replace({0, c.text().size()}, text); }

    // The window's clock, which judgements are timed with.
    std::shared_ptr<ManualTimeSource> manual =
        std::make_shared<ManualTimeSource>(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)), 100);
    DialectTracker::Clock::time_point now() const {
        return DialectTracker::Clock::time_point(
            std::chrono::duration_cast<DialectTracker::Clock::duration>(manual->monotonic()));
    }
    void later(std::chrono::milliseconds wait) {
        manual->advance(std::chrono::duration<double>(wait).count());
    }
    HeldSniffing held; // outlives the hub, which TearDown ends
};

TEST_F(DialectHook, AForeignScriptTurnsTheChecksOffAndShowsTheBanner) {
    auto* tab = newTab(u"SELECT 1"_s);
    SQLEditorController& c = editor(*tab);
    EXPECT_TRUE(hub->analysis().analysisOn(tab->id()));
    later(3s);
    paste(c, postgres);
    EXPECT_EQ(tab->dialect().foreign(), SQLDialect::postgres);
    EXPECT_FALSE(c.localDiagnosticsEnabled());
    EXPECT_FALSE(hub->analysis().analysisOn(tab->id()));

    EditorTabView view(*hub, *tab, hub->controllers().controller(*tab), window.get());
    view.show();
    DialectBanner* banner = view.dialectBanner();
    ASSERT_NE(banner, nullptr);
    EXPECT_FALSE(banner->isHidden());
    EXPECT_EQ(banner->text()->text(), u"This looks like PostgreSQL. T-SQL checks are off."_s);
    EXPECT_EQ(banner->hide()->toolTip(), u"Hide this message (T-SQL checks stay off)"_s);

    // Hiding keeps the checks off.
    QTest::mouseClick(banner->hide(), Qt::LeftButton);
    EXPECT_TRUE(banner->isHidden());
    EXPECT_FALSE(c.localDiagnosticsEnabled());

    // "Check as T-SQL anyway" brings them back at once, for good.
    tab->dialect().textChanged(postgres, now() + 10s, EditorLanguage::sql);
    auto* other = newTab(u"SELECT 2"_s);
    EditorTabView second(*hub, *other, hub->controllers().controller(*other), window.get());
    later(3s);
    paste(editor(*other), postgres);
    ASSERT_FALSE(second.dialectBanner()->isHidden());
    QTest::mouseClick(second.dialectBanner()->checkAnyway(), Qt::LeftButton);
    EXPECT_TRUE(second.dialectBanner()->isHidden());
    EXPECT_TRUE(editor(*other).localDiagnosticsEnabled());
    EXPECT_TRUE(hub->analysis().analysisOn(other->id()));
    later(3s);
    paste(editor(*other), postgres + u" -- again"_s);
    EXPECT_TRUE(editor(*other).localDiagnosticsEnabled());
}

TEST_F(DialectHook, ChangesWithinTheIntervalAreJudgedOnceOnTheLatestText) {
    auto* tab = newTab(u"SELECT 1"_s); // judged when its editor is made
    SQLEditorController& c = editor(*tab);
    later(500ms);
    paste(c, u"SELECT 2"_s);
    EXPECT_TRUE(hub->dialect().isPending(tab->id()));
    later(500ms);
    paste(c, postgres); // replaces the pending judgement, still due two seconds after the first
    EXPECT_FALSE(tab->dialect().foreign().has_value());
    later(999ms);
    EXPECT_TRUE(hub->dialect().isPending(tab->id()));
    EXPECT_FALSE(tab->dialect().foreign().has_value());
    later(1ms);
    EXPECT_FALSE(hub->dialect().isPending(tab->id()));
    EXPECT_EQ(tab->dialect().foreign(), SQLDialect::postgres); // the latest text, judged once
    EXPECT_FALSE(c.localDiagnosticsEnabled());

    // Closing the tab's editor drops its pending judgement.
    later(100ms);
    paste(c, u"SELECT 3"_s);
    ASSERT_TRUE(hub->dialect().isPending(tab->id()));
    hub->controllers().remove(tab->id());
    EXPECT_FALSE(hub->dialect().isPending(tab->id()));
}

// A script past what is judged hands the pool only that part, as a copy of its own: a worker
// holding a share of the editor's text would make the next key copy all of it. The part judged is
// the one the whole text would give, an accent cut at the limit included.
TEST_F(DialectHook, OnlyTheJudgedPartOfALongScriptGoesToThePool) {
    holdVerdicts();
    struct Case {
        const char* what;
        QString around; // what sits across the limit
    };
    const Case cases[] = {
        {"plain text", u"SELECT 1;\n"_s},
        {"an accent whose mark falls past the limit", u"N'e\u0301'"_s},
    };
    for (const Case& c : cases) {
        QString text = longPlpgsql.repeated(TabDialect::sniffLimit / longPlpgsql.size());
        text.truncate(TabDialect::sniffLimit - 2);
        text += c.around + longPlpgsql;
        const std::size_t before = held.asked.size();
        auto* tab = newTab(text);
        SQLEditorController& editorOfTab = editor(*tab);
        ASSERT_EQ(held.asked.size(), before + 1) << c.what;
        const QString& handed = held.asked.back().first;
        EXPECT_EQ(handed.size(), TabDialect::sniffLimit + 1) << c.what;
        EXPECT_TRUE(text.startsWith(handed)) << c.what;
        EXPECT_EQ(TabDialect::judgedPart(handed), TabDialect::judgedPart(text)) << c.what;
        EXPECT_NE(handed.constData(), editorOfTab.text().constData()) << c.what;
    }
}

TEST_F(DialectHook, ALongScriptShowsAsTSQLUntilItsVerdictArrivesAndStaleVerdictsAreDropped) {
    // Verdicts are held back until the test hands them over.
    holdVerdicts();
    auto& asked = held.asked;
    const auto hand = [&](std::size_t i) {
        auto& [text, promise] = asked.at(i);
        promise->addResult(SQLDialectSniffer::detect(TabDialect::judgedPart(text)));
        promise->finish();
    };

    // The first show asks for a verdict and shows T-SQL meanwhile.
    auto* tab = newTab(longPlpgsql);
    SQLEditorController& c = editor(*tab);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, longPlpgsql);
    EXPECT_TRUE(hub->dialect().isPending(tab->id()));
    EXPECT_TRUE(tab->dialect().tsqlChecksOn());
    EXPECT_TRUE(c.localDiagnosticsEnabled());
    EditorTabView view(*hub, *tab, hub->controllers().controller(*tab), window.get());
    view.show();
    EXPECT_TRUE(view.dialectBanner()->isHidden());

    hand(0);
    ASSERT_TRUE(waitUntil([&] { return !hub->dialect().isPending(tab->id()); }));
    EXPECT_EQ(tab->dialect().foreign(), SQLDialect::postgres);
    EXPECT_FALSE(c.localDiagnosticsEnabled());
    EXPECT_FALSE(hub->analysis().analysisOn(tab->id()));
    EXPECT_FALSE(view.dialectBanner()->isHidden());
    EXPECT_EQ(view.dialectBanner()->text()->text(), u"This looks like PostgreSQL. T-SQL checks are off."_s);

    // A verdict on a text edited since is dropped; the edit's own judgement, put off, decides.
    QSignalSpy judged(&tab->dialect(), &TabDialect::trackerChanged);
    later(3s);
    paste(c, longProcedure);
    ASSERT_EQ(asked.size(), 2u);
    later(500ms);
    paste(c, longProcedure + u"SELECT 1"_s);
    EXPECT_EQ(asked.size(), 2u);
    hand(1);
    settle();
    EXPECT_EQ(judged.count(), 0);
    EXPECT_EQ(tab->dialect().foreign(), SQLDialect::postgres);
    EXPECT_FALSE(c.localDiagnosticsEnabled());
    EXPECT_TRUE(hub->dialect().isPending(tab->id()));

    later(2s);
    ASSERT_TRUE(waitUntil([&] { return asked.size() == 3u; }));
    EXPECT_EQ(asked[2].first, longProcedure + u"SELECT 1"_s);
    hand(2);
    ASSERT_TRUE(waitUntil([&] { return !hub->dialect().isPending(tab->id()); }));
    EXPECT_FALSE(tab->dialect().foreign().has_value());
    EXPECT_TRUE(c.localDiagnosticsEnabled());
    EXPECT_TRUE(hub->analysis().analysisOn(tab->id()));
    EXPECT_TRUE(view.dialectBanner()->isHidden());

    // Checked as T-SQL while a verdict is on its way: the verdict changes nothing.
    later(3s);
    paste(c, longPlpgsql);
    ASSERT_EQ(asked.size(), 4u);
    tab->dialect().checkAsTSQL();
    hand(3);
    ASSERT_TRUE(waitUntil([&] { return !hub->dialect().isPending(tab->id()); }));
    EXPECT_TRUE(tab->dialect().tsqlChecksOn());
    EXPECT_TRUE(view.dialectBanner()->isHidden());

    // A tab whose editor goes away waits for nothing, and its late verdict is dropped.
    auto* other = newTab(longPlpgsql);
    editor(*other);
    ASSERT_EQ(asked.size(), 5u);
    hub->controllers().remove(other->id());
    EXPECT_FALSE(hub->dialect().isPending(other->id()));
    hand(4);
    settle();
    EXPECT_TRUE(other->dialect().tsqlChecksOn());
}

TEST_F(DialectHook, OtherLanguagesNeverShowTheBanner) {
    for (EditorLanguage language : {EditorLanguage::xml, EditorLanguage::json, EditorLanguage::text}) {
        auto* tab = newTab(postgres);
        tab->setLanguage(language);
        later(3s);
        hub->dialect().textChanged(*tab, postgres);
        EXPECT_FALSE(DialectBanner::wanted(*tab));
        EditorTabView view(*hub, *tab, hub->controllers().controller(*tab), window.get());
        EXPECT_TRUE(view.dialectBanner()->isHidden());
        EXPECT_EQ(view.results(), nullptr); // no results area for markup and text
    }
}

// A view may keep its editor past the window and change its text as the window goes: each part the
// editor's hooks reach is still there while the editors' cache is, and none is reached once it is.
TEST_F(DialectHook, AnEditWhileTheWindowIsTakenDownReachesNoFreedPart) {
    auto* going = newTab(u"SELECT 1"_s);
    auto* kept = newTab(u"SELECT 2"_s);
    const std::shared_ptr<SQLEditorController> held = hub->controllers().controller(*kept);
    bool edited = false;
    QObject::connect(&editor(*going), &QObject::destroyed, held.get(), [&] {
        paste(*held, postgres);
        edited = true;
    });
    later(3s);
    hub.reset();
    ASSERT_TRUE(edited);
    EXPECT_EQ(kept->dialect().foreign(), SQLDialect::postgres); // judged while the hub was still whole
    paste(*held, u"SELECT 3"_s);                                // reaches nothing of the hub now
    EXPECT_EQ(held->text(), u"SELECT 3"_s);
}

class LiveValidation : public EditorServerTest {
protected:
    void SetUp() override {
        EditorServerTest::SetUp();
        addRule(u"^oops$"_s, {TdsMessage{102, 1, 15, 2, u"Incorrect syntax near 'oops'."_s, {}}}, true);
    }
    std::vector<SQLDiagnostic> server(const SQLEditorController& c) {
        std::vector<SQLDiagnostic> shown;
        for (const SQLDiagnostic& d : c.diagnostics())
            if (d.source == SQLDiagnostic::Source::server) shown.push_back(d);
        return shown;
    }
    std::size_t checkingSessions() const {
        std::size_t n = 0;
        for (const auto& session : EditorServerTest::server->sessions())
            for (const auto& r : session.requests)
                if (r.text.contains(u"PARSEONLY")) {
                    ++n;
                    break;
                }
        return n;
    }
};

TEST_F(LiveValidation, ServerErrorsReachTheTabsOwnEditorOnly) {
    auto* tab = newTab(u"SELECT 1\noops"_s);
    SQLEditorController& c = editor(*tab);
    ASSERT_TRUE(waitUntil([&] { return !server(c).empty(); }));
    EXPECT_EQ(server(c)[0].message, u"Incorrect syntax near 'oops'."_s);

    // A split: the mirror shows no server diagnostics, also after Parse in the mirror.
    model->split(*tab, SplitOrientation::right);
    auto mirror = hub->mirrors().controller(*tab, 1);
    ASSERT_NE(mirror.get(), &c);
    QCoro::waitFor(hub->validation().parseNow(*tab, *mirror));
    EXPECT_TRUE(server(*mirror).empty());
    EXPECT_FALSE(server(c).empty());
    EXPECT_EQ(messages(*tab->runModel()).back(),
              u"Msg 102, Level 15, Line 2: Incorrect syntax near 'oops'."_s);

    // Fixed text: the marks go.
    c.replace({9, 13}, u"SELECT 2"_s);
    ASSERT_TRUE(waitUntil([&] { return server(c).empty(); }));
    EXPECT_EQ(checkingSessions(), 1u); // one shared checking session
}

TEST_F(LiveValidation, TabsThatCannotBeCheckedSendNothing) {
    auto* xml = newTab(u"oops"_s);
    xml->setLanguage(EditorLanguage::xml);
    editor(*xml);
    auto* unconnected = newTab(u"oops"_s, false);
    SQLEditorController& u = editor(*unconnected);
    u.setDiagnostics({SQLDiagnostic{{0, 4}}}, SQLDiagnostic::Source::server);
    ASSERT_FALSE(server(u).empty());
    hub->validation().textChanged(unconnected->id(), u.text());
    EXPECT_TRUE(server(u).empty()); // old squiggles go when there's nothing to check on
    settle();
    EXPECT_EQ(checkingSessions(), 0u);

    // Switching to SQL checks the text (its view makes the editor an SQL editor).
    EditorTabView view(*hub, *xml, hub->controllers().controller(*xml), window.get());
    xml->setLanguage(EditorLanguage::sql);
    hub->validation().connectionChanged(*xml);
    ASSERT_TRUE(waitUntil([&] { return !server(editor(*xml)).empty(); }));
}

TEST_F(LiveValidation, ParseNowSaysWhenThereIsNothingToCheckOn) {
    auto* tab = newTab(u"oops"_s);
    SQLEditorController& c = editor(*tab);
    tab->dialect().textChanged(u"SELECT now()::date"_s, DialectTracker::Clock::now() + std::chrono::hours(1),
                               EditorLanguage::sql);
    ASSERT_FALSE(tab->dialect().tsqlChecksOn()); // the checks are off: nothing to check on
    QCoro::waitFor(hub->validation().parseNow(*tab, c));
    EXPECT_EQ(messages(*tab->runModel()).back(), u"Choose a connection to check the SQL on the server."_s);
}

TEST_F(LiveValidation, AnEditedConnectionGetsANewSessionAndClosingTabsKeepsIt) {
    auto* a = newTab(u"oops"_s);
    auto* b = newTab(u"SELECT 1\noops"_s);
    ASSERT_TRUE(waitUntil([&] { return !server(editor(*a)).empty() && !server(editor(*b)).empty(); }));
    ASSERT_EQ(hub->validation().sessions().count(), 1);
    const auto before = hub->validation().sessions().sessions.begin().value();

    saved[0].database = u"Sales"_s; // another default database: another key
    ASSERT_TRUE(store->save(saved).has_value());
    hub->validation().connectionEdited(local().id);
    ASSERT_TRUE(waitUntil([&] { return hub->validation().sessions().sessions.begin().value() != before; }));
    EXPECT_EQ(hub->validation().sessions().count(), 1);
    ASSERT_TRUE(waitUntil([&] { return !before->isOpen(); })); // the replaced one is closed

    const auto now = hub->validation().sessions().sessions.begin().value();
    ASSERT_TRUE(waitUntil([&] { return now->isOpen(); }));
    hub->controllers().remove(a->id());
    hub->controllers().remove(b->id());
    EXPECT_EQ(hub->validation().validator(a->id()), nullptr);
    EXPECT_EQ(hub->validation().sessions().count(), 1);
    settle();
    EXPECT_TRUE(now->isOpen());
}

} // namespace
} // namespace orvek::testing
