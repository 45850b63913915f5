// What the composed application shows of the value shapes beyond the plain types, against the
// tds-test-server program: characters of every code page a column's collation names, text, ntext
// and image like their (max) counterparts, rowversion and the CLR types (hierarchyid, geometry,
// geography) as the hexadecimal of their bytes. Each value is read where the user meets it: the
// grid's cell, a copy of the rows and a CSV export.

#include "App/Studio.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioScriptedServer.h"
#include "StudioTestHarness.h"
#include "StudioUI/Results/ResultGridModel.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Results/ResultsPane.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QToolButton>

#include <gtest/gtest.h>

namespace orvek::apptest {
namespace {

const QString shapesQuery = u"SELECT * FROM dbo.Shapes"_s;

struct Shape {
    QJsonObject column; // as the server's script declares it
    QString sent;       // the script's value
    QString shown;      // what the grid, the copy and the export show of it
};

QJsonObject column(const QString& name, const QString& type, const QJsonObject& more = {}) {
    QJsonObject c = more;
    c[u"name"_s] = name;
    c[u"type"_s] = type;
    return c;
}

std::vector<Shape> shapes() {
    const QJsonObject cyrillic{{u"length"_s, 40}, {u"collation"_s, u"Cyrillic_General_CI_AS"_s}};
    const QJsonObject japanese{{u"length"_s, 40}, {u"collation"_s, u"Japanese_CI_AS"_s}};
    const QJsonObject utf8{{u"length"_s, 40}, {u"collation"_s, u"Latin1_General_100_CI_AS_SC_UTF8"_s}};
    return {
        // Code page 1252 has the euro, the low and high quotes and the en dash, which Latin-1 lacks.
        {column(u"latin"_s, u"varchar"_s, {{u"length"_s, 40}}), u"€ „quoted“ – ok"_s, u"€ „quoted“ – ok"_s},
        {column(u"fixed"_s, u"char"_s, {{u"length"_s, 6}}), u"€–"_s, u"€–    "_s},
        {column(u"cyrillic"_s, u"varchar"_s, cyrillic), u"Жёлтый € №"_s, u"Жёлтый € №"_s},
        {column(u"japanese"_s, u"varchar"_s, japanese), u"日本語ｶﾅ"_s, u"日本語ｶﾅ"_s},
        {column(u"utf8"_s, u"varchar"_s, utf8), u"é€日😀"_s, u"é€日😀"_s},
        {column(u"body"_s, u"text"_s), u"€ text – 1252"_s, u"€ text – 1252"_s},
        {column(u"russian"_s, u"text"_s, {{u"collation"_s, u"Cyrillic_General_CI_AS"_s}}), u"Съешь же ещё"_s,
         u"Съешь же ещё"_s},
        {column(u"note"_s, u"ntext"_s), u"Ünïcödé ✓ 日本"_s, u"Ünïcödé ✓ 日本"_s},
        {column(u"picture"_s, u"image"_s), u"0x89504E470D0A1A0A"_s, u"0x89504E470D0A1A0A"_s},
        {column(u"version"_s, u"rowversion"_s, {{u"nullable"_s, false}}), u"0x00000000000007D1"_s,
         u"0x00000000000007D1"_s},
        {column(u"node"_s, u"hierarchyid"_s), u"0x5AC0"_s, u"0x5AC0"_s},
        {column(u"shape"_s, u"geometry"_s), u"0x00000000010C000000000000F03F0000000000000040"_s,
         u"0x00000000010C000000000000F03F0000000000000040"_s},
        {column(u"place"_s, u"geography"_s), u"0xE6100000010C0000000000004A40"_s,
         u"0xE6100000010C0000000000004A40"_s},
    };
}

QJsonObject shapesRule() {
    QJsonArray columns;
    QJsonArray row;
    QJsonArray nulls;
    for (const Shape& s : shapes()) {
        columns.append(s.column);
        row.append(s.sent);
        // A rowversion is never NULL.
        nulls.append(s.column[u"type"_s] == u"rowversion"_s ? QJsonValue(s.sent) : QJsonValue());
    }
    const QJsonObject set{{u"columns"_s, columns}, {u"rows"_s, QJsonArray{row, nulls}}};
    return {{u"pattern"_s, shapesQuery},
            {u"uses"_s, -1},
            {u"actions"_s, QJsonArray{QJsonObject{{u"resultSet"_s, set}}}}};
}

class StudioValueShapes : public ::testing::Test {
protected:
    void SetUp() override {
        server.rules = {shapesRule()};
        ASSERT_TRUE(server.start()) << server.errors().toStdString();
        const SavedConnection local(QUuid::createUuid(), u"Local Test"_s, u"127.0.0.1"_s, server.port,
                                    u"orvek"_s, std::nullopt, false, false);
        ASSERT_TRUE(app.connections->save({local}));
        ASSERT_TRUE(app.passwords->setPassword(u"orvek-test-password"_s, local.id));
        connection = local.id;
        app.start();
    }

    EditorTabView* tabView() {
        EditorWindow* w = app.window();
        return w ? qobject_cast<EditorTabView*>(w->groupsArea()->groupView(0)->content()) : nullptr;
    }
    ResultsPane* pane() { return tabView() ? qobject_cast<ResultsPane*>(tabView()->results()) : nullptr; }

    StudioHarness app;
    StudioScriptedServer server{app.folder()};
    QUuid connection;
};

TEST_F(StudioValueShapes, EachShapeShowsItsValueInTheGridCopiesAndExports) {
    EditorTabModel* query = app.model().newTab(connection, std::nullopt, shapesQuery);
    ASSERT_NE(query, nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return tabView() && tabView()->tab() == query && query->runModel(); }));
    const auto chord = app.window()->hub().keys().chord(KeyCommand::runSelectionOrScript);
    ASSERT_TRUE(chord && chord->qtKeyCombination());
    app.press(tabView()->controller().view(), *chord->qtKeyCombination());
    QueryRunModel& run = *query->runModel();
    ASSERT_TRUE(test::waitUntil([&] { return !run.isRunning() && !run.results().empty(); }))
        << server.errors().toStdString();
    ASSERT_TRUE(test::waitUntil([&] {
        return pane() && pane()->grid() && pane()->grid()->isVisible() &&
               pane()->grid()->model()->rowCount() == 2;
    })) << server.errors().toStdString();
    ResultGridView& grid = *pane()->grid();
    ResultGridModel* cells = grid.model();
    const std::vector<Shape> all = shapes();
    ASSERT_EQ(cells->columnCount(), int(all.size()));

    grid.selector().selectAll();
    const QStringList copied = grid.copyText(CopyFormat::tsvHeader).split(u'\n');
    ASSERT_GE(copied.size(), 3);
    const QStringList header = copied[0].split(u'\t');
    const QStringList values = copied[1].split(u'\t');
    const QStringList nullValues = copied[2].split(u'\t');
    ASSERT_EQ(values.size(), qsizetype(all.size()));
    ASSERT_EQ(nullValues.size(), qsizetype(all.size()));

    // Exported from the pane's menu as the user does: the file chooser answered, the file written.
    const QString path = app.folder() + u"/shapes.csv"_s;
    Modal::clearAnswers();
    Modal::setChosenPaths({path});
    Modal::queueAnswer(ModalAnswer::ok);
    Modal::queueAnswer(ModalAnswer::firstButton + 2); // Done
    QMenu* exportMenu = pane()->exportButton()->menu();
    ASSERT_NE(exportMenu, nullptr);
    QAction* csv = nullptr;
    for (QAction* a : exportMenu->actions())
        if (a->text() == u"Export as CSV…"_s) csv = a;
    ASSERT_NE(csv, nullptr);
    csv->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return QFile::exists(path) && QFile(path).size() > 0; }));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString exported = QString::fromUtf8(file.readAll());

    for (std::size_t i = 0; i < all.size(); ++i) {
        const Shape& s = all[i];
        const int c = int(i);
        SCOPED_TRACE(s.column[u"name"_s].toString().toStdString());
        EXPECT_EQ(header[c], s.column[u"name"_s].toString());
        EXPECT_EQ(cells->data(cells->index(0, c)).toString(), s.shown);
        EXPECT_EQ(values[c], s.shown);
        EXPECT_TRUE(exported.contains(s.shown)) << exported.toStdString();
        if (s.column[u"type"_s] != u"rowversion"_s) {
            EXPECT_EQ(nullValues[c], u"NULL"_s);
        }
    }
}

} // namespace
} // namespace orvek::apptest
