// Views in a split group as narrow as a group gets, in the composed window: every control of the
// data browser's footer shows whole, none drawn over another, and a filter's value field keeps
// room of its own clear of the button that removes the filter; Index Maintenance's controls show
// each whole; the results' tab titles read from their start, whichever tab the row scrolls to.

#include "../StudioUI/DrawnTexts.h"
#include "App/Studio.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Tools/DatabaseEndpoint.h"
#include "AppLogic/Tools/IndexMaintenanceModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "SQLClient/SQLConnection.h"
#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/DataEdit/BrowseQuery.h"
#include "StudioScriptedServer.h"
#include "StudioTestHarness.h"
#include "StudioUI/DataTools/BrowseFilterRows.h"
#include "StudioUI/DataTools/DataBrowserView.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Results/ResultsPane.h"
#include "StudioUI/Results/ResultsTabStrip.h"
#include "StudioUI/Support/TextViewOf.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "ToolsUI/IndexMaintenance/IndexMaintenanceView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

namespace orvek::apptest {
namespace {

// Each test gets its own application, scripted server and saved connection. SetUp brings the
// application up with that connection on file, and a test then puts one view into the second
// editor group, squeezes the group with the splitter and measures what is shown.
class StudioNarrowGroup : public ::testing::Test {
protected:
    // The rules go in before the server starts, and the connection is built after it because it
    // takes the server's port. The password is stored under the connection's id. A failed ASSERT
    // here skips the test's body, but GoogleTest still runs TearDown, so app.stop() can come
    // without app.start() having been reached.
    void SetUp() override {
        server.rules.append(versionProbeRule());
        server.rules.append(totalsRule());
        ASSERT_TRUE(server.start()) << server.errors().toStdString();
        saved = SavedConnection(QUuid::createUuid(), u"Local Test"_s, u"127.0.0.1"_s, server.port, u"orvek"_s,
                                std::nullopt, false, false);
        ASSERT_TRUE(app.connections->save({saved}).has_value());
        ASSERT_TRUE(app.passwords->setPassword(u"orvek-test-password"_s, saved.id).has_value());
        app.start();
    }
    // Members are destroyed in reverse order, the server before the application, so the
    // application is stopped here while its server still exists.
    void TearDown() override { app.stop(); }

    // Three result sets of one figure each.
    static QJsonObject totalsRule() {
        QJsonArray sets;
        // Each figure becomes a set of its own with one column, "total", and one row. The result
        // tabs' test waits for exactly three results, so a change in this list has to be made
        // there too.
        for (const char* total : {"12", "340", "5600"})
            sets.append(
                QJsonObject{{u"resultSet"_s,
                             QJsonObject{{u"columns"_s, QJsonArray{textColumnRule(u"total"_s)}},
                                         {u"rows"_s, QJsonArray{QJsonArray{QString::fromLatin1(total)}}}}}});
        return {
            {u"pattern"_s, u"SELECT totals"_s}, {u"regex"_s, false}, {u"uses"_s, -1}, {u"actions"_s, sets}};
    }

    // Overlaps between the widgets, by name, as the user sees them.
    static QStringList overlaps(const std::vector<std::pair<QString, QWidget*>>& widgets, QWidget* in) {
        // Geometry is compared in the coordinates of `in`, so widgets with different parents can
        // be checked together; mapTo needs `in` to be an ancestor of each. An empty list means
        // that nothing visible sticks out or collides.
        QStringList out;
        for (size_t i = 0; i < widgets.size(); ++i) {
            auto [name, w] = widgets[i];
            // A hidden widget keeps a geometry that nobody sees, so it is passed over here and
            // again as the second of a pair.
            if (!w->isVisible()) continue;
            const QRect r(w->mapTo(in, QPoint(0, 0)), w->size());
            if (!in->rect().contains(r)) out << name + u" sticks out"_s;
            // Starting after i names each pair once: "range over next", without "next over range"
            // as well.
            for (size_t j = i + 1; j < widgets.size(); ++j) {
                auto [other, v] = widgets[j];
                // Touching is allowed, since rectangles intersect only when they share a pixel: a
                // widget at x 0, 40 wide, is clear of one at x 40 but overlaps one at x 39.
                if (v->isVisible() && r.intersects(QRect(v->mapTo(in, QPoint(0, 0)), v->size())))
                    out << name + u" over "_s + other;
            }
        }
        return out;
    }

    // Declared before the server, whose initializer asks for app.folder(); swapping the two would
    // use the harness before it is constructed.
    StudioHarness app;
    StudioScriptedServer server{app.folder()};
    SavedConnection saved;
};

TEST_F(StudioNarrowGroup, TheDataBrowsersFooterShowsEveryControlWhole) {
    EditorWindowModel& model = app.model();
    // This blank tab is not moved, so the first group still has a tab when the browser goes to the
    // second.
    model.newTab(saved.id, std::nullopt, QString());
    TableDetail orders;
    orders.schema = u"dbo"_s;
    orders.name = u"Orders"_s;
    ColumnDetail id;
    id.name = u"Id"_s;
    id.type = u"int"_s;
    orders.columns = {id};
    EditorTabModel* browser = model.openBrowser(orders, {}, saved.id, u"Shop"_s);
    ASSERT_NE(browser, nullptr);
    model.moveToOtherGroup(*browser, 0);
    model.select(browser->id(), 1);
    EditorGroupsArea* area = app.window()->groupsArea();
    ASSERT_TRUE(test::waitUntil([&] { return area->groupView(1) && area->splitter(); }));
    // Both widths use the same window and the same browser, so the second pass also checks that
    // the view lays itself out again after a resize.
    for (int width : {1280, 900}) {
        SCOPED_TRACE(width);
        app.window()->resize(width, 860);
        // The resize is worked through before the splitter is set, so that its layout does not
        // shift the sizes asked for next.
        QCoreApplication::processEvents();
        // The second group as narrow as the splitter lets it be.
        area->splitter()->setSizes({width, 1});
        QCoreApplication::processEvents();
        EditorGroupView* group = area->groupView(1);
        // Without this the checks below could pass simply because the group had stayed wide. The
        // one pixel over the minimum leaves room for the splitter's rounding.
        ASSERT_LE(group->width(), EditorGroupsArea::minimumGroupWidth + 1);
        auto* view = qobject_cast<DataBrowserView*>(group->content());
        ASSERT_NE(view, nullptr);
        QWidget* footer = view->copySelectButton()->parentWidget();
        ASSERT_TRUE(test::waitUntil([&] { return footer->isVisible(); }));
        const std::vector<std::pair<QString, QWidget*>> controls = {
            {u"previous"_s, view->previousButton()},
            {u"range"_s, view->rangeLabel()},
            {u"next"_s, view->nextButton()},
            {u"page size"_s, view->pageSizeMenu()},
            {u"read-only"_s, view->readOnlyLabel()},
            {u"Copy SELECT"_s, view->copySelectButton()},
            {u"Open in Editor"_s, view->openInEditorButton()},
            {u"reload"_s, view->reloadButton()},
            {u"inspector"_s, view->inspectorToggle()},
        };
        // Joined into one string and compared with the empty one, so a failure prints each
        // offending control by name, along with the footer's size and the height it wants at that
        // width.
        EXPECT_EQ(overlaps(controls, footer).join(u", "_s).toStdString(), "")
            << footer->width() << "x" << footer->height() << " for "
            << footer->heightForWidth(footer->width());
        // Each as wide as its text needs.
        for (auto [name, w] : controls) {
            // The overlap check cannot notice a control squeezed below its own text, so the width
            // is compared with the least the widget asks for.
            if (w->isVisible()) {
                EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name.toStdString();
            }
        }

        // A filter row: its value field keeps room of its own, clear of "−" beside it.
        BrowseFilterRows* filters = view->filterRows();
        // Only a browser without a filter row gets one, so the pass at the second width does not
        // add another.
        if (filters->rowOrder().empty()) filters->addButton()->click();
        QCoreApplication::processEvents();
        ASSERT_FALSE(filters->rowOrder().empty());
        const BrowseFilterRows::Row* row = filters->row(filters->rowOrder().front());
        ASSERT_NE(row, nullptr);
        const std::vector<std::pair<QString, QWidget*>> parts = {
            {u"enabled"_s, row->enabled}, {u"column"_s, row->column}, {u"operator"_s, row->op},
            {u"value"_s, row->value},     {u"remove"_s, row->remove}, {u"insert"_s, row->insert},
        };
        EXPECT_EQ(overlaps(parts, row->widget).join(u", "_s).toStdString(), "");
        EXPECT_GE(row->value->width(), 72);
        // Touching would satisfy the overlap check, so the gap is measured too: a value field at x
        // 100 and 72 wide ends at 172, and the remove button may start at 176 at the earliest.
        // Each x() counts from the widget's parent, so the two need the same parent for the
        // difference to be the gap.
        EXPECT_GE(row->remove->x() - (row->value->x() + row->value->width()), 4);
    }
}

// Index Maintenance in the narrow group: its choice of indexes, filter, thresholds and options each
// show whole, on further lines where one is too narrow.
TEST_F(StudioNarrowGroup, IndexMaintenanceShowsEachControlWhole) {
    EditorWindowModel& model = app.model();
    model.newTab(saved.id, std::nullopt, QString());
    // Stands in for the query runner and answers any text with no rows, so the model needs no rule
    // on the scripted server. The text is taken by value, which gives the coroutine its own copy
    // across suspensions.
    const auto noRows = [](QString) -> QCoro::Task<RowsResult> { co_return std::vector<SQLRow>{}; };
    EditorTabModel* tool = model.openTool(IndexMaintenanceModel::toolContent(
        std::make_shared<IndexMaintenanceModel>(DatabaseEndpoint{saved.id, saved.name, u"Shop"_s}, noRows)));
    ASSERT_NE(tool, nullptr);
    model.moveToOtherGroup(*tool, 0);
    model.select(tool->id(), 1);
    EditorGroupsArea* area = app.window()->groupsArea();
    ASSERT_TRUE(test::waitUntil([&] { return area->groupView(1) && area->splitter(); }));
    app.window()->resize(900, 860);
    area->splitter()->setSizes({900, 1});
    QCoreApplication::processEvents();
    IndexMaintenanceView* view = nullptr;
    // The view may come into the group only after some turns of the event loop, and findChildren
    // also returns hidden views, so the wait goes on until a visible one is found.
    ASSERT_TRUE(test::waitUntil([&] {
        for (IndexMaintenanceView* v : area->groupView(1)->findChildren<IndexMaintenanceView*>())
            if (v->isVisible()) view = v;
        return view != nullptr;
    }));
    QCoreApplication::processEvents();
    QToolButton* options = nullptr;
    // Found by its label, so a change of that wording ends the test at the assertion below.
    for (QToolButton* b : view->findChildren<QToolButton*>())
        if (b->text() == u"Rebuild options"_s) options = b;
    ASSERT_NE(options, nullptr);
    QWidget* controls = view->filterField()->parentWidget();
    const std::vector<std::pair<QString, QWidget*>> parts = {
        {u"show"_s, view->showBox()},
        {u"filter"_s, view->filterField()},
        {u"reorganize"_s, view->reorganizeStepper()},
        {u"rebuild"_s, view->rebuildStepper()},
        {u"minimum pages"_s, view->minimumPagesStepper()},
        {u"options"_s, options},
    };
    EXPECT_EQ(overlaps(parts, controls).join(u", "_s).toStdString(), "");
    // Unlike in the footer's test, no control is excused for being hidden: each one's width is
    // checked.
    for (auto [name, w] : parts) {
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name.toStdString();
    }
}

// A run of a few result sets in the narrow group: as the row's keys and wheel move along it, each
// title drawn shows whole, or its start cut with an ellipsis at the right, never clipped at either
// edge (a clipped "Result 2" read "sult 2").
TEST_F(StudioNarrowGroup, TheResultTabsShowTheirTitlesFromTheStart) {
    EditorWindowModel& model = app.model();
    model.newTab(saved.id, std::nullopt, QString());
    // The text matches the pattern in totalsRule, which is what makes the run return three sets.
    EditorTabModel* tab = model.newTab(saved.id, std::nullopt, u"SELECT totals"_s);
    model.moveToOtherGroup(*tab, 0);
    model.select(tab->id(), 1);
    EditorGroupsArea* area = app.window()->groupsArea();
    ASSERT_TRUE(test::waitUntil([&] { return area->groupView(1) && area->splitter(); }));
    // QSplitter shares out its real width in proportion when the sizes do not add up to it, so
    // 1280 to 1 squeezes the second group whatever the window's width.
    area->splitter()->setSizes({1280, 1});
    QCoreApplication::processEvents();
    ASSERT_LE(area->groupView(1)->width(), EditorGroupsArea::minimumGroupWidth + 1);
    EditorTabView* view = nullptr;
    // The group may still show other content, or none, just after the move. The run model is
    // waited for as well because it is dereferenced below.
    ASSERT_TRUE(test::waitUntil([&] {
        view = qobject_cast<EditorTabView*>(area->groupView(1)->content());
        return view && view->tab() == tab && tab->runModel();
    }));
    SQLTextView* editor = textViewOf(view->controller());
    editor->setFocus();
    // The chord is looked up in the keymap, so the test follows the command's binding. Both the
    // chord and its Qt form can be absent, hence the check before they are dereferenced.
    const auto run = app.window()->hub().keys().chord(KeyCommand::runScript);
    ASSERT_TRUE(run && run->qtKeyCombination());
    app.press(editor, *run->qtKeyCombination());
    // Not running is also true before the run has begun, so the count of results is needed to tell
    // a finished run from one not yet started.
    ASSERT_TRUE(test::waitUntil([&] {
        return !tab->runModel()->isRunning() && tab->runModel()->results().size() == 3;
    })) << server.errors().toStdString();
    auto* results = qobject_cast<ResultsPane*>(view->results());
    ASSERT_NE(results, nullptr);
    ResultsTabStrip* strip = results->tabStrip();
    ASSERT_TRUE(test::waitUntil([&] { return strip->resultCount() == 3 && strip->isVisible(); }));
    // The list button stands for a row that does not fit. If all the tabs fitted, the steps below
    // would scroll nothing and prove nothing.
    ASSERT_TRUE(strip->hasListButton()) << "the row fits: nothing to scroll " << strip->width();
    QStringList titles;
    for (const ResultsTabStrip::Tab& t : strip->tabs())
        titles << t.title;

    // Only the angle delta is set, as for a plain mouse wheel. A full notch is 120, so 25 and -37
    // are fractions of one and can leave the row between two tabs. sendEvent delivers before it
    // returns, so the event can live on the stack.
    const auto wheel = [&](int delta) {
        QWheelEvent event(QPointF(20, 5), strip->mapToGlobal(QPointF(20, 5)), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(strip, &event);
    };
    // The order matters: each step starts from where the one before left the row, so the wheel
    // moves begin at the tab reached by Left.
    const struct {
        const char* name;
        std::function<void()> step;
    } steps[] = {
        {"the first set", [&] { app.press(strip, QKeyCombination(Qt::Key_Home)); }},
        {"Messages, the last tab", [&] { app.press(strip, QKeyCombination(Qt::Key_End)); }},
        {"the set before it", [&] { app.press(strip, QKeyCombination(Qt::Key_Left)); }},
        {"the wheel a little way back", [&] { wheel(25); }},
        {"the wheel a little way on", [&] { wheel(-37); }},
    };
    strip->setFocus(Qt::TabFocusReason);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.step();
        QCoreApplication::processEvents();
        // The row as wide as the bar leaves it now, less the list button.
        const QRect shown(0, 0, strip->hasListButton() ? strip->listButtonRect().left() : strip->width(),
                          strip->height());
        QStringList drawn;
        for (const testing::DrawnText& d : testing::drawnTexts(*strip)) {
            // Text scrolled wholly out of sight is left out, since the edge checks would fail on
            // it without the user seeing anything wrong.
            if (d.text == u"\u25BE"_s || d.seen.isEmpty()) continue; // the list button; out of sight
            drawn << d.text;
            const bool whole = titles.contains(d.text);
            // The ellipsis is taken off before comparing: "Resu…" leaves "Resu", which starts
            // "Result 2" and passes, while "sult 2" is neither a title nor the start of one.
            const bool started = d.text.endsWith(u'\u2026') &&
                                 std::any_of(titles.begin(), titles.end(), [&](const QString& t) {
                                     return t.startsWith(d.text.chopped(1));
                                 });
            EXPECT_TRUE(whole || started) << d.text.toStdString() << ": not a title, nor its start";
            EXPECT_GE(d.box.left(), shown.left() - 0.5) << d.text.toStdString() << " cut at the left";
            // QRect::right() is one less than the true edge, hence 1.5 here against 0.5 at the
            // left: for a row 200 wide right() is 199 and the limit 200.5, half a pixel of
            // tolerance at either side.
            EXPECT_LE(d.box.right(), shown.right() + 1.5) << d.text.toStdString() << " cut at the right";
        }
        // With no text drawn the loop above would check nothing and the step would pass on an
        // empty row.
        EXPECT_FALSE(drawn.isEmpty());
    }
}

} // namespace
} // namespace orvek::apptest
