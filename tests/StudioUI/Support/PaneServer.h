#pragma once
// A results pane over a run model fed by the TDS test server, and the small helpers its tests use to
// click, type and read pixels.

#include "AppLogic/Query/RunServer.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Results/ResultTableView.h"
#include "StudioUI/Results/ResultsPane.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTest>

#include <memory>

namespace orvek::testing {

using namespace Qt::Literals::StringLiterals;

class PaneServerTest : public RunServerTest {
protected:
    void SetUp() override {
        RunServerTest::SetUp();
        model = makeModel();
    }

    ResultsPane& makePane(ResultsPaneInputs inputs = {}) {
        inputs.run = model.get();
        if (!inputs.dataBars) inputs.dataBars = &dataBars;
        pane = std::make_unique<ResultsPane>(std::move(inputs));
        pane->resize(900, 420);
        pane->show();
        return *pane;
    }

    // People: id int, name nvarchar, score float (NULL in row 2), note nvarchar.
    static TdsResultSet people() {
        TdsResultSet set;
        set.columns = {{u"id"_s, TdsType::Int},
                       {u"name"_s, TdsType::NVarChar, 50},
                       {u"score"_s, TdsType::Float},
                       {u"note"_s, TdsType::NVarChar, 200}};
        set.rows = {{qlonglong(1), u"Ada"_s, 10.5, u"first"_s},
                    {qlonglong(2), u"Grace"_s, QVariant(), u"=SUM(A1)"_s},
                    {qlonglong(3), u"Linus"_s, -5.0, u"tab\there"_s},
                    {qlonglong(4), u"ada lovelace"_s, 7.0, u"null"_s}};
        return set;
    }

    void runPeople() {
        addRule(u"SELECT * FROM people"_s, {people()});
        runScript(*model, u"SELECT * FROM people"_s);
        QApplication::processEvents();
    }

    ResultGridView& grid() { return *pane->grid(); }
    ResultTableView& table() { return *grid().table(); }

    // The centre of a cell (display row, model column) in the table's viewport.
    QPoint cellPoint(int row, int column) {
        return table().visualRect(table().model()->index(row, column)).center();
    }
    void click(int row, int column, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(table().viewport(), Qt::LeftButton, mods, cellPoint(row, column));
    }
    void key(int key, Qt::KeyboardModifiers mods = {}) {
        table().setFocus();
        QTest::keyClick(&table(), Qt::Key(key), mods);
    }
    static QString clipboard() { return QApplication::clipboard()->text(); }
    // Clicks a tab of the pane's row where it is drawn.
    static void clickTab(ResultsPane& p, int tag) {
        ResultsTabStrip* strip = p.tabStrip();
        const auto r = strip->tabRect(tag);
        ASSERT_TRUE(r && strip->rect().contains(r->center())) << "tab " << tag << " is not in sight";
        QTest::mouseClick(strip, Qt::LeftButton, {}, r->center());
    }
    // The tab as drawn.
    static QImage tabImage(ResultsPane& p, int tag) {
        const auto r = p.tabStrip()->tabRect(tag);
        return r ? p.tabStrip()->grab(*r).toImage() : QImage();
    }
    QColor pixel(int row, int column, int dx = 2) {
        const QRect r = table().visualRect(table().model()->index(row, column));
        const QImage image = table().viewport()->grab().toImage();
        return image.pixelColor(r.left() + dx, r.center().y());
    }

    PersistedToggle dataBars{u"resultsDataBars"_s, nullptr, false};
    std::unique_ptr<QueryRunModel> model;
    std::unique_ptr<ResultsPane> pane;
};

} // namespace orvek::testing
