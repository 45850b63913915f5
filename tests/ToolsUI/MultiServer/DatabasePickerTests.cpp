// Ticking databases for a run on several servers: the picks as values, and the picker over the real
// model reading one server's databases from the test server while another fails to connect.

#include "../Support/ToolViewTestSupport.h"

#include "AppLogic/MultiServer/MultiServerQueryModel.h"
#include "SQLClient/FreeTDSConnection.h"
#include "TextKit/ManualTimeSource.h"
#include "ToolsUI/MultiServer/DatabasePickerView.h"
#include "ToolsUI/Tools/ToolLabel.h"
#include "support/TdsTestServer.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace orvek;
using namespace orvek::testing;
using namespace orvek::test;
using namespace Qt::Literals::StringLiterals;

namespace {

SavedConnection pickerServer(const QString& name, qint64 port = 1433) {
    return SavedConnection(QUuid::createUuid(), name, u"127.0.0.1"_s, port, u"sa"_s, std::nullopt, false,
                           false, std::nullopt, ConnectionColorTag::none);
}

std::vector<QString> chosenFor(const MultiServerScope& scope, const QUuid& id) {
    const auto& chosen = std::get<MultiServerScopes::Chosen>(scope);
    const auto found = chosen.databases.find(id);
    return found == chosen.databases.end() ? std::vector<QString>{u"<none>"_s} : found->second;
}

TEST(DatabasePicksValue, ScopeFollowsTheLoadedListOrElseCharacterCodes) {
    const SavedConnection a = pickerServer(u"A"_s), b = pickerServer(u"B"_s), hidden = pickerServer(u"H"_s);
    DatabasePicks picks;
    for (const QString& n : {u"C"_s, u"A"_s, u"Old"_s})
        picks.set(true, a.id, n);
    for (const QString& n : {u"b"_s, u"A"_s, u"a"_s})
        picks.set(true, b.id, n);
    picks.set(true, hidden.id, u"X"_s);
    std::map<QUuid, DatabaseList> lists;
    lists[a.id] = DatabaseList{DatabaseList::State::loaded, {u"A"_s, u"B"_s, u"C"_s}, {}};
    lists[b.id] = DatabaseList{DatabaseList::State::failed, {}, u"Login failed"_s};
    const MultiServerScope scope = picks.scope({a, b}, lists);
    EXPECT_EQ(chosenFor(scope, a.id), (std::vector<QString>{u"A"_s, u"C"_s}));
    EXPECT_EQ(chosenFor(scope, b.id), (std::vector<QString>{u"A"_s, u"a"_s, u"b"_s}));
    EXPECT_EQ(chosenFor(scope, hidden.id), std::vector<QString>{u"<none>"_s})
        << "not shown, not in the scope";
    EXPECT_EQ(picks.count({a, b}), 6) << "ticks the list no longer holds still count";

    // Unticking the last database keeps an empty entry: no count, no scope entry.
    picks.setAll(false, a.id, {u"A"_s, u"B"_s, u"C"_s});
    ASSERT_TRUE(picks.byServer.contains(a.id));
    EXPECT_TRUE(picks.byServer.at(a.id).isEmpty());
    EXPECT_EQ(chosenFor(picks.scope({a}, lists), a.id), std::vector<QString>{u"<none>"_s});
    // All on a server with stale ticks leaves exactly the listed names.
    picks.set(true, a.id, u"Old"_s);
    picks.setAll(true, a.id, {u"A"_s, u"B"_s});
    EXPECT_EQ(picks.byServer.at(a.id), (QSet<QString>{u"A"_s, u"B"_s}));
    EXPECT_TRUE(picks.isOn(hidden.id, u"X"_s)) << "other servers untouched";
    // Off without an entry does nothing.
    picks.set(false, QUuid::createUuid(), u"Z"_s);
    EXPECT_EQ(picks.byServer.size(), 3u);
}

TEST(DatabasePicksValue, PatternsTickWholeNamesIgnoringCase) {
    const QUuid id = QUuid::createUuid();
    const std::vector<QString> names{
        u"Shop"_s,          u"SHOP_EU"_s,      u"shop"_s,    u"MyShop"_s, u"Sales_archive"_s,
        u"sales_ARCHIVE"_s, u"Salesarchive"_s, u"archive"_s, u"[db]"_s,   u"axb"_s};
    struct Case {
        QString pattern;
        QSet<QString> ticked;
    };
    const Case cases[] = {
        {u"shop%"_s, {u"Shop"_s, u"SHOP_EU"_s, u"shop"_s}},
        {u"*_archive"_s, {u"Sales_archive"_s, u"sales_ARCHIVE"_s, u"Salesarchive"_s}},
        {u"[db]"_s, {u"[db]"_s}},
        {u"a.b"_s, {}},
        {u" Shop% , *_archive "_s,
         {u"Shop"_s, u"SHOP_EU"_s, u"shop"_s, u"Sales_archive"_s, u"sales_ARCHIVE"_s, u"Salesarchive"_s}},
        {u","_s, {}},
    };
    for (const Case& c : cases) {
        DatabasePicks picks;
        picks.tick(c.pattern, id, names);
        const QSet<QString> got = picks.byServer.contains(id) ? picks.byServer.at(id) : QSet<QString>{};
        EXPECT_EQ(got, c.ticked) << c.pattern.toStdString();
        EXPECT_EQ(picks.byServer.contains(id), !c.ticked.isEmpty()) << "an entry only when a name matches";
    }
}

class DatabasePickerTest : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<TdsTestServer>();
        server->addRule({u"^SET ANSI_NULLS ON;"_s, true, {}});
        for (int spid = 51; spid < 80; ++spid) {
            TdsResultSet set;
            set.columns = {{u"spid"_s, TdsType::SmallInt}};
            set.rows = {{QVariant(qlonglong(spid))}};
            server->addRule({u"SELECT @@SPID AS spid"_s, false, {set}, 1});
        }
        TdsResultSet names;
        names.columns = {{u"name"_s, TdsType::NVarChar, 256}};
        for (const char* n : {"MyShop", "Shop", "SHOP_EU", "shop"})
            names.rows.push_back({QString::fromLatin1(n)});
        server->addRule({QString::fromUtf16(MultiServerScopeRules::userDatabasesQuery), false, {names}});
        ASSERT_TRUE(server->start());
        local = pickerServer(u"Local"_s, server->port());
        broken = pickerServer(u"Broken"_s);
        auto connect = [this](SavedConnection s, std::optional<QString>) -> QCoro::Task<ConnectResult> {
            if (s.id == broken.id) ++brokenAttempts;
            if (s.id == broken.id)
                co_return std::unexpected(SQLError::driver(u"Unable to connect: Broken is unreachable"_s));
            ConnectionConfig c(u"127.0.0.1"_s, server->port(), server->options().user,
                               server->options().password, std::nullopt, false, false, u"OrvekTests"_s);
            auto opened = co_await FreeTDSConnection::connect(c);
            if (!opened) co_return std::unexpected(opened.error());
            co_return SharedConnection<StreamingSQLConnection>{opened->pointer};
        };
        model = std::make_unique<MultiServerQueryModel>(connect, nullptr, nullptr, 4,
                                                        orvek::testing::ManualTimeSource::make());
    }
    void TearDown() override {
        view.reset();
        model.reset();
        settleTools();
    }
    DatabasePickerView& show() {
        view = std::make_unique<DatabasePickerView>(*model, std::vector<SavedConnection>{local, broken},
                                                    DatabasePicks{});
        view->resize(500, 500);
        view->show();
        const auto settled = [this] {
            for (const auto& [id, list] : model->databaseLists())
                if (list.state == DatabaseList::State::loading) return false;
            return model->databaseLists().size() == 2;
        };
        settleUntil(settled);
        return *view;
    }

    std::unique_ptr<TdsTestServer> server;
    SavedConnection local, broken;
    int brokenAttempts = 0;
    std::unique_ptr<MultiServerQueryModel> model;
    std::unique_ptr<DatabasePickerView> view;
};

TEST_F(DatabasePickerTest, ListsEachServersDatabasesAndCountsTicks) {
    DatabasePickerView& v = show();
    ASSERT_TRUE(v.checkBox(local.id, u"Shop"_s));
    EXPECT_EQ(v.footer()->text(), u"0 databases ticked"_s);
    int changes = 0;
    QObject::connect(&v, &DatabasePickerView::picksChanged, [&] { ++changes; });
    v.checkBox(local.id, u"MyShop"_s)->click();
    EXPECT_EQ(v.footer()->text(), u"1 database ticked"_s);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(v.picks().isOn(local.id, u"MyShop"_s));

    EXPECT_FALSE(v.tickButton()->isEnabled());
    QTest::keyClicks(v.patternField(), u"  \t"_s);
    EXPECT_FALSE(v.tickButton()->isEnabled()) << "blanks only";
    v.patternField()->setText(u","_s);
    EXPECT_TRUE(v.tickButton()->isEnabled());
    v.tickButton()->click();
    EXPECT_EQ(v.footer()->text(), u"1 database ticked"_s);
    v.patternField()->setText(u"shop%"_s);
    v.tickButton()->click();
    EXPECT_EQ(v.footer()->text(), u"4 databases ticked"_s) << "Shop, SHOP_EU and shop, with MyShop kept";
    EXPECT_TRUE(v.checkBox(local.id, u"SHOP_EU"_s)->isChecked());
    EXPECT_EQ(v.patternField()->text(), u"shop%"_s) << "the text stays";
    grabTool(v, u"database-picker"_s);
}

TEST_F(DatabasePickerTest, AServerThatFailsShowsItsMessageAndTryAgain) {
    DatabasePickerView& v = show();
    const DatabaseList& list = model->databaseLists().at(broken.id);
    ASSERT_EQ(list.state, DatabaseList::State::failed);
    bool message = false, again = false;
    for (ToolLabel* l : v.section(1)->findChildren<ToolLabel*>())
        message = message || (l->text() == list.error && l->tone() == ToolLabel::Tone::failure);
    QPushButton* retry = nullptr;
    for (QPushButton* b : v.section(1)->findChildren<QPushButton*>())
        if (b->text() == u"Try Again") retry = b;
    again = retry != nullptr;
    EXPECT_TRUE(message);
    ASSERT_TRUE(again);
    EXPECT_TRUE(v.section(1)->findChildren<QCheckBox*>().isEmpty());
    // Ticking by pattern skips a server without a loaded list.
    v.patternField()->setText(u"%"_s);
    v.tickButton()->click();
    EXPECT_FALSE(v.picks().byServer.contains(broken.id));
    EXPECT_EQ(v.footer()->text(), u"4 databases ticked"_s);
    EXPECT_EQ(brokenAttempts, 1);
    retry->click();
    settleTools();
    EXPECT_EQ(brokenAttempts, 2) << "Try Again reads the list again";
}

TEST_F(DatabasePickerTest, AllAndNoneActOnTheirServerOnly) {
    DatabasePickerView& v = show();
    QPushButton *all = nullptr, *none = nullptr;
    for (QPushButton* b : v.section(0)->findChildren<QPushButton*>()) {
        if (b->text() == u"All") all = b;
        if (b->text() == u"None") none = b;
    }
    ASSERT_TRUE(all && none);
    all->click();
    EXPECT_EQ(v.footer()->text(), u"4 databases ticked"_s);
    none->click();
    EXPECT_EQ(v.footer()->text(), u"0 databases ticked"_s);
    EXPECT_TRUE(v.picks().byServer.contains(local.id)) << "None leaves an empty entry";
}

} // namespace
