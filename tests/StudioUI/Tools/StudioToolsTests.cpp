// The studio tools over the explorer's catalog session: endpoints named after the explorer's
// servers, the pending compare request and the picker the presenter shows for it, the database
// lists it reads, and the ER diagram of the current tab.
#include "../GrabPalette.h"
#include "../Sidebar/SidebarTestSupport.h"

#include "StudioUI/Shell/WindowOpener.h"
#include "StudioUI/Tools/SchemaComparePicker.h"
#include "StudioUI/Tools/StudioTools.h"
#include "StudioUI/Tools/StudioToolsPresenter.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// Fixture on the sidebar's catalog session. It starts disconnected: a test that needs the server
// listed in the explorer calls connectLocal() itself, and those that leave it out check the
// disconnected paths.
class StudioToolsRoadTest : public SidebarTest {
protected:
    void SetUp() override {
        SidebarTest::SetUp();
        // One canned reply serves each databases query: a single name column with three rows. In a
        // picker's box they come after the "Choose…" entry, so Sales is index 1, Shop 2 and master
        // 3, and the tests choose by those indexes.
        server->addRule(containing(SchemaComparePicker::databasesQuery(),
                                   {textResult({u"name"_s}, {{u"Sales"_s}, {u"Shop"_s}, {u"master"_s}})}));
    }

    // Counts the databases queries that reached the server, not the lists a picker holds, so a
    // list served from what was already read leaves the number unchanged.
    int pickerReads() const { return countSent(*server, SchemaComparePicker::databasesQuery()); }

    // Returns the texts in box order, the "Choose…" placeholder at index 0 included.
    static QStringList items(const QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    }
    // Null both when no modal was shown and when the latest one isn't a ModalAlert, so callers
    // assert on the pointer before reading it. It points into Modal's own list: fetch it again
    // after each call that may show another modal.
    static const ModalAlert* lastAlert() {
        if (Modal::shown().empty()) return nullptr;
        return std::get_if<ModalAlert>(&Modal::shown().back());
    }
};

} // namespace

TEST_F(StudioToolsRoadTest, EndpointsAreNamedAfterTheExplorersServerWhateverItsState) {
    // Before connecting, the explorer has no name to give for this id and the endpoint falls back
    // to the plain word "server".
    EXPECT_EQ(StudioTools::endpoint(*explorer, saved.id, u"Sales"_s).serverName, u"server"_s);
    connectLocal();
    const DatabaseEndpoint endpoint = StudioTools::endpoint(*explorer, saved.id, u" sales "_s);
    EXPECT_EQ(endpoint.serverName, u"Local"_s);
    EXPECT_EQ(endpoint.database, u" sales "_s); // as given
    // The label joins the two names with a spaced dash. The database's own leading blank is kept,
    // hence two spaces after the dash.
    EXPECT_EQ(endpoint.label(), u"Local \u2014  sales "_s);
}

TEST_F(StudioToolsRoadTest, ACompareSideReadOnADisconnectedServerFailsWithTheExplorersText) {
    // No connectLocal() here. The endpoint below carries the name "Local", but a name isn't
    // enough: the reader needs the server connected in the explorer, and reports its absence as an
    // error value rather than by throwing.
    const SchemaCompareModel::Reader reader = StudioTools::compareReader(*explorer);
    const auto read = QCoro::waitFor(reader(DatabaseEndpoint{saved.id, u"Local"_s, u"Sales"_s}, {}, {}));
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().message, u"That server is no longer connected."_s);
}

TEST_F(StudioToolsRoadTest, ThePresenterShowsOnePickerPerRequestAndClosingItClearsTheRequest) {
    connectLocal();
    StudioTools hub(dataTools);
    StudioToolsPresenter presenter(hub, *explorer, *editor);
    // Declared after the hub and presenter, so it is destroyed first: the window and a picker
    // parented to it go while both are still alive.
    auto hidden = std::make_unique<QWidget>();
    presenter.attach(hidden.get());
    // nullopt asks for a picker with no side preset. The request is stored in the hub even though
    // no window can show it yet.
    hub.comparePicker(std::nullopt);
    settle();
    EXPECT_EQ(presenter.picker(), nullptr) << "a hidden window shows nothing yet";
    ASSERT_TRUE(hub.pendingCompare().has_value());

    // Showing the window is enough to bring up the waiting picker; the request isn't made again.
    hidden->show();
    ASSERT_TRUE(waitUntil([&] { return presenter.picker() != nullptr; }));
    // Kept to tell the pickers apart by address. Once the second request is made the object may be
    // gone, so from there on the pointer is compared and not dereferenced.
    SchemaComparePicker* first = presenter.picker();
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->parentWidget(), hidden.get());

    // A new request replaces the open picker with a fresh one, starting from its side.
    hub.comparePicker(DatabaseEndpoint{saved.id, u"Local"_s, u"Sales"_s});
    // The presenter may hold no picker for a moment during the exchange, so the wait asks for one
    // that is both non-null and different from the first.
    ASSERT_TRUE(waitUntil([&] { return presenter.picker() && presenter.picker() != first; }));
    EXPECT_EQ(presenter.picker()->sourceDB(), std::optional<QString>(u"Sales"_s));
    // Closing a picker clears the request, but the closing of the replaced one must not take the
    // new request with it.
    ASSERT_TRUE(hub.pendingCompare().has_value());

    presenter.picker()->cancelButton()->click();
    settle();
    EXPECT_FALSE(hub.pendingCompare().has_value());
    EXPECT_EQ(presenter.picker(), nullptr);
}

TEST_F(StudioToolsRoadTest, ThePickerOffersConnectedServersAndReadsEachListOnce) {
    connectLocal();
    SchemaComparePicker picker(*explorer, std::nullopt, {}, window.get());
    picker.show();
    // The list is read asynchronously. Until the server's id appears in databases(), the database
    // boxes can't be checked or chosen from.
    ASSERT_TRUE(waitUntil([&] { return picker.databases().contains(saved.id); }));
    // Both sides start on the first server, no database chosen.
    EXPECT_EQ(picker.sourceServer(), std::optional<QUuid>(saved.id));
    EXPECT_EQ(picker.targetServer(), std::optional<QUuid>(saved.id));
    EXPECT_FALSE(picker.sourceDB() || picker.targetDB());
    EXPECT_EQ(items(picker.sourceServerBox()), (QStringList{u"Choose\u2026"_s, u"Local"_s}));
    EXPECT_EQ(items(picker.targetDBBox()),
              (QStringList{u"Choose\u2026"_s, u"Sales"_s, u"Shop"_s, u"master"_s}));
    EXPECT_FALSE(picker.emptyNote()->isVisible());
    EXPECT_FALSE(picker.compareButton()->isEnabled());
    // Both sides stand on the same server, yet one query was sent: the sides share the list kept
    // under the server's id.
    EXPECT_EQ(pickerReads(), 1);

    picker.sourceDBBox()->setCurrentIndex(1); // Sales
    picker.targetDBBox()->setCurrentIndex(2); // Shop
    EXPECT_TRUE(picker.compareButton()->isEnabled());
    // Two swaps must give back the start: Sales/Shop becomes Shop/Sales, then Sales/Shop again. A
    // swap that lost or overwrote a side would show here.
    picker.swapSides();
    picker.swapSides();
    EXPECT_EQ(picker.sourceDB(), std::optional<QString>(u"Sales"_s));
    EXPECT_EQ(picker.targetDB(), std::optional<QString>(u"Shop"_s));
    // Lets queued work run first, so that a read started by the swaps would be sent before the
    // count is taken.
    settle();
    EXPECT_EQ(pickerReads(), 1) << "swapping reads no list again";
}

TEST_F(StudioToolsRoadTest, CompareIsRefusedForOneDatabaseOnOneServerIgnoringCase) {
    connectLocal();
    // An id the explorer doesn't hold. The case that uses it still expects true, so the rule
    // compares the chosen ids and doesn't ask whether the server is connected.
    const QUuid other = QUuid::createUuid();
    struct Case {
        std::optional<QUuid> sourceServer;
        std::optional<QString> sourceDB;
        std::optional<QUuid> targetServer;
        std::optional<QString> targetDB;
        bool enabled;
    };
    // All four values must be set, and the two sides must differ. On one server Sales against
    // sALES is the same database and refused, while Sales against Sales on another server is
    // allowed. In the last row both databases are set, but the missing source server alone refuses
    // it.
    const Case cases[] = {
        {saved.id, u"Sales"_s, saved.id, std::nullopt, false},
        {saved.id, std::nullopt, saved.id, u"Sales"_s, false},
        {saved.id, u"Sales"_s, saved.id, u"sALES"_s, false},
        {saved.id, u"Sales"_s, saved.id, u"Shop"_s, true},
        {saved.id, u"Sales"_s, other, u"Sales"_s, true},
        {std::nullopt, u"Sales"_s, saved.id, u"Shop"_s, false},
    };
    SchemaComparePicker picker(*explorer, std::nullopt, {}, window.get());
    // One picker runs through all cases, so each call has to replace the side whole: a nullopt
    // must clear what the case before it left.
    for (const Case& c : cases) {
        picker.setSource(c.sourceServer, c.sourceDB);
        picker.setTarget(c.targetServer, c.targetDB);
        EXPECT_EQ(picker.canCompare(), c.enabled) << c.sourceDB.value_or(u"-"_s).toStdString() << " / "
                                                  << c.targetDB.value_or(u"-"_s).toStdString();
        // The button is read without letting events run, so it has to follow the setters at once.
        EXPECT_EQ(picker.compareButton()->isEnabled(), c.enabled);
    }
}

TEST_F(StudioToolsRoadTest, CompareHandsBothSidesOnAndTheTabOpensOnTheTarget) {
    connectLocal();
    // The callback writes here by reference, so the vector is declared before the picker and
    // outlives it.
    std::vector<std::pair<DatabaseEndpoint, DatabaseEndpoint>> compared;
    SchemaComparePicker picker(
        *explorer, DatabaseEndpoint{saved.id, u"Local"_s, u"Sales"_s},
        [&](const DatabaseEndpoint& s, const DatabaseEndpoint& t) { compared.emplace_back(s, t); },
        window.get());
    // open() returns while the picker is still up, which lets the test go on to drive it.
    picker.open();
    // A kept name the list doesn't hold stays the side's choice, shown as such.
    picker.setTarget(saved.id, u"Elsewhere"_s);
    EXPECT_EQ(picker.targetDBBox()->currentText(), u"Elsewhere"_s);
    // Return acts as the compare button: it hands over the sides and closes the picker.
    QTest::keyClick(&picker, Qt::Key_Return);
    ASSERT_EQ(compared.size(), 1u);
    EXPECT_EQ(compared[0].first, (DatabaseEndpoint{saved.id, u"Local"_s, u"Sales"_s}));
    // setTarget() got only an id and a database; the server name "Local" is filled in from the
    // explorer.
    EXPECT_EQ(compared[0].second, (DatabaseEndpoint{saved.id, u"Local"_s, u"Elsewhere"_s}));
    EXPECT_FALSE(picker.isVisible());
}

TEST_F(StudioToolsRoadTest, WithoutAConnectedServerThePickerSaysSoAndAFailedListIsShownInRed) {
    SchemaComparePicker empty(*explorer, std::nullopt, {}, window.get());
    empty.show();
    // A widget counts as visible only once its window is shown, so show() has to come before this
    // check.
    EXPECT_TRUE(empty.emptyNote()->isVisible());
    EXPECT_EQ(items(empty.sourceServerBox()), QStringList{u"Choose\u2026"_s});
    EXPECT_FALSE(empty.compareButton()->isEnabled());

    // A preset on a server the explorer doesn't hold: its list read fails with the explorer's text.
    SchemaComparePicker failing(*explorer, DatabaseEndpoint{saved.id, u"Local"_s, u"Sales"_s}, {},
                                window.get());
    failing.show();
    // The failure arrives asynchronously, like a list would.
    ASSERT_TRUE(waitUntil([&] { return failing.error().has_value(); }));
    EXPECT_EQ(*failing.error(), u"That server is no longer connected."_s);
    EXPECT_TRUE(failing.errorLabel()->isVisible());
    // A failed read leaves no entry, so an empty list can't be mistaken for one that was read. The
    // preset side stays chosen all the same.
    EXPECT_FALSE(failing.databases().contains(saved.id));
    EXPECT_EQ(failing.sourceServer(), std::optional<QUuid>(saved.id));
}

TEST_F(StudioToolsRoadTest, TheCurrentTabsDiagramConnectsItsServerFirstAndFallsBackToMaster) {
    StudioTools hub(dataTools);
    // A reference to the recorder's own vector, so its size grows with each diagram opened below.
    const std::vector<RecordingDataTools::Diagram>& drawn = dataTools.diagrams;

    // No tab: the alert says where diagrams come from.
    QCoro::waitFor(hub.openDiagramForCurrentTab(*editor, *explorer, window.get()));
    ASSERT_NE(lastAlert(), nullptr);
    EXPECT_EQ(lastAlert()->text, u"ER Diagram"_s);
    EXPECT_EQ(
        lastAlert()->informativeText,
        u"Open a query tab on the database first, or right-click a database in Object Explorer \u25B8 ER Diagram."_s);
    EXPECT_TRUE(drawn.empty());

    // A tab on the saved connection without a database; the explorer hasn't connected the server.
    editor->newTab(saved.id, std::nullopt, QString());
    // Precondition for the next step: the server must be absent here, or its later presence would
    // not prove that the diagram call connected it.
    ASSERT_FALSE(explorer->server(saved.id).has_value());
    QCoro::waitFor(hub.openDiagramForCurrentTab(*editor, *explorer, window.get()));
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(std::make_pair(drawn[0].serverID, drawn[0].database), std::make_pair(saved.id, u"master"_s));
    EXPECT_TRUE(explorer->server(saved.id).has_value()) << "the server is now listed in the explorer";

    editor->newTab(saved.id, u"Sales"_s, QString());
    QCoro::waitFor(hub.openDiagramForCurrentTab(*editor, *explorer, window.get()));
    ASSERT_EQ(drawn.size(), 2u);
    // The new tab has become the current one, and its own database is used instead of the master
    // fallback.
    EXPECT_EQ(drawn[1].database, u"Sales"_s);
}

TEST_F(StudioToolsRoadTest, ADiagramWhoseServerWontConnectEndsInAnAlert) {
    StudioTools hub(dataTools);
    SavedConnection refusing = saved;
    // A fresh id makes this a second connection beside the copied one, so the explorer can't
    // answer with the server it knows under the saved id.
    refusing.id = QUuid::createUuid();
    refusing.name = u"Gone"_s;
    refusing.port = 1; // nothing listens there
    ASSERT_TRUE(env.connectionStore->save({saved, refusing}).has_value());
    editor->newTab(refusing.id, u"Sales"_s, QString());
    // Drops earlier modals, so the alert read below can only come from this call.
    Modal::clearShown();
    QCoro::waitFor(hub.openDiagramForCurrentTab(*editor, *explorer, window.get()));
    EXPECT_TRUE(dataTools.diagrams.empty());
    ASSERT_NE(lastAlert(), nullptr);
    EXPECT_EQ(lastAlert()->text, u"ER Diagram"_s);
    // The explorer's own error text comes first, and the general sentence with the connection's
    // name stands in when it has none. The text of a refused connection isn't fixed, so it is read
    // back instead of written out.
    const QString expected = explorer->lastError().value_or(u"Couldn't connect to Gone."_s);
    EXPECT_EQ(lastAlert()->informativeText, expected);
}

TEST_F(StudioToolsRoadTest, GrabsThePickerLightAndDark) {
    GrabPairs grabs;
    connectLocal();
    SchemaComparePicker picker(*explorer, DatabaseEndpoint{saved.id, u"Local"_s, u"Sales"_s}, {},
                               window.get());
    picker.show();
    // Index 2 (Shop) exists only after the list has been read.
    ASSERT_TRUE(waitUntil([&] { return picker.databases().contains(saved.id); }));
    picker.targetDBBox()->setCurrentIndex(2);
    settle(2);
    grabs.keep(picker.grab(), u"compare-picker-light"_s);
    picker.setPalette(grabDarkPalette());
    settle(2);
    grabs.keep(picker.grab(), u"compare-picker-dark"_s);
    // Built while the server is still connected but shown only after the disconnect.
    SchemaComparePicker empty(*explorer, std::nullopt, {}, window.get());
    QCoro::waitFor(explorer->disconnect(saved.id));
    empty.show();
    settle(2);
    grabs.keep(empty.grab(), u"compare-picker-empty-light"_s);
}
