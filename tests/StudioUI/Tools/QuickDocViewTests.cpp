// The quick documentation card over loaders that answer at once: what each kind of object shows,
// in order, the three states, and a load that lands after the card is gone.
#include "../GrabPalette.h"
#include "StudioUI/Tools/QuickDocPopover.h"
#include "StudioUI/Tools/QuickDocView.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

// Wraps one fixed answer as a loader. The answer can be a document, std::nullopt for nothing
// found, or an error text, and each call of the loader hands out a fresh copy of it.
QuickDocView::Load quickDocAnswer(QuickDocView::Loaded loaded) {
    return [loaded]() -> QCoro::Task<QuickDocView::Loaded> {
        // The inner lambda captures nothing and takes the answer as a parameter, because a
        // coroutine copies its parameters into its own frame. A capture would live in the closure
        // object instead, and reading it after that object is gone would be invalid. The body
        // awaits nothing, so it runs straight to its result.
        return [](QuickDocView::Loaded loaded) -> QCoro::Task<QuickDocView::Loaded> {
            co_return loaded;
        }(loaded);
    };
}

// One table that reaches each section of the card. Its values are picked for their edge cases, and
// the expected lines in the table test are written against them, so a change here has to be made
// there too.
QuickDoc quickDocTable() {
    QuickDoc doc;
    // The closing bracket in the name has to come out doubled in the title, as [Order]]Lines].
    doc.lookup.object = {u"Shop"_s, u"dbo"_s, u"Order]Lines"_s};
    doc.lookup.typeCode = u"U"_s;
    doc.lookup.rowCount = 1234567;
    doc.lookup.created = u"2026-11-07 14:30:00"_s;
    doc.lookup.description = u"One line per product & order"_s;
    TableDetail t;
    t.schema = u"dbo"_s;
    t.name = u"Order]Lines"_s;
    // The third value of a column is whether it takes null. The fourth, set for Line alone, adds
    // "identity" after the type.
    t.columns = {{u"OrderId"_s, u"int"_s, false},
                 {u"Line"_s, u"int"_s, false, true},
                 {u"ProductId"_s, u"int"_s, true},
                 {u"Note"_s, u"nvarchar(200)"_s, true}};
    t.primaryKey =
        KeyDetail{u"PK_OrderLines"_s, KeyDetail::Kind::primaryKey, true, {{u"OrderId"_s}, {u"Line"_s}}};
    t.uniques = {KeyDetail{u"UQ_Note"_s, KeyDetail::Kind::unique, false, {{u"Note"_s}}}};
    // The first flag makes the index unique and gives "UQ IX"; the second is off, so "clustered"
    // is not printed as it is for the primary key.
    t.indexes = {IndexDetail{u"IX_Product"_s, true, false, {{u"ProductId"_s}, {u"OrderId"_s}}}};
    // OrderId is in FK_Order and in FK_Again. Its row still carries a single "FK" marker, whose
    // tip names dbo.Orders because FK_Order comes first in this list.
    t.foreignKeys = {
        ForeignKeyDetail{u"FK_Order"_s, {u"OrderId"_s}, u"dbo"_s, u"Orders"_s, {u"Id"_s}},
        ForeignKeyDetail{u"FK_Product"_s, {u"ProductId"_s}, u"sales"_s, u"Products"_s, {u"Id"_s}},
        ForeignKeyDetail{u"FK_Again"_s, {u"OrderId"_s}, u"dbo"_s, u"Archive"_s, {u"Id"_s}}};
    doc.table = t;
    return doc;
}

// Owns at most one card at a time. A test builds it through shown(), or by hand when it needs the
// loading state, and may delete it early; TearDown removes whatever is left.
class QuickDocViewTest : public ::testing::Test {
protected:
    void TearDown() override { delete view.data(); }
    QuickDocView& shown(QuickDocView::Load load) {
        view = new QuickDocView(std::move(load));
        view->show();
        // Gives the load up to four rounds of events to land. The card is returned even if it is
        // still loading, so a test that depends on the outcome checks the state or the lines
        // itself.
        for (int i = 0; i < 4 && view->state() == QuickDocView::State::loading; ++i)
            QCoreApplication::processEvents();
        return *view;
    }
    // Becomes null when the card is deleted, so TearDown after a test's own delete is a delete of
    // null, which does nothing.
    QPointer<QuickDocView> view;
};

TEST_F(QuickDocViewTest, TypeNamesFollowTheCatalogsCodesExactly) {
    // Matching is case-sensitive: "U" is a table, while "u" falls through to the form for unknown
    // codes, which shows the code itself in brackets.
    const std::pair<QString, QString> cases[] = {
        {u"U"_s, u"Table"_s},
        {u"S"_s, u"System table"_s},
        {u"V"_s, u"View"_s},
        {u"P"_s, u"Stored procedure"_s},
        {u"PC"_s, u"Stored procedure"_s},
        {u"X"_s, u"Extended procedure"_s},
        {u"FN"_s, u"Scalar function"_s},
        {u"FS"_s, u"Scalar function"_s},
        {u"IF"_s, u"Inline table-valued function"_s},
        {u"TF"_s, u"Table-valued function"_s},
        {u"FT"_s, u"Table-valued function"_s},
        {u"AF"_s, u"Aggregate function"_s},
        {u"TR"_s, u"Trigger"_s},
        {u"TA"_s, u"Trigger"_s},
        {u"SN"_s, u"Synonym"_s},
        {u"SO"_s, u"Sequence"_s},
        {u"u"_s, u"Object (u)"_s},
        {u"SQ"_s, u"Object (SQ)"_s},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(QuickDocView::typeName(code), name) << code.toStdString();
}

TEST_F(QuickDocViewTest, ATableShowsItsFactsColumnsKeysAndForeignKeysInOrder) {
    QuickDocView& card = shown(quickDocAnswer(quickDocTable()));
    ASSERT_EQ(card.state(), QuickDocView::State::shown);
    // Tabs separate the cells of a row, and an empty first cell stays, so Note, which is in no
    // key, starts with a tab. OrderId is in the primary key and in a foreign key and gets "PK FK".
    // The row count is formatted with the default locale here as well, so the test holds whatever
    // digit grouping the machine uses.
    const QStringList expected = {
        u"[Shop].[dbo].[Order]]Lines]"_s,
        u"Table"_s,
        u"One line per product & order"_s,
        u"Rows\t"_s + QLocale().toString(qlonglong(1234567)),
        u"Created\t2026-11-07 14:30:00"_s,
        u"Columns"_s,
        u"PK FK\tOrderId\tint\tnot null"_s,
        u"PK\tLine\tint identity\tnot null"_s,
        u"FK\tProductId\tint\tnull"_s,
        u"\tNote\tnvarchar(200)\tnull"_s,
        u"Indexes"_s,
        u"PK clustered  PK_OrderLines  (OrderId, Line)"_s,
        u"UQ  UQ_Note  (Note)"_s,
        u"UQ IX  IX_Product  (ProductId, OrderId)"_s,
        u"Foreign keys"_s,
        u"FK_Order  (OrderId) \u2192 dbo.Orders"_s,
        u"FK_Product  (ProductId) \u2192 sales.Products"_s,
        u"FK_Again  (OrderId) \u2192 dbo.Archive"_s,
    };
    EXPECT_EQ(card.lines(), expected) << card.lines().join(u'|').toStdString();
    // A column in two foreign keys names the first one's table.
    EXPECT_EQ(card.markerTips(), (QStringList{u"Primary key"_s, u"Foreign key to dbo.Orders"_s,
                                              u"Primary key"_s, u"Foreign key to sales.Products"_s}));
    EXPECT_EQ(card.width(), QuickDocView::cardWidth);
    // Taller than the least: every section is shown and measured, up to the most.
    EXPECT_GT(card.height(), 300);
    EXPECT_LE(card.height(), QuickDocView::maximumHeight);
    // isVisible is true only if the label and all its parents are shown, so a section that was
    // built but left hidden fails here.
    for (QLabel* label : card.findChildren<QLabel*>())
        EXPECT_TRUE(label->isVisible()) << label->text().toStdString();
    // findChild also finds hidden children, so the loading bar has to be gone from the card, not
    // just hidden.
    EXPECT_FALSE(card.findChild<QProgressBar*>());
}

TEST_F(QuickDocViewTest, RoutinesTriggersAndSynonymsShowWhatTheirLoadFilled) {
    QStringList body;
    for (int i = 1; i <= 21; ++i)
        body << u"line %1"_s.arg(i);
    struct Case {
        const char* what;
        QuickDoc doc;
        QStringList lines;
    };
    QuickDoc procedure;
    procedure.lookup.object = {u"Shop"_s, u"dbo"_s, u"PlaceOrder"_s};
    procedure.lookup.typeCode = u"P"_s;
    procedure.lookup.description = QString(); // empty: no line
    procedure.parameters = {{u"@CustomerId"_s, u"int"_s}, {u"@OrderId"_s, u"int"_s, true}};
    // The head holds 20 of the 21 lines, so the card ends with 21 - 20 = 1 more line. The trigger
    // below has 2 of 2 and gets no such ending.
    procedure.definitionHead = body.mid(0, 20);
    procedure.definitionLines = 21;
    QuickDoc trigger;
    trigger.lookup.object = {u"Shop"_s, u"dbo"_s, u"trg_Audit"_s};
    trigger.lookup.typeCode = u"TR"_s;
    trigger.lookup.parentName = u"Orders"_s;
    trigger.lookup.modified = u"2026-11-08 09:00:00"_s;
    trigger.definitionHead = {u"CREATE TRIGGER trg_Audit"_s, u"ON dbo.Orders AFTER UPDATE AS"_s};
    trigger.definitionLines = 2;
    QuickDoc synonym;
    synonym.lookup.object = {u"Shop"_s, u"dbo"_s, u"Clients"_s};
    synonym.lookup.typeCode = u"SN"_s;
    synonym.lookup.baseObject = u"[Shop].[dbo].[Customers]"_s;
    const Case cases[] = {
        {"procedure",
         procedure,
         {u"[Shop].[dbo].[PlaceOrder]"_s, u"Stored procedure"_s, u"Parameters"_s, u"@CustomerId  int"_s,
          u"@OrderId  int  OUTPUT"_s, u"Definition"_s, body.mid(0, 20).join(u'\n'),
          u"\u2026 1 more lines"_s}},
        {"trigger",
         trigger,
         {u"[Shop].[dbo].[trg_Audit]"_s, u"Trigger on dbo.Orders"_s, u"Modified\t2026-11-08 09:00:00"_s,
          u"Definition"_s, u"CREATE TRIGGER trg_Audit\nON dbo.Orders AFTER UPDATE AS"_s}},
        {"synonym",
         synonym,
         {u"[Shop].[dbo].[Clients]"_s, u"Synonym"_s, u"Synonym for\t[Shop].[dbo].[Customers]"_s}},
    };
    for (const Case& c : cases) {
        QuickDocView& card = shown(quickDocAnswer(c.doc));
        EXPECT_EQ(card.lines(), c.lines) << c.what << ": " << card.lines().join(u'|').toStdString();
        // shown() overwrites the pointer without freeing the card it held, so each round deletes
        // its own. The reference `card` is invalid from here on.
        delete view.data();
    }
}

TEST_F(QuickDocViewTest, NothingOrAnErrorShowsItsMessageAndNeverLoadsAgain) {
    struct Case {
        const char* what;
        QuickDocView::Loaded loaded;
        QString message;
    };
    // The first case is a load that worked and found no object; the second is a load that failed,
    // whose text is shown unchanged.
    const Case cases[] = {
        {"nothing", QuickDocView::Loaded(std::nullopt), u"No such object (or this login can't see it)."_s},
        {"error", std::unexpected(u"That server is no longer connected."_s),
         u"That server is no longer connected."_s},
    };
    for (const Case& c : cases) {
        QuickDocView& card = shown(quickDocAnswer(c.loaded));
        EXPECT_EQ(card.state(), QuickDocView::State::message) << c.what;
        EXPECT_EQ(card.lines(), QStringList{c.message}) << c.what;
        // Hiding and showing sends the card a second show event, after which it must still hold
        // its message and have no loading bar.
        card.hide();
        card.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(card.state(), QuickDocView::State::message) << c.what;
        EXPECT_FALSE(card.findChild<QProgressBar*>()) << c.what;
        delete view.data();
    }
}

TEST_F(QuickDocViewTest, ALoadThatLandsAfterTheCardClosedIsDropped) {
    bool landed = false;
    QuickDocView::Load late = [&landed]() -> QCoro::Task<QuickDocView::Loaded> {
        return [](bool* landed) -> QCoro::Task<QuickDocView::Loaded> {
            QTimer timer;
            timer.setSingleShot(true);
            // A zero timeout fires from the event loop, not inside start(), so the card is still
            // loading when show() returns and the test can delete it in the middle of the load.
            timer.start(0);
            co_await timer;
            *landed = true;
            co_return QuickDocView::Loaded(quickDocTable());
        }(&landed);
    };
    view = new QuickDocView(late);
    view->show();
    EXPECT_EQ(view->state(), QuickDocView::State::loading);
    EXPECT_TRUE(view->findChild<QProgressBar*>());
    delete view.data();
    // The coroutine has its own frame and goes on without the card. `landed` is a local of the
    // test, so the loop keeps it in scope while waiting, for at most five rounds.
    for (int i = 0; i < 5 && !landed; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(1);
    }
    // Shows that the load really finished after the delete; without this the test could pass with
    // the late answer not yet delivered.
    EXPECT_TRUE(landed);
}

TEST_F(QuickDocViewTest, GrabLightAndDark) {
    GrabPairs grabs;
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    // Copied before the loop changes the application's palette, so that the last line can put it
    // back for tests that run later in the same process.
    const QPalette light = QApplication::style()->standardPalette();
    for (const auto& [name, palette] :
         {std::pair{u"light"_s, light}, std::pair{u"dark"_s, grabDarkPalette()}}) {
        QApplication::setPalette(palette);
        QuickDocView& card = shown(quickDocAnswer(quickDocTable()));
        QApplication::processEvents();
        grabs.keep(card.grab(), u"quick-doc-card-"_s + name);
        delete view.data();
    }
    QApplication::setPalette(light);
}

} // namespace
} // namespace orvek::testing
