// The data tab and the result grid host end to end: dbo.Customers of the catalog fixture read
// through the real FreeTDS client from the TDS test server, paged, filtered, edited in place and
// applied; a query tab's one-table result edits and a join's says why it can't.

#include "../GrabPalette.h"
#include "../Support/EditorTestSupport.h"

#include "AppLogic/DataTools/DataBrowserModel.h"
#include "AppLogic/Results/GridEditModel.h"
#include "OrvekUI/Style/ElidedLabel.h"
#include "SQLKit/DataEdit/DataEditScript.h"
#include "StudioUI/DataTools/BrowseFilterRows.h"
#include "StudioUI/DataTools/DataBrowserView.h"
#include "StudioUI/DataTools/RowInspector.h"
#include "StudioUI/Results/CellEditorWindow.h"
#include "StudioUI/Results/EditableGridTable.h"
#include "StudioUI/Results/EditableGridView.h"
#include "StudioUI/Results/PendingChangesBar.h"
#include "StudioUI/Results/ResultGridHost.h"
#include "StudioUI/Results/ResultGridView.h"
#include "StudioUI/Results/ResultTableView.h"
#include "support/TdsCatalog.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QToolButton>

namespace orvek::testing {
namespace {

// Plays a data tab, and a query tab's result host, against a scripted TDS server: a test registers
// the batches it expects with their replies, acts on the widgets, then waits until the model
// reports the load or the apply as finished. SetUp reads the detail of dbo.Customers through the
// catalog rule, and open() builds the tab, the browser and the view from it. The expected SQL is
// taken from a second DataBrowserModel made from the same detail, so a rule's text matches what
// the real browser sends, and the rule has to be added before the action that sends it. The
// fixture owns the view, while tab and browser are plain pointers got through the window model.
class DataTabEndToEnd : public EditorServerTest {
protected:
    void SetUp() override {
        EditorServerTest::SetUp();
        // The catalog rule has to be in place before the table detail is awaited, since the
        // columns and the key are read from the server. If that read fails, the ASSERT below ends
        // SetUp and GoogleTest skips the test body.
        server->addRule(TdsCatalog::sample().rule());
        query = model->newTab(local().id, u"Shop"_s, {});
        auto loading = model->tableDetail(*query, u"Shop"_s, u"dbo"_s, u"Customers"_s);
        auto read = QCoro::waitFor(std::move(loading));
        ASSERT_TRUE(read) << read.error().description().toStdString();
        detail = *read;
    }

    void TearDown() override {
        view.reset(); // before the window that parents it
        EditorServerTest::TearDown();
    }

    // Builds count rows whose Ids run up from `from`, with NULL in the last three columns. A name
    // holding %1 gets the Id put in, so rows(101, 100) runs from "Name 101" to "Name 200"; a name
    // without it is repeated as it is. A count of 0 gives the columns with no rows, which is how
    // an empty table is played.
    static TdsResultSet rows(int from, int count, const QString& name = u"Name %1"_s) {
        TdsResultSet set;
        set.columns = {{u"Id"_s, TdsType::Int, 0, 0, 0, false},
                       {u"Name"_s, TdsType::NVarChar, 200},
                       {u"Email"_s, TdsType::VarChar, 200},
                       {u"Phone"_s, TdsType::VarChar, 20},
                       {u"Created"_s, TdsType::DateTime2}};
        // The test for %1 keeps QString::arg() away from a text without a place marker, for which
        // Qt logs a warning.
        for (int i = from; i < from + count; ++i)
            set.rows.push_back({qlonglong(i), name.contains(u"%1"_s) ? name.arg(i) : name, QVariant(),
                                QVariant(), QVariant()});
        return set;
    }
    // The reply to a count statement: a single row with a single 64-bit number.
    static TdsResultSet total(qlonglong n) {
        TdsResultSet set;
        set.columns = {{u"count"_s, TdsType::BigInt, 20}};
        set.rows = {{n}};
        return set;
    }
    // Starts from the browser's own query and changes just the offset and the filters, so the page
    // size and the rest stay as the model set them. The page counts from 0: at 100 rows a page,
    // page 1 gives offset 100. The cast makes the product 64 bits wide.
    static BrowseQuery at(const DataBrowserModel& browser, int page, std::vector<BrowseFilter> filters) {
        BrowseQuery q = browser.query();
        q.offset = qint64(page) * q.pageSize;
        q.filters = std::move(filters);
        return q;
    }
    // Compares whole batches, so one that merely contains the text isn't counted. The tests use
    // the result as a load counter: 1 after the first load, 2 after Discard, 3 after the plain
    // reload.
    int count(const QString& text) const {
        const std::vector<QString> all = sent();
        return int(std::count(all.begin(), all.end(), text.trimmed()));
    }
    // The tab, its browser and its view, shown.
    void open() {
        // open() returns without waiting for the first page: the caller adds its rules before the
        // call and waits for the load after it. It suits editable tables only, because it insists
        // on a non-null edits().
        tab = model->openBrowser(detail, {}, local().id, u"Shop"_s);
        ASSERT_NE(tab, nullptr);
        browser = tab->browser().get();
        ASSERT_NE(browser, nullptr);
        ASSERT_NE(browser->edits(), nullptr);
        view = std::make_unique<DataBrowserView>(model.get(), tab, browser, window.get());
        view->resize(900, 500);
        view->show();
    }
    // visualRect() is in viewport coordinates, so the point has to be sent to the table's viewport
    // and not to the table itself.
    QPoint cellPoint(int row, int column) {
        EditableGridTable* t = view->editableGrid()->table();
        return t->visualRect(t->model()->index(row, column)).center();
    }
    // Goes the way a user does: a double click opens a line edit inside the viewport, and Return
    // commits it. The search takes a visible field, as a hidden one could be left among the
    // children. Without selectAll() the typed text could be added to the old value instead of
    // replacing it.
    void editInPlace(int row, int column, const QString& text) {
        EditableGridTable* t = view->editableGrid()->table();
        QTest::mouseDClick(t->viewport(), Qt::LeftButton, {}, cellPoint(row, column));
        QLineEdit* field = nullptr;
        for (QLineEdit* f : t->viewport()->findChildren<QLineEdit*>())
            if (f->isVisible()) field = f;
        ASSERT_NE(field, nullptr);
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
    }
    // The primary key of one row in the form the re-read script takes.
    static CellValues key(int id) { return {{u"Id"_s, CellValue::ofInt(id)}}; }
    // The table columns behind the grid's columns, in grid order, leaving out a grid column that
    // maps to none. The expected re-read is built from this list so that its text equals the one
    // the editor sends.
    QStringList mapped() const {
        QStringList names;
        for (const auto& name : browser->edits()->columnMap())
            if (name) names << *name;
        return names;
    }

    // A member rather than a local of SetUp, so that a test can alter it before the tab is opened,
    // as the view test does.
    TableDetail detail;
    // The query tab through which SetUp reads the detail; the data tab under test is `tab`.
    EditorTabModel* query = nullptr;
    EditorTabModel* tab = nullptr;
    DataBrowserModel* browser = nullptr;
    std::unique_ptr<DataBrowserView> view;
};

// Saves the widget in the light and the dark palette when ORVEK_GRAB_DIR names a folder.
void grab(QWidget& widget, const QString& name) {
    // With the variable unset this returns before it touches the application's style or palette,
    // so an ordinary run isn't affected.
    const QString folder = qEnvironmentVariable("ORVEK_GRAB_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    // Read after the style is set, so that it is Fusion's own palette; it also serves as the one
    // put back at the end.
    const QPalette light = QApplication::style()->standardPalette();
    for (const auto& [suffix, palette] :
         {std::pair{u"light"_s, light}, std::pair{u"dark"_s, grabDarkPalette()}}) {
        QApplication::setPalette(palette);
        // Lets the widgets take in the palette change before the picture is drawn.
        QApplication::processEvents();
        widget.grab().save(folder + u'/' + name + u'-' + suffix + u".png"_s);
    }
    QApplication::setPalette(light);
}

TEST_F(DataTabEndToEnd, PagesFiltersEditsAndAppliesAgainstTheServer) {
    // The model's own browser, for the statements it sends.
    DataBrowserModel shape(detail, u"Shop"_s, {}, {});
    // The total of 250 at 100 rows a page means that two more pages follow the first, so the next
    // button must be enabled after the first load.
    addRule(at(shape, 0, {}).pageSQL(), {rows(1, 100)});
    addRule(at(shape, 1, {}).pageSQL(), {rows(101, 100)});
    addRule(at(shape, 0, {}).countSQL(), {total(250)});
    open();
    ASSERT_TRUE(waitUntil([&] { return browser->rows().size() == 100 && !browser->isLoading(); }))
        << browser->error().value_or(QString()).toStdString();
    // The total comes from a statement of its own, so it is awaited separately before the label is
    // read.
    QCoro::waitFor(browser->waitForCount());
    QApplication::processEvents();
    EXPECT_EQ(view->rangeLabel()->text(), browser->rangeText());
    EXPECT_TRUE(view->rangeLabel()->text().endsWith(u" of 250"_s))
        << view->rangeLabel()->text().toStdString();
    // The grid must write to the browser's own editor, or the pending changes checked further down
    // would not be those made in the grid.
    EXPECT_EQ(view->editableGrid()->editor(), browser->edits());

    // Next page: OFFSET 100 ROWS, with no prompt (nothing pending).
    ASSERT_TRUE(view->nextButton()->isEnabled());
    view->nextButton()->click();
    // page() counts from 0, so 1 is the second page.
    ASSERT_TRUE(waitUntil([&] { return browser->page() == 1 && !browser->isLoading(); }));
    EXPECT_TRUE(wasSent(u"OFFSET 100 ROWS"_s));
    EXPECT_TRUE(Modal::shown().empty());
    // Id 101 in front shows that the second page took the place of the first and wasn't appended
    // to it.
    EXPECT_EQ(browser->rows().front().front(), SQLValue::fromInt(101));

    // A filter typed into its row and applied with Return: the value goes as @p1, back to page 1.
    view->filterRows()->addButton()->click();
    ASSERT_EQ(browser->filters().size(), 1u);
    const BrowseFilterRows::Row* row = view->filterRows()->row(browser->filters()[0].id);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(view->filterRows()->notApplied()->isVisible());
    // QComboBox emits activated() for a user's choice but not for setCurrentIndex(), so the signal
    // is emitted by hand after it. Index 1 is the column Name.
    row->column->setCurrentIndex(1);
    Q_EMIT row->column->activated(1);
    QTest::keyClicks(row->value, u"Ada"_s);
    ASSERT_EQ(browser->filters()[0].column, u"Name"_s);
    ASSERT_EQ(browser->filters()[0].value, u"Ada"_s);
    // The filter's column and value are part of the statement, so the expected SQL can be built
    // only now that both are set, and its rules must be in place before Return sends it.
    const BrowseQuery filtered = at(shape, 0, browser->filters());
    addRule(filtered.pageSQL(), {rows(1, 3, u"Ada %1"_s)});
    addRule(filtered.countSQL(), {total(3)});
    QTest::keyClick(row->value, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return browser->rows().size() == 3 && !browser->isLoading(); }));
    EXPECT_TRUE(filtered.pageSQL().contains(u"@p1"_s));
    EXPECT_TRUE(wasSent(filtered.pageSQL().trimmed()));
    // With three matching rows an offset of 100 would show nothing, so applying the filter has to
    // leave the second page.
    EXPECT_EQ(browser->page(), 0);
    EXPECT_FALSE(view->filterRows()->notApplied()->isVisible());

    // An edit in place, then Ctrl+S: the guarded UPDATE, then the re-read; nothing stays pending.
    GridEditModel* edits = browser->edits();
    editInPlace(0, 1, u"Zed"_s);
    ASSERT_TRUE(edits->hasChanges());
    EXPECT_EQ(view->bar()->summary()->text(), u"1 updated"_s);
    // Taken while the edit is pending, because the server rule needs the batch's exact text and
    // the changes are gone once they are applied.
    const QString batch = *edits->script();
    // If the row no longer matches, say because its name was changed after it was read, the UPDATE
    // touches no row, @@ROWCOUNT is 0 and the batch throws instead of passing unnoticed.
    EXPECT_TRUE(batch.contains(u"IF @@ROWCOUNT <> 1 THROW 50001"_s)) << batch.toStdString();
    EXPECT_TRUE(batch.contains(u"Ada 1"_s)) << "guarded by the value as read";
    // The rule answers this re-read of the row with Id 1 with the name "Zed", so that the applied
    // value comes back from the server.
    const QString reread = *DataEditScript::reread(edits->target(), mapped(), {key(1)});
    addRule(batch.trimmed(), {});
    addRule(reread.trimmed(), {rows(1, 1, u"Zed"_s)});
    view->editableGrid()->table()->setFocus();
    QTest::keyClick(view->editableGrid()->table(), Qt::Key_S, Qt::ControlModifier);
    // isApplying() is also false before the apply has begun, so it can't end the wait alone;
    // together with no changes left it marks an apply that succeeded.
    ASSERT_TRUE(waitUntil([&] { return !edits->isApplying() && !edits->hasChanges(); }))
        << edits->error().value_or(QString()).toStdString();
    EXPECT_TRUE(wasSent(batch.trimmed()));
    EXPECT_TRUE(wasSent(reread.trimmed()));
    EXPECT_EQ(edits->value(GridRowID::existing(0), 1), SQLValue::fromString(u"Zed"_s));
    EXPECT_FALSE(view->bar()->applyButton()->isVisible());

    // The server refuses the next change: its text in red, the row orange and marked, the edit kept.
    editInPlace(1, 1, u"Bea"_s);
    // A new batch for the new change: the first one updated another row, so its rule wouldn't
    // match here.
    const QString second = *edits->script();
    const QString refusal =
        u"Change 1 (update): The row was changed or deleted by someone else after it was read."_s;
    addRule(second.trimmed(), {TdsMessage{50000, 1, 16, 1, refusal, {}}, TdsDone{std::nullopt, true}});
    view->bar()->applyButton()->click();
    // A refused apply keeps its changes, so the wait ends on the error and not on hasChanges() as
    // it did above.
    ASSERT_TRUE(waitUntil([&] { return !edits->isApplying() && edits->error(); }));
    QApplication::processEvents();
    EXPECT_EQ(edits->error(), refusal);
    // Two different counts that happen to agree: "Change 1" in the text is the change's place in
    // the batch, from 1, whereas existing(1) is the second row of the grid, from 0.
    EXPECT_EQ(edits->errorRow(), GridRowID::existing(1));
    EXPECT_TRUE(view->bar()->notice()->text().contains(refusal));
    EXPECT_EQ(view->bar()->notice()->palette().color(QPalette::WindowText), QColor(255, 59, 48));
    EXPECT_EQ(view->editableGrid()->rowMark(1), u"!"_s);
    EditableGridTable* t = view->editableGrid()->table();
    // The sample comes from column 2, which wasn't edited, so its colour is that of the marked row
    // and not of a changed cell.
    const QRect cell = t->visualRect(t->model()->index(1, 2));
    const QColor orange = t->viewport()->grab().toImage().pixelColor(cell.left() + 3, cell.center().y());
    // Comparing channels avoids tying the test to one exact shade: white or grey has red and blue
    // about equal, so a lead of more than 50 means that the row is tinted.
    EXPECT_GT(orange.red(), orange.blue() + 50) << "orange row";
    EXPECT_TRUE(t->viewport()->rect().contains(cell.center())) << "in view";
    EXPECT_EQ(edits->value(GridRowID::existing(1), 1), SQLValue::fromString(u"Bea"_s));
    EXPECT_TRUE(edits->hasChanges());
    // Moves the selection to another row before the picture is taken.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, cellPoint(2, 1));
    grab(*view, u"data-tab"_s);

    // Copy SELECT and Open in Editor carry the page's exact query.
    view->copySelectButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), browser->currentSQL());
    const auto before = model->tabs().size();
    view->openInEditorButton()->click();
    ASSERT_EQ(model->tabs().size(), before + 1);
    // One local container, so that begin() and end() below belong to the same sequence.
    const auto tabs = model->tabs();
    EXPECT_TRUE(std::any_of(tabs.begin(), tabs.end(),
                            [](EditorTabModel* t) { return t->title() == u"Customers"_s; }));
}

TEST_F(DataTabEndToEnd, TheGateAsksAndARevisitedEmptyTableKeepsItsNewRows) {
    DataBrowserModel shape(detail, u"Shop"_s, {}, {});
    addRule(at(shape, 0, {}).pageSQL(), {rows(1, 0)});
    addRule(at(shape, 0, {}).countSQL(), {total(0)});
    open();
    // No rows looks the same before and after the load of an empty table, so the wait watches
    // loadVersion() instead of rows().
    ASSERT_TRUE(waitUntil([&] { return browser->loadVersion() == 1 && !browser->isLoading(); }));
    EXPECT_EQ(count(at(shape, 0, {}).pageSQL()), 1);
    EXPECT_TRUE(view->firstLoadStarted());

    // A row added to the empty table survives the tab coming back (a new view, as on a tab switch).
    view->bar()->addButton()->click();
    GridEditModel* edits = browser->edits();
    ASSERT_TRUE(edits->hasChanges());
    // Destroying the view leaves the tab, the browser and its edits alive. The second view is
    // built on the same browser, so it must show the added row without reading the page again.
    view.reset();
    view = std::make_unique<DataBrowserView>(model.get(), tab, browser, window.get());
    view->show();
    QApplication::processEvents();
    EXPECT_FALSE(view->firstLoadStarted()) << "no load while edits are pending";
    EXPECT_EQ(count(at(shape, 0, {}).pageSQL()), 1);
    // No loaded rows plus the one inserted.
    EXPECT_EQ(edits->displayCount(), 1);
    EXPECT_EQ(view->editableGrid()->order().size(), 1u);

    // Reload asks first: Cancel keeps all, the page size menu goes back; Discard drops and reloads.
    Modal::queueAnswer(ModalAnswer::firstButton + 2);
    view->pageSizeMenu()->setCurrentIndex(1);
    Q_EMIT view->pageSizeMenu()->activated(1);
    ASSERT_TRUE(waitUntil([&] { return Modal::shown().size() == 1; }));
    QApplication::processEvents();
    const auto& alert = std::get<ModalAlert>(Modal::shown()[0]);
    EXPECT_EQ(alert.text, u"Apply your changes to \u201Cdbo.Customers\u201D?"_s);
    EXPECT_EQ(alert.informativeText,
              u"The grid has changes that aren't saved to the database (1 inserted)."_s);
    EXPECT_EQ(alert.buttons, (QStringList{u"Apply"_s, u"Discard"_s, u"Cancel"_s}));
    // The menu had already moved to its second entry, so after Cancel both the model's page size
    // and the menu's text must be back at 100.
    EXPECT_EQ(browser->pageSize(), 100);
    EXPECT_EQ(view->pageSizeMenu()->currentText(), u"100 rows"_s);
    EXPECT_TRUE(edits->hasChanges());

    Modal::queueAnswer(ModalAnswer::firstButton + 1);
    view->reloadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return count(at(shape, 0, {}).pageSQL()) == 2 && !browser->isLoading(); }));
    EXPECT_FALSE(edits->hasChanges());
    // Modal::shown() adds up over the test: one alert from the cancelled change of page size and
    // one from this reload. The next reload must leave it at 2.
    EXPECT_EQ(Modal::shown().size(), 2u);

    // Without pending edits nothing is asked; the inspector follows the selected row.
    view->reloadButton()->click();
    ASSERT_TRUE(waitUntil([&] { return count(at(shape, 0, {}).pageSQL()) == 3 && !browser->isLoading(); }));
    EXPECT_EQ(Modal::shown().size(), 2u);
    EXPECT_TRUE(view->inspector()->placeholder()->isVisible());
    view->editableGrid()->addRow();
    QApplication::processEvents();
    // Adding a row also selects it, which is what moves the inspector from its placeholder to the
    // row's entries, one for each of the five columns.
    ASSERT_TRUE(view->inspectedRow());
    EXPECT_EQ(view->inspector()->entries().size(), 5u);
    EXPECT_TRUE(view->inspector()->entries()[0].key) << "Id is the key";
    EXPECT_EQ(view->inspector()->entries()[0].value->text(), u"NULL"_s);
    view->inspectorToggle()->click();
    EXPECT_FALSE(view->inspector()->isVisible());
}

TEST_F(DataTabEndToEnd, AViewsReadOnlyGridOpensAValueInATab) {
    // Changed before both models are made, so the expected SQL and the tab start from the same
    // detail.
    detail.isView = true;
    detail.primaryKey.reset();
    DataBrowserModel shape(detail, u"Shop"_s, {}, {});
    addRule(at(shape, 0, {}).pageSQL(), {rows(1, 3, u"<note>%1</note>"_s)});
    addRule(at(shape, 0, {}).countSQL(), {total(3)});
    // Spelled out here because open() asserts that edits() isn't null, whereas this view has to
    // come without an editor.
    tab = model->openBrowser(detail, {}, local().id, u"Shop"_s);
    ASSERT_NE(tab, nullptr);
    browser = tab->browser().get();
    ASSERT_EQ(browser->edits(), nullptr);
    view = std::make_unique<DataBrowserView>(model.get(), tab, browser, window.get());
    view->resize(900, 500);
    view->show();
    ASSERT_TRUE(waitUntil([&] { return browser->rows().size() == 3 && !browser->isLoading(); }))
        << browser->error().value_or(QString()).toStdString();
    QApplication::processEvents();
    ResultGridView* grid = view->readOnlyGrid();
    ASSERT_TRUE(grid->isVisible());

    // A double click shows the value read-only; "Open in Tab" puts it in a new tab of the window.
    const std::size_t tabs = model->tabs().size();
    ResultTableView* table = grid->table();
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {},
                       table->visualRect(table->model()->index(1, 1)).center());
    CellEditorWindow* viewer = nullptr;
    // The viewer is a window of its own and not a child of the grid, so it is looked for among the
    // application's top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<CellEditorWindow*>(w); c && c->isVisible()) viewer = c;
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isReadOnly());
    EXPECT_EQ(viewer->windowTitle(), u"Name"_s);
    QPushButton* open = viewer->button(u"Open in Tab"_s);
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isEnabled());
    // Copied before the click, so that the comparison below doesn't depend on the viewer still
    // being open.
    const QString shown = viewer->text();
    EXPECT_TRUE(shown.contains(u"<note>2</note>"_s)) << shown.toStdString();
    QTest::mouseClick(open, Qt::LeftButton);
    ASSERT_EQ(model->tabs().size(), tabs + 1);
    EditorTabModel* opened = model->selectedTab();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->text(), shown);
    // The column is NVARCHAR and not XML; the tab is still expected to open as XML for this
    // markup.
    EXPECT_EQ(opened->language(), EditorLanguage::xml);
    EXPECT_EQ(opened->title(), u"Name"_s);
    QApplication::processEvents();
}

TEST_F(DataTabEndToEnd, AQueryTabsOneTableResultEditsAndAJoinSaysWhyNot) {
    TdsResultSet people = rows(1, 2);
    addRule(u"SELECT Id, Name, Email, Phone, Created FROM dbo.Customers"_s, {people});
    TdsResultSet joined;
    joined.columns = {{u"Id"_s, TdsType::Int}, {u"Total"_s, TdsType::Int}};
    joined.rows = {{qlonglong(1), qlonglong(5)}};
    const QString join =
        u"SELECT c.Id, o.Total FROM dbo.Customers c JOIN dbo.Orders o ON o.CustomerId = c.Id"_s;
    addRule(join, {joined});
    EditorTabModel* t = model->newTab(local().id, u"Shop"_s, {});
    QueryRunModel* run = t->runModel();
    QCoro::waitFor(run->run(u"SELECT Id, Name, Email, Phone, Created FROM dbo.Customers"_s, std::nullopt, 0,
                            RunMode::script, {}));
    ASSERT_EQ(run->results().size(), 1u);
    // Declared before the host, whose signal writes into it through a reference: locals are
    // destroyed in reverse order, so the vector outlives the connection.
    std::vector<GridSelection> reported;
    // A stack object with a parent. It is destroyed at the end of the test, before the fixture's
    // window, so the window has no child left to delete a second time.
    ResultGridHost host(model.get(), t, run, 0, false, window.get());
    QObject::connect(&host, &ResultGridHost::selectionReported, &host,
                     [&](const GridSelection& s) { reported.push_back(s); });
    host.resize(800, 300);
    host.show();
    // state() can be empty, so it is tested before kind is read.
    ASSERT_TRUE(
        waitUntil([&] { return host.state() && host.state()->kind == ResultEditorState::Kind::editable; }));
    QApplication::processEvents();
    EXPECT_TRUE(host.editableGrid()->isVisible());
    EXPECT_TRUE(host.bar()->isVisible());
    EXPECT_FALSE(host.grid()->isVisible());
    // Two loaded rows and a new one selected: the loaded indexes only, no column.
    host.bar()->addButton()->click();
    EditableGridTable* table = host.editableGrid()->table();
    // Works out the cell's place at each call, so a click follows the layout as it is then and not
    // as it was when the lambda was made.
    const auto point = [&](int r) { return table->visualRect(table->model()->index(r, 1)).center(); };
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, point(0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ShiftModifier, point(2));
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back().rows, (std::vector<std::int64_t>{0, 1}));
    EXPECT_FALSE(reported.back().column);
    grab(host, u"result-host-editable"_s);

    // A cell edited in place: a pending update of that row beside the new one.
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, point(1));
    QLineEdit* field = nullptr;
    for (QLineEdit* f : table->viewport()->findChildren<QLineEdit*>())
        if (f->isVisible()) field = f;
    ASSERT_NE(field, nullptr);
    // Row index 1 holds Id 2, as the rows start at 1.
    EXPECT_EQ(field->text(), u"Name 2"_s);
    field->selectAll();
    QTest::keyClicks(field, u"Zed"_s);
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
    GridEditModel* edits = host.state()->editor();
    ASSERT_NE(edits, nullptr);
    EXPECT_EQ(edits->value(GridRowID::existing(1), 1), SQLValue::fromString(u"Zed"_s));
    EXPECT_TRUE(edits->isEdited(GridRowID::existing(1), 1));
    EXPECT_FALSE(host.editableGrid()->editing());
    EXPECT_EQ(host.bar()->summary()->text(), edits->summary());
    EXPECT_TRUE(host.bar()->summary()->text().contains(u"1 updated"_s))
        << host.bar()->summary()->text().toStdString();
    // There are two steps to take back, newest first: the edited cell, then the added row.
    host.editableGrid()->undo();
    host.editableGrid()->undo();
    EXPECT_FALSE(edits->hasChanges());

    // A join: the read-only grid with the reason, once the run has ended.
    QCoro::waitFor(run->run(join, std::nullopt, 0, RunMode::script, {}));
    // The same host and run model are reused, so this also checks that a host showing the editable
    // grid changes over to the read-only one.
    ASSERT_TRUE(
        waitUntil([&] { return host.state() && host.state()->kind == ResultEditorState::Kind::readOnly; }));
    QApplication::processEvents();
    EXPECT_TRUE(host.grid()->isVisible());
    EXPECT_FALSE(host.editableGrid()->isVisible());
    EXPECT_TRUE(host.readOnlyStrip()->isVisible());
    EXPECT_TRUE(host.readOnlyStrip()->toolTip().startsWith(u"Read-only: "_s));
    EXPECT_FALSE(host.readOnlyReason()->text().contains(u"Read-only: "_s));
    EXPECT_FALSE(host.readOnlyReason()->text().isEmpty());
    grab(host, u"result-host-read-only"_s);
    // Narrow, the reason ends in "…" within its room and the whole of it is the tool tip.
    const QString reason = host.readOnlyReason()->fullText();
    const QSize wide = host.size();
    host.resize(180, wide.height());
    QApplication::processEvents();
    const ElidedLabel* shown = host.readOnlyReason();
    EXPECT_TRUE(shown->text().endsWith(u"…"_s)) << shown->text().toStdString();
    EXPECT_LE(shown->fontMetrics().horizontalAdvance(shown->text()), shown->contentsRect().width());
    EXPECT_EQ(shown->toolTip(), reason);
    grab(host, u"result-host-read-only-narrow"_s);
    host.resize(wide);
    QApplication::processEvents();
    // Widening must bring the whole reason back, which works only if the label shortens from the
    // full text and not from what it last showed.
    EXPECT_EQ(host.readOnlyReason()->text(), reason);
}

} // namespace
} // namespace orvek::testing
