// A large ER view is drawn in bands on several threads: it must draw the very pixels the unbanded
// drawing does, at every magnification, scrolled anywhere, with marks, inside another window, with
// boxes laid over others' texts, and unbanded where a text is laid out as it is drawn.
#include "OrvekUI/Diagrams/ERDiagramController.h"

#include <QApplication>
#include <QImage>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek {
namespace {

// Tables in layers with up to two foreign keys each to earlier tables, some collapsible, some with
// long names that are cut short.
ERModel layeredModel(int tables, const QString& fifthName = QString()) {
    std::vector<TableDetail> details;
    for (int i = 0; i < tables; ++i) {
        TableDetail t;
        t.schema = i % 5 ? u"dbo"_s : u"sales"_s;
        t.name = i % 9 ? u"Table%1"_s.arg(i, 3, 10, QChar(u'0'))
                       : u"ATableWithAVeryLongNameThatIsCutShort%1"_s.arg(i);
        if (i == 5 && !fifthName.isNull()) t.name = fifthName;
        ColumnDetail id;
        id.name = u"Id"_s;
        id.type = u"int"_s;
        t.columns.push_back(id);
        t.primaryKey = KeyDetail{};
        t.primaryKey->columns = {KeyColumn{u"Id"_s, false}};
        for (int c = 0; c < 2 + i % 14; ++c) {
            ColumnDetail column;
            column.name = c == 1 ? u"AColumnNameLongEnoughToBeElided%1"_s.arg(c) : u"Column%1"_s.arg(c);
            column.type = c % 3 ? u"nvarchar(100)"_s : u"decimal(18,2)"_s;
            column.isNullable = c % 2;
            t.columns.push_back(column);
        }
        for (int k = 1; k <= 2; ++k) {
            const int parent = i - k * 7 - i % 3;
            if (parent < 0) continue;
            ColumnDetail fkColumn;
            fkColumn.name = u"Ref%1Id"_s.arg(k);
            fkColumn.type = u"int"_s;
            fkColumn.isNullable = k == 2;
            t.columns.push_back(fkColumn);
            ForeignKeyDetail fk;
            fk.name = u"FK_%1_%2"_s.arg(t.name).arg(k);
            fk.columns = {fkColumn.name};
            fk.refSchema = details[size_t(parent)].schema;
            fk.refTable = details[size_t(parent)].name;
            fk.refColumns = {u"Id"_s};
            t.foreignKeys.push_back(fk);
        }
        details.push_back(std::move(t));
    }
    return ERModel(details);
}

class ERBandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Inside another window, away from its corner: the view is drawn at an offset there.
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(13, 7, 0, 0);
        view = new ERDiagramController;
        layout->addWidget(view);
        window.resize(913, 607);
        window.show();
        QCoreApplication::processEvents();
        state.model = layeredModel(90);
        state.frames = ERLayout::layout(state.model, {}, ERMetrics{}, {});
        view->setState(state);
    }
    // The window as drawn with at most `bands` bands, and how many the view's paint used.
    std::pair<QImage, int> drawn(int bands) {
        view->canvas()->setPaintBands(bands);
        const QImage image = window.grab().toImage();
        return {image, view->canvas()->lastPaintBands()};
    }
    void zoomTo(double zoom, QPointF origin) {
        view->zoomToFit();
        view->zoomBy(zoom / view->zoom());
        view->scrollTo(origin);
    }
    QWidget window;
    ERDiagramController* view = nullptr;
    ERDiagramState state;
};

TEST_F(ERBandsTest, BandsDrawTheSamePixelsAsUnbanded) {
    ERDiagramState marked = state;
    marked.hovered = state.model.relationships[5].id;
    marked.selected = state.model.tables[30].id;
    marked.highlighted = {{state.model.tables[30].id, {u"id"_s, u"column1"_s}},
                          {state.model.tables[31].id, {u"ref1id"_s}}};
    struct Case {
        const char* name;
        double zoom;
        QPointF origin;
        bool marked;
    };
    const Case cases[] = {
        {"at 0.1", 0.1, {0, 0}, false},
        {"at 0.1, marked", 0.1, {0, 0}, true},
        {"at 0.17, scrolled", 0.17, {37.5, 11.25}, false},
        {"at 0.3, marked", 0.3, {120, 40}, true},
        {"at 0.5, scrolled", 0.5, {333.3, 71.7}, false},
        {"at 0.83, marked", 0.83, {37.5, 11.25}, true},
        {"at 1", 1, {0, 0}, false},
        {"at 1.37, marked", 1.37, {451, 95}, true},
        {"at 2.3", 2.3, {600, 120}, false},
    };
    int banded = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setState(c.marked ? marked : state);
        zoomTo(c.zoom, c.origin);
        const auto [whole, single] = drawn(1);
        EXPECT_EQ(single, 1);
        for (const int bands : {2, 3, 4, 7}) {
            SCOPED_TRACE(bands);
            const auto [image, used] = drawn(bands);
            EXPECT_LE(used, bands);
            banded += used > 1;
            EXPECT_TRUE(image == whole);
        }
    }
    // Most of these views are large enough to be drawn in bands.
    EXPECT_GE(banded, 20);
}

// Each band draws its boxes, texts and lines in the unbanded order: a box laid over another's texts
// covers them there too. A text drawn plainly (a name with a tab) is laid out as it is drawn, with
// the GUI thread's fonts, and the view is then drawn unbanded.
TEST_F(ERBandsTest, OverlapsAndPlainTextsDrawTheSamePixels) {
    ERDiagramState overlapping = state;
    overlapping.hovered = state.model.relationships[3].id;
    const QString under = state.model.tables[10].id, over = state.model.tables[40].id;
    const ERRect below = overlapping.frames.value(under);
    ERRect moved = overlapping.frames.value(over);
    moved.x = below.x + 30;
    moved.y = below.y + 20;
    overlapping.frames.insert(over, moved);

    ERDiagramState tabbed;
    tabbed.model = layeredModel(90, u"Order\tLines"_s);
    tabbed.frames = ERLayout::layout(tabbed.model, {}, ERMetrics{}, {});

    struct Case {
        const char* name;
        const ERDiagramState* state;
        bool banded;
    };
    const Case cases[] = {
        {"a box over another's texts", &overlapping, true},
        {"a name drawn plainly", &tabbed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setState(*c.state);
        zoomTo(0.3, {0, 0});
        const auto [whole, single] = drawn(1);
        const auto [image, used] = drawn(4);
        EXPECT_EQ(used > 1, c.banded);
        EXPECT_TRUE(image == whole);
    }
}

// The export is drawn unbanded whatever the view uses.
TEST_F(ERBandsTest, ExportIsTheSameWithBands) {
    view->canvas()->setPaintBands(1);
    const auto whole = view->canvas()->pngData(0.5);
    view->canvas()->setPaintBands(4);
    const auto banded = view->canvas()->pngData(0.5);
    ASSERT_TRUE(whole && banded);
    EXPECT_EQ(*whole, *banded);
}

} // namespace
} // namespace orvek
