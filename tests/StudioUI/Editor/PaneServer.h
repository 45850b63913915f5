#pragma once
// A results pane over a run model fed by the TDS test server, and the small helpers its tests use to
// click, type and read pixels.

#include "AppLogic/Query/RunServer.h"
#include "StudioUI/Editor/ResultGridView.h"
#include "StudioUI/Editor/ResultTableView.h"
#include "StudioUI/Editor/ResultsPane.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QTest>

#include <memory>

namespace orvek::testing {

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
        set.columns = {{QStringLiteral("id"), TdsType::Int},
                       {QStringLiteral("name"), TdsType::NVarChar, 50},
                       {QStringLiteral("score"), TdsType::Float},
                       {QStringLiteral("note"), TdsType::NVarChar, 200}};
        set.rows = {{qlonglong(1), QStringLiteral("Ada"), 10.5, QStringLiteral("first")},
                    {qlonglong(2), QStringLiteral("Grace"), QVariant(), QStringLiteral("=SUM(A1)")},
                    {qlonglong(3), QStringLiteral("Linus"), -5.0, QStringLiteral("tab\there")},
                    {qlonglong(4), QStringLiteral("ada lovelace"), 7.0, QStringLiteral("null")}};
        return set;
    }

    void runPeople() {
        addRule(QStringLiteral("SELECT * FROM people"), {people()});
        runScript(*model, QStringLiteral("SELECT * FROM people"));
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
    QColor pixel(int row, int column, int dx = 2) {
        const QRect r = table().visualRect(table().model()->index(row, column));
        const QImage image = table().viewport()->grab().toImage();
        return image.pixelColor(r.left() + dx, r.center().y());
    }

    PersistedToggle dataBars{QStringLiteral("resultsDataBars"), nullptr, false};
    std::unique_ptr<QueryRunModel> model;
    std::unique_ptr<ResultsPane> pane;
};

} // namespace orvek::testing
