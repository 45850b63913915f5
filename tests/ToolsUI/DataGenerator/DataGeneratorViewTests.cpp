// The test data tab over its real model, the table's columns and parent keys answered by the test.

#include "../Support/ToolViewTestSupport.h"

#include "AppLogic/DataTools/DataGeneratorModel.h"
#include "TextKit/ManualTimeSource.h"
#include "ToolsUI/DataGenerator/DataGeneratorView.h"
#include "ToolsUI/Tools/ToolEmptyState.h"
#include "ToolsUI/Tools/ToolHeader.h"
#include "ToolsUI/Tools/ToolLabel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// A column is nullable and not an identity unless the caller says otherwise; the fields not set
// here keep the defaults of ColumnDetail.
ColumnDetail generatorColumn(const QString& name, const QString& type, bool nullable = true,
                             bool identity = false) {
    ColumnDetail c;
    c.name = name;
    c.type = type;
    c.isNullable = nullable;
    c.isIdentity = identity;
    return c;
}

// A test changes columns or orderKey first, then calls show(), which builds model and view and
// returns once the load has ended. The helpers below read through view, so they need show() to
// have run.
class DataGeneratorViewTest : public ::testing::Test {
protected:
    // Lines of an order: an identity key, the order it belongs to, a product name, a nullable note,
    // a required quantity without a default, and a row version.
    std::vector<ColumnDetail> columns = {generatorColumn(u"Id"_s, u"int"_s, false, true),
                                         generatorColumn(u"OrderId"_s, u"int"_s, false),
                                         generatorColumn(u"Product"_s, u"nvarchar(50)"_s, false),
                                         generatorColumn(u"Note"_s, u"nvarchar(200)"_s),
                                         generatorColumn(u"Version"_s, u"rowversion"_s, false)};
    // Read when the model asks for the table's detail, so it has an effect when changed before
    // show().
    bool orderKey = true;

    DataGeneratorView& show() {
        // Captures this rather than the column list, so the answer reflects the fixture as it
        // stands at the moment of the call.
        auto detail = [this](DataTableRef) -> QCoro::Task<std::expected<TableDetail, CatalogReadError>> {
            TableDetail d;
            d.schema = u"dbo"_s;
            d.name = u"Lines"_s;
            d.columns = columns;
            if (orderKey) {
                ForeignKeyDetail fk;
                fk.name = u"FK_Lines_Orders"_s;
                fk.columns = {u"OrderId"_s};
                fk.refSchema = u"dbo"_s;
                fk.refTable = u"Orders"_s;
                fk.refColumns = {u"Id"_s};
                d.foreignKeys = {fk};
            }
            co_return d;
        };
        // Ignores the SQL it is given and answers with three one-column rows, 1001 to 1003, which
        // serve as the parent keys of OrderId.
        auto query = [](QString) -> QCoro::Task<RowsResult> {
            std::vector<SQLRow> out;
            for (int id : {1001, 1002, 1003})
                out.emplace_back(QStringList{u"v"_s}, std::vector<SQLValue>{SQLValue::fromInt(id)});
            co_return out;
        };
        // The seed 4242 and the fixed clock make the generated values repeatable, so tests can
        // compare previews between calls.
        model = std::make_shared<DataGeneratorModel>(
            DataTableRef{{QUuid(u"{5a1f0c3e-9b2d-4e47-8c61-2d0f7e3b9a14}"_s), u"Prod"_s, u"Shop"_s},
                         u"dbo"_s,
                         u"Lines"_s},
            4242, detail, query,
            std::make_shared<orvek::testing::ManualTimeSource>(QDateTime(QDate(2026, 12, 14), QTime(9, 0))));
        view = std::make_unique<DataGeneratorView>(model, host);
        view->resize(1000, 640);
        view->show();
        view->activateWindow();
        (void)QTest::qWaitForWindowActive(view.get(), 2000);
        // A failed load ends the wait as well, so a test then stops at its own expectations
        // instead of sitting out the wait.
        settleUntil([&] {
            return model->phase().kind == ToolPhase::Case::loaded ||
                   model->phase().kind == ToolPhase::Case::failed;
        });
        return *view;
    }
    // Matches the column name kept under Qt::UserRole, not the text shown in the cell; gives -1
    // when no row has it.
    int planRow(const QString& column) const {
        for (int r = 0; r < view->planTable()->rowCount(); ++r)
            if (view->planTable()->item(r, 0)->data(Qt::UserRole).toString() == column) return r;
        return -1;
    }
    // An unknown column gives row -1, where the table has no cell widget, so the result is null.
    // Callers use the pointer unchecked and must name a column of the plan.
    QComboBox* picker(const QString& column) const {
        return qobject_cast<QComboBox*>(view->planTable()->cellWidget(planRow(column), 2));
    }
    // A cell without an item becomes an empty string, so the list has one entry per column and two
    // rows can be compared position by position.
    QStringList previewRow(int r) const {
        QStringList out;
        for (int c = 0; c < view->previewGrid()->columnCount(); ++c)
            out << (view->previewGrid()->item(r, c) ? view->previewGrid()->item(r, c)->text() : QString());
        return out;
    }

    // Members are destroyed in reverse order: the view goes before the model pointer and the host
    // it was built with. Keep this order when adding members.
    RecordingToolHost host;
    std::shared_ptr<DataGeneratorModel> model;
    std::unique_ptr<DataGeneratorView> view;
};

TEST_F(DataGeneratorViewTest, ListsColumnsWithGeneratorsAndPreviewsTheFirstRows) {
    DataGeneratorView& v = show();
    EXPECT_EQ(v.header()->titleLabel()->text(), u"Test Data: Lines"_s);
    EXPECT_EQ(v.header()->subtitleLabel()->text(), u"Prod \u2014 Shop \u2014 dbo.Lines"_s);
    ASSERT_EQ(v.planTable()->rowCount(), 5);
    EXPECT_EQ(v.scriptButton()->text(), u"Script 100 Rows"_s);
    EXPECT_EQ(v.rowsField()->text(), QLocale().toString(100));
    EXPECT_EQ(v.seedField()->text(), u"4242"_s);

    // Identity and row version are the server's: their pickers are locked.
    EXPECT_FALSE(picker(u"Id"_s)->isEnabled());
    // The type alone locks this picker: Version is not an identity column, only a rowversion.
    EXPECT_FALSE(picker(u"Version"_s)->isEnabled());
    EXPECT_TRUE(picker(u"Product"_s)->isEnabled());
    // Nothing was chosen by hand here: with a foreign key and parent values loaded, the column
    // starts on the parent key generator.
    EXPECT_EQ(picker(u"OrderId"_s)->currentData().toInt(), int(GeneratorKind::foreignKey));
    // Not nullable, or leaving the column out: a dash in the NULLs column; nullable: a stepper.
    EXPECT_EQ(v.planTable()->item(planRow(u"Product"_s), 3)->text(), u"\u2014"_s);
    // Column 3 holds either a plain item with the dash or a spin box as cell widget, so a wrong
    // kind of cell gives null and stops the test at the ASSERT.
    auto* share = qobject_cast<QDoubleSpinBox*>(v.planTable()->cellWidget(planRow(u"Note"_s), 3));
    ASSERT_TRUE(share);
    share->setValue(0.3);
    // Table rows and plans share their order, which is why a row number can index plans(). The box
    // holds a fraction, 0.3, and shows it as 30%.
    EXPECT_DOUBLE_EQ(model->plans()[std::size_t(planRow(u"Note"_s))].nullRate, 0.3);
    EXPECT_EQ(share->text(), u"30%"_s);

    EXPECT_EQ(v.previewGrid()->rowCount(), 10) << "ten rows at most, whatever the count";
    QStringList header;
    for (int c = 0; c < v.previewGrid()->columnCount(); ++c)
        header << v.previewGrid()->horizontalHeaderItem(c)->text();
    // The headings must follow the model's own preview columns in both names and order.
    EXPECT_EQ(header, model->previewColumns());
    grabTool(v, u"test-data"_s);
}

TEST_F(DataGeneratorViewTest, RowsAreClampedAndTheButtonCountsThem) {
    DataGeneratorView& v = show();
    struct Case {
        QString typed;
        qint64 stored;
        QString button;
        int previewRows;
    };
    // The cases share one view and run in order. 0 is raised to 1 and 250000 lowered to 100000;
    // abc is no number, so the 100000 of the case before it stays. Moving the last case would
    // change what it must expect. The preview shows the row count up to ten.
    const Case cases[] = {
        {u"0"_s, 1, u"Script 1 Row"_s, 1},
        {u"3"_s, 3, u"Script 3 Rows"_s, 3},
        {u"250000"_s, 100000, u"Script 100000 Rows"_s, 10},
        {u"abc"_s, 100000, u"Script 100000 Rows"_s, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        v.rowsField()->setFocus();
        // With the old text selected, the typed keys replace it; otherwise they would be added to
        // the number already there. Return then commits the entry.
        v.rowsField()->selectAll();
        QTest::keyClicks(v.rowsField(), c.typed);
        QTest::keyClick(v.rowsField(), Qt::Key_Return);
        EXPECT_EQ(model->rowCount(), c.stored);
        EXPECT_EQ(v.scriptButton()->text(), c.button);
        // The field is rewritten after the commit with the locale's digit grouping, while the
        // button shows the plain number.
        EXPECT_EQ(v.rowsField()->text(), QLocale().toString(c.stored));
        EXPECT_EQ(v.previewGrid()->rowCount(), c.previewRows);
    }
}

TEST_F(DataGeneratorViewTest, ANewSeedChangesThePreviewAndTheOldSeedBringsItBack) {
    DataGeneratorView& v = show();
    // Row 0 under seed 4242, kept as text because the grid is refilled when the seed changes.
    const QStringList before = previewRow(0);
    v.newSeedButton()->click();
    EXPECT_NE(model->seed(), 4242u);
    // A drawn seed lies between 1 and 999999, and the field must show the same number as the model
    // holds.
    EXPECT_GE(model->seed(), 1u);
    EXPECT_LE(model->seed(), 999999u);
    EXPECT_EQ(v.seedField()->text(), QString::number(model->seed()));
    EXPECT_NE(previewRow(0), before);
    v.seedField()->setFocus();
    v.seedField()->selectAll();
    QTest::keyClicks(v.seedField(), u"4242"_s);
    QTest::keyClick(v.seedField(), Qt::Key_Return);
    // Typing the old seed must restore the row exactly: the values depend on the seed, and the
    // clock and parent keys have not moved.
    EXPECT_EQ(previewRow(0), before);
}

TEST_F(DataGeneratorViewTest, MissingRequiredColumnsAreNamedAndTheScriptOpensUnrun) {
    DataGeneratorView& v = show();
    EXPECT_FALSE(v.missingLabel()->isVisible());
    // Leaving two required columns without a generator names both.
    for (const QString& c : {u"Product"_s, u"OrderId"_s}) {
        QComboBox* p = picker(c);
        p->setCurrentIndex(p->findData(int(GeneratorKind::null)));
        // Setting the index in code does not emit activated, which Qt sends for a choice made by
        // the user, so the test emits it to have the view take the choice.
        Q_EMIT p->activated(p->currentIndex());
    }
    EXPECT_TRUE(v.missingLabel()->isVisible());
    // Product was cleared first, yet OrderId is named first: the names follow the table's order,
    // not the order of the changes.
    EXPECT_EQ(
        v.missingLabel()->text(),
        u"No value for required columns OrderId, Product: the INSERT will fail until it gets a generator."_s);
    QComboBox* p = picker(u"OrderId"_s);
    // The parent key stays on offer, as the last entry, after another generator was chosen, so the
    // choice can be undone.
    EXPECT_EQ(p->itemData(p->count() - 1).toInt(), int(GeneratorKind::foreignKey)) << "parent keys exist";
    p->setCurrentIndex(p->findData(int(GeneratorKind::foreignKey)));
    Q_EMIT p->activated(p->currentIndex());
    // One name left turns the wording to the singular, column instead of columns.
    EXPECT_EQ(v.missingLabel()->text(),
              u"No value for required column Product: the INSERT will fail until it gets a generator."_s);

    // Ctrl+Return in the row count field scripts, and the field types nothing.
    const QString typed = v.rowsField()->text();
    QTest::keyClick(v.rowsField(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(v.rowsField()->text(), typed);
    // An ASSERT, since the lines below index the first script and would read past the end of an
    // empty list.
    ASSERT_EQ(host.scripts.size(), 1u);
    EXPECT_EQ(host.scripts[0].title, u"Test Data: Lines"_s);
    EXPECT_EQ(host.scripts[0].database, u"Shop"_s);
    // The script must carry the server and database of the table's endpoint, so that it opens
    // against the right connection.
    EXPECT_EQ(host.scripts[0].serverID, model->table().endpoint.serverID);
    EXPECT_TRUE(host.scripts[0].text.contains(u"INSERT INTO"_s)) << host.scripts[0].text.toStdString();
}

TEST_F(DataGeneratorViewTest, WithoutParentValuesTheParentKeyIsNotOffered) {
    // Without the foreign key OrderId is a plain required int, and the list starts with skip and
    // null.
    orderKey = false;
    show();
    QComboBox* p = picker(u"OrderId"_s);
    EXPECT_EQ(p->findData(int(GeneratorKind::foreignKey)), -1);
    EXPECT_EQ(p->itemData(0).toInt(), int(GeneratorKind::skip));
    EXPECT_EQ(p->itemData(1).toInt(), int(GeneratorKind::null));
}

TEST_F(DataGeneratorViewTest, ATableWithoutColumnsSaysSo) {
    columns.clear();
    // The foreign key names OrderId, which is gone once the columns are cleared, so it is left out
    // too.
    orderKey = false;
    DataGeneratorView& v = show();
    EXPECT_TRUE(v.emptyState()->isVisible());
    EXPECT_EQ(v.emptyState()->text(), u"The table has no columns."_s);
    EXPECT_FALSE(v.scriptButton()->isEnabled());
}

// Needs no fixture: choices() and scriptTitle() are static and work from the plan or count passed
// in.
TEST(DataGeneratorChoices, KeepTheCurrentKindLastAndOfferParentKeysOnlyWithValues) {
    ColumnPlan plan;
    plan.column.name = u"CustomerId"_s;
    plan.column.type = u"int"_s;
    plan.kind = GeneratorKind::email; // not an integer's kind
    std::vector<GeneratorKind> c = DataGeneratorView::choices(plan);
    // A kind that does not suit the type is still listed when it is the current one, so the picker
    // can show what the plan holds.
    EXPECT_EQ(c.back(), GeneratorKind::email);
    EXPECT_EQ(std::ranges::count(c, GeneratorKind::foreignKey), 0);
    plan.kind = GeneratorKind::foreignKey;
    c = DataGeneratorView::choices(plan);
    // No parent values are set yet; the key is offered just because it is the plan's current kind.
    EXPECT_EQ(std::ranges::count(c, GeneratorKind::foreignKey), 1) << "already its generator";
    plan.kind = GeneratorKind::number;
    plan.parentValues = {CellValue::ofInt(1)};
    c = DataGeneratorView::choices(plan);
    // A single parent value is enough to offer the key while another kind is current, and it must
    // appear once, not twice.
    EXPECT_EQ(std::ranges::count(c, GeneratorKind::foreignKey), 1);
    EXPECT_EQ(DataGeneratorView::scriptTitle(1), u"Script 1 Row"_s);
    EXPECT_EQ(DataGeneratorView::scriptTitle(2), u"Script 2 Rows"_s);
}

} // namespace
