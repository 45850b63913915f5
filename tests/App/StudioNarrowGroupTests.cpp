// Views in a split group as narrow as a group gets, in the composed window: every control of the
// data browser's footer shows whole, none drawn over another, and a filter's value field keeps
// room of its own clear of the button that removes the filter; Index Maintenance's controls show
// each whole.

#include "App/Studio.h"
#include "AppLogic/Tools/DatabaseEndpoint.h"
#include "AppLogic/Tools/IndexMaintenanceModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "SQLClient/SQLConnection.h"
#include "SQLKit/Catalog/TableDetail.h"
#include "SQLKit/DataEdit/BrowseQuery.h"
#include "StudioScriptedServer.h"
#include "StudioTestHarness.h"
#include "StudioUI/DataTools/BrowseFilterRows.h"
#include "StudioUI/DataTools/DataBrowserView.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "ToolsUI/IndexMaintenance/IndexMaintenanceView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

namespace orvek::apptest {
namespace {

class StudioNarrowGroup : public ::testing::Test {
protected:
    void SetUp() override {
        server.rules.append(versionProbeRule());
        ASSERT_TRUE(server.start()) << server.errors().toStdString();
        saved = SavedConnection(QUuid::createUuid(), u"Local Test"_s, u"127.0.0.1"_s, server.port, u"orvek"_s,
                                std::nullopt, false, false);
        ASSERT_TRUE(app.connections->save({saved}).has_value());
        ASSERT_TRUE(app.passwords->setPassword(u"orvek-test-password"_s, saved.id).has_value());
        app.start();
    }
    void TearDown() override { app.stop(); }

    // Overlaps between the widgets, by name, as the user sees them.
    static QStringList overlaps(const std::vector<std::pair<QString, QWidget*>>& widgets, QWidget* in) {
        QStringList out;
        for (size_t i = 0; i < widgets.size(); ++i) {
            auto [name, w] = widgets[i];
            if (!w->isVisible()) continue;
            const QRect r(w->mapTo(in, QPoint(0, 0)), w->size());
            if (!in->rect().contains(r)) out << name + u" sticks out"_s;
            for (size_t j = i + 1; j < widgets.size(); ++j) {
                auto [other, v] = widgets[j];
                if (v->isVisible() && r.intersects(QRect(v->mapTo(in, QPoint(0, 0)), v->size())))
                    out << name + u" over "_s + other;
            }
        }
        return out;
    }

    StudioHarness app;
    StudioScriptedServer server{app.folder()};
    SavedConnection saved;
};

TEST_F(StudioNarrowGroup, TheDataBrowsersFooterShowsEveryControlWhole) {
    EditorWindowModel& model = app.model();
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
    for (int width : {1280, 900}) {
        SCOPED_TRACE(width);
        app.window()->resize(width, 860);
        QCoreApplication::processEvents();
        // The second group as narrow as the splitter lets it be.
        area->splitter()->setSizes({width, 1});
        QCoreApplication::processEvents();
        EditorGroupView* group = area->groupView(1);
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
        EXPECT_EQ(overlaps(controls, footer).join(u", "_s).toStdString(), "")
            << footer->width() << "x" << footer->height() << " for "
            << footer->heightForWidth(footer->width());
        // Each as wide as its text needs.
        for (auto [name, w] : controls) {
            if (w->isVisible()) {
                EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name.toStdString();
            }
        }

        // A filter row: its value field keeps room of its own, clear of "−" beside it.
        BrowseFilterRows* filters = view->filterRows();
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
        EXPECT_GE(row->remove->x() - (row->value->x() + row->value->width()), 4);
    }
}

// Index Maintenance in the narrow group: its choice of indexes, filter, thresholds and options each
// show whole, on further lines where one is too narrow.
TEST_F(StudioNarrowGroup, IndexMaintenanceShowsEachControlWhole) {
    EditorWindowModel& model = app.model();
    model.newTab(saved.id, std::nullopt, QString());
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
    ASSERT_TRUE(test::waitUntil([&] {
        for (IndexMaintenanceView* v : area->groupView(1)->findChildren<IndexMaintenanceView*>())
            if (v->isVisible()) view = v;
        return view != nullptr;
    }));
    QCoreApplication::processEvents();
    QToolButton* options = nullptr;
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
    for (auto [name, w] : parts) {
        EXPECT_GE(w->width(), w->minimumSizeHint().width()) << name.toStdString();
    }
}

} // namespace
} // namespace orvek::apptest
