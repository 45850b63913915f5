/*
 * Checks how explorer rows are worded, drawn and hit-tested. The first two tests call static
 * functions with hand-made input. The rest connect a model to the scripted server from the shared
 * fixture, take rows from it, and pass them through the row view's layout; the rectangles that
 * come back then serve as places to click, to ask for tooltips or to sample pixels. Layout, height
 * and tooltip must therefore be given the same rectangle and font, or the points no longer match
 * what they are meant to hit.
 */
#include "SidebarTestSupport.h"

#include "OrvekUI/Style/ExplorerIcons.h"
#include "StudioUI/Sidebar/ExplorerRowView.h"

using namespace orvek;
using namespace orvek::testing;

namespace {

// Builds a column item with a fixed name. The name appears in none of the expected subtitles, so a
// case turns on the detail it passes in alone.
ExplorerItem column(CatalogRow detail) {
    ExplorerItem item;
    item.kind = ExplorerItemKind::column;
    item.name = u"Id"_s;
    item.detail = std::move(detail);
    return item;
}

} // namespace

// A flag counts as set when its text is exactly "1". The third column case shows it: is_identity
// "2" and nullable "true" both read as unset, giving "(int, not null)" with no identity part.
TEST(ExplorerRowView, subtitlesReadFlagsOnlyWhenExactlyOne) {
    struct Case {
        ExplorerItem item;
        std::optional<QString> subtitle;
    };
    ExplorerItem parameter;
    parameter.kind = ExplorerItemKind::parameter;
    parameter.detail = {{u"data_type"_s, u"int"_s}, {u"is_output"_s, u"1"_s}};
    ExplorerItem session;
    session.kind = ExplorerItemKind::xeSession;
    session.detail = {{u"running"_s, u"true"_s}};
    ExplorerItem running = session;
    // Replaces the whole detail of the copy, so the two sessions differ in the spelling of one
    // flag: "true" gives no subtitle, "1" gives "running".
    running.detail = {{u"running"_s, u"1"_s}};
    ExplorerItem job;
    job.kind = ExplorerItemKind::jobActivity;
    job.detail = {{u"status"_s, u"Executing"_s}};
    // An empty optional means that no subtitle is drawn at all. A column without a data type gets
    // that rather than empty brackets.
    const Case cases[] = {
        {column({{u"data_type"_s, u"int"_s}, {u"is_identity"_s, u"1"_s}, {u"nullable"_s, u"0"_s}}),
         u"(int, identity, not null)"_s},
        {column({{u"data_type"_s, u"int"_s}, {u"nullable"_s, u"1"_s}}), u"(int, null)"_s},
        {column({{u"data_type"_s, u"int"_s}, {u"is_identity"_s, u"2"_s}, {u"nullable"_s, u"true"_s}}),
         u"(int, not null)"_s},
        {column({}), std::nullopt},
        {parameter, u"(int, output)"_s},
        {session, std::nullopt},
        {running, u"running"_s},
        {job, u"Executing"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExplorerRowView::subtitle(c.item), c.subtitle)
            << ExplorerItemKinds::rawValue(c.item.kind).toStdString();
}

TEST(ExplorerRowView, symbolsFollowTheNodeKind) {
    // One kind for each symbol under test. The alert kind expects the plain "doc" symbol.
    const std::pair<ExplorerItemKind, const char16_t*> cases[] = {
        {ExplorerItemKind::databaseSnapshot, u"cylinder"},
        {ExplorerItemKind::applicationRole, u"person.2"},
        {ExplorerItemKind::graphTable, u"tablecells"},
        {ExplorerItemKind::systemFunction, u"function"},
        {ExplorerItemKind::foreignKey, u"link"},
        {ExplorerItemKind::defaultConstraint, u"checkmark.seal"},
        {ExplorerItemKind::alert, u"doc"},
        {ExplorerItemKind::profilerTemplate, u"waveform.path.ecg"},
    };
    // A symbol name has to do more than match: an icon must be bundled under it and it must map to
    // a theme icon name. A new symbol that lacks either one fails here.
    for (const auto& [kind, symbol] : cases) {
        EXPECT_EQ(ExplorerRowView::symbol(kind), QString::fromUtf16(symbol));
        EXPECT_TRUE(ExplorerIcons::hasBundled(QString::fromUtf16(symbol)))
            << QString::fromUtf16(symbol).toStdString();
        EXPECT_FALSE(ExplorerIcons::themeName(QString::fromUtf16(symbol)).isEmpty());
    }
}

// Adds nothing to the fixture; it gives the tests that need a server a suite name of their own,
// since one suite can't mix TEST and TEST_F.
class ExplorerRowViewServer : public SidebarTest {};

TEST_F(ExplorerRowViewServer, rowsIndentFourteenPointsALevelAndServersShowTheirState) {
    makeView();
    openDownToOrders();
    const std::vector<ExplorerRow> rows = explorer->rows();
    const QFont font = QApplication::font();
    for (const ExplorerRow& row : rows) {
        // A fixed rectangle starting at x = 0 keeps the expected positions independent of the
        // tree's real size and scrolling.
        const auto g = ExplorerRowView::layout(*explorer, row, QRectF(0, 0, 320, 20), font);
        if (row.id == serverKey()) {
            EXPECT_FALSE(g.status.isEmpty());
            // The chevron's left edge is 14 times the level, less 2. The server is level 0, so it
            // starts at -2; the folder below it is at 12 and the database at 26.
            EXPECT_EQ(g.chevron.left(), -2);
            // The status area holds two things with separate tooltips. A point just right of its
            // centre answers with the connection state, while one at its left edge answers with
            // the connection's tag.
            EXPECT_EQ(ExplorerRowView::tooltip(*explorer, row, QRectF(0, 0, 320, 20), font,
                                               g.status.center() + QPointF(3, 0)),
                      u"Connected"_s);
            EXPECT_EQ(ExplorerRowView::tooltip(*explorer, row, QRectF(0, 0, 320, 20), font,
                                               QPointF(g.status.left() + 1, 10)),
                      u"Development"_s);
        }
        if (row.id == databasesID()) {
            EXPECT_EQ(g.chevron.left(), 14 - 2);
        }
        if (row.id == salesID()) {
            EXPECT_EQ(g.chevron.left(), 28 - 2);
        }
    }
}

TEST_F(ExplorerRowViewServer, aFailedLoadOffersRetryAndItsWholeMessageAsTooltip) {
    // The Sales tables fail once: the error row offers Retry while its folder is there.
    server->clearRules();
    // Clearing the rules also dropped the probe answers, so they go back in before connecting. The
    // failing rule is added ahead of the catalog's rules for the same statement, and its last
    // argument limits it to one use.
    addProbe(*server);
    server->addRule(inDatabase(u"Sales"_s, tablesFragment(),
                               {TdsMessage{208, 1, 16, 1, u"Invalid object name 'sys.tables'."_s, {}}}, 1));
    addExplorerCatalog(*server);
    makeView();
    connectLocal();
    open(serverKey());
    open(databasesID());
    open(salesID());
    const ExplorerNode tables = node(tablesID());
    explorer->setExpanded(tables, true, true);
    // The error row has an id of its own, the folder's id plus "#error", so it can be waited for
    // like any other row.
    ASSERT_TRUE(waitUntil([&] { return rowOf(tablesID() + u"#error"_s) >= 0; }));
    const ExplorerRow errorRow = tree()->rows()->row(rowOf(tablesID() + u"#error"_s));
    // The real row rectangle is used here because the Retry rectangle is clicked in the viewport
    // below.
    const auto g = ExplorerRowView::layout(*explorer, errorRow, QRectF(tree()->rowRect(rowOf(errorRow.id))),
                                           tree()->font());
    ASSERT_FALSE(g.retry.isEmpty());
    // Pressing Retry refreshes the folder: the statement goes out again.
    QTest::mouseClick(tree()->viewport(), Qt::LeftButton, {}, g.retry.center().toPoint());
    // The Orders row can appear only if the second read succeeded, which the spent failure rule
    // now allows.
    ASSERT_TRUE(waitUntil([&] { return rowOf(ordersID()) >= 0; }));

    // The whole message is the tooltip of a long error.
    const QString longText = QString(u"Invalid object name. "_s).repeated(20);
    // A copy is changed, so the tree keeps its own row. The text is 20 times 21 characters, far
    // more than a row 320 wide can show.
    ExplorerRow longRow = errorRow;
    longRow.error = longText;
    const QRectF tall(0, 0, 320, ExplorerRowView::height(longRow, 320, tree()->font()));
    const auto lg = ExplorerRowView::layout(*explorer, longRow, tall, tree()->font());
    EXPECT_EQ(ExplorerRowView::tooltip(*explorer, longRow, tall, tree()->font(),
                                       lg.title.topLeft() + QPointF(2, 4)),
              longText);
    // The height stops growing at three caption lines plus 7 of padding. With a line spacing of
    // 14.5 the limit would be int(43.5) + 7 = 50.
    EXPECT_LE(ExplorerRowView::height(longRow, 320, tree()->font()),
              int(3 * QFontMetricsF(ExplorerRowView::captionFont(tree()->font())).lineSpacing()) + 7);
}

namespace {

// The row of a node as the tree draws it.
QImage rowImage(ExplorerTreeView* tree, int row) {
    return tree->viewport()->grab(tree->rowRect(row)).toImage();
}

} // namespace

TEST_F(ExplorerRowViewServer, twoConnectionsToOneServerLeadWithTheirNamesAndTheDotFollowsALostServer) {
    SavedConnection second = savedConnection(*server, u"Reporting"_s);
    // Both connections carry the same tag, so the tag can't be what makes the two row images
    // differ further down.
    second.colorTag = ConnectionColorTag::development;
    ASSERT_TRUE(filePasswords->setPassword(server->options().password, second.id).has_value());
    ASSERT_TRUE(env.connectionStore->save({saved, second}).has_value());
    makeView();
    connectLocal();
    QCoro::waitFor(explorer->connect(second));
    settle(2);
    const int local = rowOf(serverKey());
    const int reporting = rowOf(ExplorerIds::server(second.id));
    ASSERT_GE(local, 0);
    ASSERT_GE(reporting, 0);

    // The same title for both (host, port, version, login); each line leads with its saved name, and
    // reads so to a screen reader.
    const ExplorerNode localNode = node(serverKey());
    const ExplorerNode reportingNode = node(ExplorerIds::server(second.id));
    ASSERT_EQ(explorer->title(localNode), explorer->title(reportingNode));
    const struct {
        int row;
        // Holds a reference, so the two nodes must stay alive as long as this array.
        const ExplorerNode& node;
        QString name;
    } servers[] = {{local, localNode, u"Local"_s}, {reporting, reportingNode, u"Reporting"_s}};
    const QFont font = tree()->font();
    for (const auto& s : servers) {
        EXPECT_EQ(ExplorerRowView::serverName(*explorer, s.node), s.name);
        EXPECT_EQ(tree()->model()->index(s.row, 0).data(Qt::AccessibleTextRole).toString(),
                  s.name + u", "_s + explorer->title(s.node));
        EXPECT_EQ(tree()->model()->index(s.row, 0).data(Qt::DisplayRole).toString(), explorer->title(s.node));
        // The title's room holds the name and then the title in the caption font.
        const QRectF wide(0, 0, 900, 20);
        const auto g = ExplorerRowView::layout(*explorer, tree()->rows()->row(s.row), wide, font);
        // The half point allows for rounding in the measured text widths. The two spaces between
        // name and title are measured in the caption font as well.
        EXPECT_GE(g.title.width() + 0.5, QFontMetricsF(font).horizontalAdvance(s.name) +
                                             QFontMetricsF(ExplorerRowView::captionFont(font))
                                                 .horizontalAdvance(u"  "_s + explorer->title(s.node)));
    }
    EXPECT_NE(rowImage(tree(), local), rowImage(tree(), reporting));
    EXPECT_EQ(ExplorerRowView::serverName(*explorer, node(databasesID())), std::nullopt);

    // The server goes away with no read under way: the explorer's check finds it, and the dot says so
    // in its colour and its text.
    const auto dotOf = [&](int row) {
        const auto g =
            ExplorerRowView::layout(*explorer, tree()->rows()->row(row), QRectF(tree()->rowRect(row)), font);
        return g.status;
    };
    const QRectF dot = dotOf(local);
    // The dot sits at the right end of the status area, so its centre is half a dot in from the
    // right edge. The area's own centre could fall on the tag text.
    const QPointF dotCentre(dot.right() - ExplorerRowView::dotSize / 2, dot.center().y());
    const auto dotColour = [&] {
        return tree()->viewport()->grab().toImage().pixelColor(dotCentre.toPoint());
    };
    // Sampled before the server stops, as the colour to compare with afterwards.
    const QColor green = dotColour();
    EXPECT_EQ(ExplorerRowView::tooltip(*explorer, tree()->rows()->row(local), QRectF(tree()->rowRect(local)),
                                       font, dotCentre),
              u"Connected"_s);
    server->stop();
    QCoro::waitFor(explorer->checkServers());
    settle(2);
    const QString said = ExplorerRowView::tooltip(*explorer, tree()->rows()->row(local),
                                                  QRectF(tree()->rowRect(local)), font, dotCentre);
    EXPECT_TRUE(said.startsWith(u"Can't connect: "_s)) << said.toStdString();
    const QColor red = dotColour();
    EXPECT_NE(red, green);
    // Compares channels instead of one exact shade, so a change of palette doesn't break the test
    // as long as the dot stays reddish.
    EXPECT_GT(red.red(), red.green());
}
