// The editable grid driven as a user drives it: keys, clicks, double clicks, the context menu and
// the clipboard, with what the model then holds and what the cells look like; the pending changes
// bar and the large-value editor beside it.

#include "../GrabPalette.h"
#include "../Support/EditorTestSupport.h"

#include "AppLogic/Async/SignalWait.h"
#include "AppLogic/Results/GridEditModel.h"
#include "StudioUI/Results/CellEditorWindow.h"
#include "StudioUI/Results/EditableGridModel.h"
#include "StudioUI/Results/EditableGridTable.h"
#include "StudioUI/Results/EditableGridView.h"
#include "StudioUI/Results/FindInResultsBar.h"
#include "StudioUI/Results/PendingChangesBar.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvek::testing {
namespace {

// dbo.Items: Id (identity key), Name (NOT NULL), Qty, Active (bit), Data (varbinary), Notes (max),
// and Label, which the query computed.
EditTarget itemsTarget() {
    EditTarget t;
    t.schema = u"dbo"_s;
    t.table = u"Items"_s;
    t.columns = {{u"Id"_s, u"int"_s, false, true},
                 {u"Name"_s, u"nvarchar(50)"_s, false},
                 {u"Qty"_s, u"int"_s, true},
                 {u"Active"_s, u"bit"_s, true},
                 {u"Data"_s, u"varbinary(16)"_s, true},
                 {u"Notes"_s, u"nvarchar(max)"_s, true}};
    t.key = {u"Id"_s};
    return t;
}

std::vector<SQLValue> item(int id, const QString& name, std::optional<int> qty, std::optional<int> active) {
    return {SQLValue::fromInt(id),
            SQLValue::fromString(name),
            qty ? SQLValue::fromInt(*qty) : SQLValue::null(),
            active ? SQLValue::fromInt(*active) : SQLValue::null(),
            SQLValue::fromBytes(QByteArray::fromHex("CAFE")),
            SQLValue::fromString(u"short"_s),
            SQLValue::fromString(name.toLower())};
}

class EditableGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        Modal::clearShown();
        Modal::clearAnswers();
        connectGate = std::make_unique<QTimer>();
        connectGate->setSingleShot(true);
        QTimer* gate = connectGate.get();
        editor = std::make_unique<GridEditModel>(
            itemsTarget(),
            std::vector<std::optional<QString>>{u"Id"_s, u"Name"_s, u"Qty"_s, u"Active"_s, u"Data"_s,
                                                u"Notes"_s, std::nullopt},
            u"Shop"_s, [gate]() -> QCoro::Task<ConnectResult> {
                // Held until the test releases it, so applying can be caught in the middle.
                co_await nextEmission(gate, &QTimer::timeout);
                co_return std::unexpected(SQLError::driver(u"no server"_s));
            });
        editor->load(
            {{u"Id"_s, u"int"_s},
             {u"Name"_s, u"nvarchar"_s},
             {u"Qty"_s, u"int"_s},
             {u"Active"_s, u"bit"_s},
             {u"Data"_s, u"varbinary"_s},
             {u"Notes"_s, u"nvarchar"_s},
             {u"Label"_s, u"nvarchar"_s}},
            {item(1, u"Cy"_s, 3, std::nullopt), item(2, u"Ada"_s, std::nullopt, 1), item(3, u"Bob"_s, 1, 0)},
            true);
        host = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(host.get());
        grid = new EditableGridView(host.get());
        bar = new PendingChangesBar(host.get());
        layout->addWidget(grid);
        layout->addWidget(bar);
        QObject::connect(grid, &EditableGridView::messageChanged, host.get(),
                         [this](const std::optional<QString>& m) {
                             message = m;
                             bar->setMessage(m);
                         });
        QObject::connect(grid, &EditableGridView::selectedRowsChanged, host.get(),
                         [this](const std::vector<GridRowID>& rows) { bar->setSelection(rows); });
        grid->setEditor(editor.get());
        bar->setEditor(editor.get());
        host->resize(1100, 320);
        host->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<CellEditorWindow*>(w)) delete w;
        host.reset();
        if (editor && editor->isApplying()) {
            connectGate->start(0);
            waitUntil([&] { return !editor->isApplying(); });
        }
    }

    EditableGridTable& table() { return *grid->table(); }
    QPoint cellPoint(int row, int column) {
        return table().visualRect(table().model()->index(row, column)).center();
    }
    void click(int row, int column, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(table().viewport(), Qt::LeftButton, mods, cellPoint(row, column));
    }
    void doubleClick(int row, int column) {
        QTest::mouseDClick(table().viewport(), Qt::LeftButton, {}, cellPoint(row, column));
    }
    void key(int key, Qt::KeyboardModifiers mods = {}) {
        table().setFocus();
        QTest::keyClick(&table(), Qt::Key(key), mods);
    }
    // The open in-place editor (a closed one may wait for its deletion).
    QLineEdit* inPlaceEditor() {
        for (QLineEdit* field : table().viewport()->findChildren<QLineEdit*>())
            if (field->isVisible()) return field;
        return nullptr;
    }
    void typeAndReturn(const QString& text) {
        QLineEdit* field = inPlaceEditor();
        ASSERT_NE(field, nullptr);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QApplication::processEvents();
    }
    QColor pixel(int row, int column, int dx = 2, int dy = 0) {
        const QRect r = table().visualRect(table().model()->index(row, column));
        return table().viewport()->grab().toImage().pixelColor(r.left() + dx, r.center().y() + dy);
    }
    static CellEditorWindow* editorWindow() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* c = qobject_cast<CellEditorWindow*>(w); c && c->isVisible()) return c;
        return nullptr;
    }
    QAction* popupAt(int row, int column) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, cellPoint(row, column),
                                table().viewport()->mapToGlobal(cellPoint(row, column)));
        QApplication::sendEvent(table().viewport(), &event);
        return nullptr;
    }
    bool menuEnabled(const QString& title) { return grid->menuAction(title)->isEnabled(); }
    void choose(const QString& title) {
        QAction* action = grid->menuAction(title);
        ASSERT_TRUE(action->isEnabled()) << title.toStdString();
        action->trigger();
        grid->menu()->hide();
        QApplication::processEvents();
    }
    static GridRowID row(int i) { return GridRowID::existing(i); }

    std::unique_ptr<QTimer> connectGate;
    std::unique_ptr<GridEditModel> editor;
    std::unique_ptr<QWidget> host;
    EditableGridView* grid = nullptr;
    PendingChangesBar* bar = nullptr;
    std::optional<QString> message;
};

TEST_F(EditableGridTest, InPlaceEditsStoreWhatTheColumnTakes) {
    struct Case {
        int column;
        int row;
        QString typed;
        std::optional<SQLValue> stored; // none: refused, the old value stays
        bool edited;
    };
    const Case cases[] = {
        {2, 1, u""_s, SQLValue::null(), false}, // a NULL left empty: no change
        {2, 1, u"5"_s, SQLValue::fromString(u"5"_s),
         true},                                // typed into a NULL integer (checked, kept as typed)
        {2, 0, u""_s, SQLValue::null(), true}, // cleared nullable integer: NULL
        {1, 0, u""_s, SQLValue::fromString(u""_s), true}, // cleared string: empty text
        {2, 2, u"x"_s, std::nullopt, false},              // not a whole number
    };
    for (const Case& c : cases) {
        editor->discard();
        message.reset();
        const int beeps = Modal::beeps();
        const SQLValue before = editor->value(row(c.row), c.column);
        doubleClick(c.row, c.column);
        ASSERT_TRUE(grid->editing()) << c.typed.toStdString();
        EXPECT_EQ(inPlaceEditor()->text(), editor->editingText(row(c.row), c.column));
        typeAndReturn(c.typed);
        EXPECT_FALSE(grid->editing());
        EXPECT_EQ(editor->value(row(c.row), c.column), c.stored.value_or(before)) << c.typed.toStdString();
        EXPECT_EQ(editor->isEdited(row(c.row), c.column), c.edited) << c.typed.toStdString();
        EXPECT_EQ(Modal::beeps() - beeps, c.stored ? 0 : 1);
        EXPECT_EQ(message.has_value(), !c.stored);
    }
    EXPECT_TRUE(message->contains(u"whole number"_s)) << message->toStdString();

    // Return edits the cursor's cell in the focused column; Escape stores nothing.
    editor->discard();
    click(0, 1);
    key(Qt::Key_Return);
    ASSERT_TRUE(grid->editing());
    QTest::keyClicks(inPlaceEditor(), u"Zed"_s);
    QTest::keyClick(inPlaceEditor(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(grid->editing());
    EXPECT_FALSE(editor->hasChanges());

    // An open editor survives a new version: cells change, rows are added, nothing is reset.
    click(1, 1);
    key(Qt::Key_Return);
    QTest::keyClicks(inPlaceEditor(), u"Ann"_s);
    ASSERT_TRUE(editor->setText(u"9"_s, row(0), 2));
    editor->addRow();
    QApplication::processEvents();
    ASSERT_NE(inPlaceEditor(), nullptr);
    EXPECT_EQ(inPlaceEditor()->text(), u"Ann"_s);
    QTest::keyClick(inPlaceEditor(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(editor->value(row(1), 1), SQLValue::fromString(u"Ann"_s));
    EXPECT_EQ(table().model()->rowCount(), 4);

    // A cell inside a selection whose cursor is elsewhere, edited: the Return that commits goes to
    // that cell, not to the cursor's (the table takes no key its open editor passes on).
    editor->discard();
    click(0, 1);
    click(2, 1, Qt::ShiftModifier);
    grid->edit(1, 1);
    ASSERT_TRUE(grid->editing());
    ASSERT_NE(inPlaceEditor(), nullptr);
    typeAndReturn(u"Mid"_s);
    EXPECT_EQ(editor->value(row(1), 1), SQLValue::fromString(u"Mid"_s));
    EXPECT_EQ(editor->value(row(0), 1), SQLValue::fromString(u"Cy"_s));
    EXPECT_EQ(editor->value(row(2), 1), SQLValue::fromString(u"Bob"_s));
    EXPECT_FALSE(grid->editing());
}

TEST_F(EditableGridTest, ReadOnlyCellsBitsDialogsAndNull) {
    // Identity: beep and the reason; binary: a read-only viewer of the value and the reason.
    int beeps = Modal::beeps();
    doubleClick(0, 0);
    EXPECT_EQ(Modal::beeps(), beeps + 1);
    ASSERT_TRUE(message);
    EXPECT_EQ(editorWindow(), nullptr);
    doubleClick(0, 4);
    CellEditorWindow* viewer = editorWindow();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isReadOnly());
    EXPECT_EQ(viewer->text(), u"0xCAFE"_s);
    EXPECT_EQ(viewer->button(u"Save"_s), nullptr);
    EXPECT_NE(viewer->button(u"Close"_s), nullptr);
    viewer->close();
    doubleClick(0, 6);
    EXPECT_TRUE(message->startsWith(u"Computed by the query"_s)) << message->toStdString();

    // Space toggles a bit: NULL → 1 → 0 → 1; a click on the check box toggles too.
    click(0, 2);
    key(Qt::Key_Right);
    ASSERT_EQ(grid->focusedColumn(), 3);
    key(Qt::Key_Space);
    EXPECT_EQ(editor->value(row(0), 3), SQLValue::fromInt(1));
    key(Qt::Key_Space);
    EXPECT_EQ(editor->value(row(0), 3), SQLValue::fromInt(0));
    QTest::mouseClick(table().viewport(), Qt::LeftButton, {}, cellPoint(2, 3));
    EXPECT_EQ(editor->value(row(2), 3), SQLValue::fromInt(1));

    // A long or multi-line text opens the editor window titled with the column and row; Save stores.
    ASSERT_TRUE(editor->setText(QString(121, u'a'), row(1), 5));
    doubleClick(1, 5);
    CellEditorWindow* window = editorWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), u"Notes \u2014 row 2"_s);
    EXPECT_FALSE(window->button(u"Save"_s)->isEnabled()) << "unchanged";
    window->editor()->setPlainText(u"{\"a\": [1, 2]}"_s);
    EXPECT_EQ(window->kindLabel()->text(), u"JSON"_s);
    window->button(u"Save"_s)->click();
    QApplication::processEvents();
    EXPECT_EQ(editor->value(row(1), 5), SQLValue::fromString(u"{\"a\": [1, 2]}"_s));
    EXPECT_EQ(editorWindow(), nullptr);
    // Closing without saving changes nothing.
    const qint64 version = editor->version();
    doubleClick(1, 5);
    ASSERT_NE(editorWindow(), nullptr);
    editorWindow()->close();
    QApplication::processEvents();
    EXPECT_EQ(editor->version(), version);
    // A (max) column opens the window even for a short line; a short text elsewhere stays in place.
    doubleClick(2, 5);
    ASSERT_NE(editorWindow(), nullptr);
    EXPECT_EQ(editorWindow()->text(), u"short"_s);
    editorWindow()->close();
    QApplication::processEvents();
    doubleClick(2, 1);
    ASSERT_TRUE(grid->editing());
    ASSERT_NE(inPlaceEditor(), nullptr);
    QTest::keyClick(inPlaceEditor(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(grid->editing());

    // Ctrl+0 over three rows, one of them deleted: two NULLs, one beep, that row's reason.
    editor->deleteRows({row(1)});
    click(0, 2);
    click(2, 2, Qt::ShiftModifier);
    beeps = Modal::beeps();
    key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(Modal::beeps(), beeps + 1);
    EXPECT_EQ(editor->value(row(0), 2), SQLValue::null());
    EXPECT_EQ(editor->value(row(2), 2), SQLValue::null());
    EXPECT_EQ(message, u"The row is marked for deletion (Restore it to edit)"_s);
}

TEST_F(EditableGridTest, ContextMenuActsOnTheClickedRowsOrTheSelection) {
    click(0, 1);
    click(1, 1, Qt::ShiftModifier);
    popupAt(2, 2); // outside the selection: that row alone
    EXPECT_TRUE(grid->menu()->isVisible());
    EXPECT_EQ(grid->clickedTarget().rows, std::vector<GridRowID>{row(2)});
    EXPECT_TRUE(menuEnabled(u"Set to NULL"_s));
    choose(u"Delete Row(s)"_s);
    EXPECT_EQ(editor->state(row(2)), GridRowState::deleted);
    EXPECT_EQ(grid->rowMark(2), u"\u2212"_s);
    popupAt(2, 2);
    EXPECT_FALSE(menuEnabled(u"Delete Row(s)"_s));
    EXPECT_TRUE(menuEnabled(u"Restore Row(s)"_s));
    grid->menu()->hide();

    // Inside the selection: both rows; NOT NULL and identity columns take no NULL.
    popupAt(1, 1);
    EXPECT_EQ(grid->clickedTarget().rows, (std::vector<GridRowID>{row(0), row(1)}));
    EXPECT_FALSE(menuEnabled(u"Set to NULL"_s));
    grid->menu()->hide();
    popupAt(1, 0);
    EXPECT_FALSE(menuEnabled(u"Set to NULL"_s));
    grid->menu()->hide();
    popupAt(1, 2);
    choose(u"Set to NULL"_s);
    EXPECT_EQ(editor->value(row(0), 2), SQLValue::null());
    EXPECT_EQ(editor->value(row(1), 2), SQLValue::null());

    // Copy Cell of the first selected row; NULL as the text NULL.
    popupAt(0, 2);
    choose(u"Copy Cell"_s);
    EXPECT_EQ(QApplication::clipboard()->text(), u"NULL"_s);
    popupAt(0, 1);
    choose(u"Copy with Headers"_s);
    EXPECT_EQ(QApplication::clipboard()->text(), u"Name\nCy\nAda"_s);

    // Add Row: last, green, alone in the selection; Undo takes it back.
    popupAt(0, 1);
    choose(u"Add Row"_s);
    ASSERT_EQ(grid->order().size(), 4u);
    EXPECT_EQ(grid->rowMark(3), u"+"_s);
    EXPECT_EQ(grid->selectedIDs(), std::vector<GridRowID>{*grid->id(3)});
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(grid->order().size(), 3u);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(grid->order().size(), 4u);
}

TEST_F(EditableGridTest, OwnSortPastesInShownOrderAndKeepsNewRowsLast) {
    QHeaderView* header = table().horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
    ASSERT_EQ(grid->sortColumn(), 1);
    EXPECT_EQ(grid->order(), (std::vector<int>{1, 2, 0})) << "Ada, Bob, Cy";
    editor->addRow();
    EXPECT_EQ(grid->order(), (std::vector<int>{1, 2, 0, 3})) << "the new row stays last";

    // Three lines from the first shown row go to the rows shown, not to the model's next rows.
    QApplication::clipboard()->setText(u"7\n8\n9\n10\n11"_s);
    click(0, 2);
    key(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->value(row(1), 2), SQLValue::fromString(u"7"_s));
    EXPECT_EQ(editor->value(row(2), 2), SQLValue::fromString(u"8"_s));
    EXPECT_EQ(editor->value(row(0), 2), SQLValue::fromString(u"9"_s));
    EXPECT_EQ(editor->value(*grid->id(3), 2), SQLValue::fromString(u"10"_s));
    EXPECT_FALSE(message);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_FALSE(editor->isEdited(row(1), 2)) << "one undo step";

    // A bad value stores nothing and names the row as shown.
    QApplication::clipboard()->setText(u"1\nlots"_s);
    key(Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->startsWith(u"Row 2, [Qty]"_s)) << message->toStdString();
    EXPECT_FALSE(editor->isEdited(row(1), 2));
    // Discard throws the refused edit's notice away with the edits.
    {
        ASSERT_TRUE(editor->hasChanges());
        EXPECT_TRUE(bar->notice()->isVisible());
        bar->discardButton()->click();
        EXPECT_FALSE(bar->notice()->isVisible());
        EXPECT_TRUE(bar->notice()->text().isEmpty());
        editor->undo(); // the discard undone: the rest of the test goes on as it was
    }

    // A new value re-places only that row, the same as a full sort would.
    click(2, 1);
    key(Qt::Key_Return);
    typeAndReturn(u"Aaron"_s);
    EXPECT_EQ(grid->lastSortMoves(), 1);
    EXPECT_EQ(grid->order(), (std::vector<int>{0, 1, 2, 3})) << "Aaron, Ada, Bob";
}

TEST_F(EditableGridTest, StatesAreDrawnAndMarkedNotByColourAlone) {
    ASSERT_TRUE(editor->setText(u"Ann"_s, row(0), 1));
    editor->deleteRows({row(1)});
    editor->addRow();
    QApplication::processEvents();
    const QColor base = pixel(2, 2);
    const QColor edited = pixel(0, 1);
    const QColor deleted = pixel(1, 2);
    const QColor added = pixel(3, 2);
    EXPECT_GT(edited.red(), edited.blue() + 40) << "yellow under the changed cell";
    EXPECT_GT(deleted.red(), deleted.green() + 10) << "red tint of a deleted row";
    EXPECT_GT(added.green(), added.red() + 10) << "green tint of a new row";
    EXPECT_NE(base, edited);
    // The corner mark of a changed cell, and the row marks.
    const QRect r = table().visualRect(table().model()->index(0, 1));
    const QColor corner = table().viewport()->grab().toImage().pixelColor(r.right() - 1, r.top() + 1);
    EXPECT_GT(corner.red(), 180);
    EXPECT_LT(corner.blue(), 80);
    EXPECT_EQ(grid->rowMark(0), QString());
    EXPECT_EQ(grid->rowMark(1), u"\u2212"_s);
    EXPECT_EQ(grid->rowMark(3), u"+"_s);
    // The bar: summary and commands while pending, and Delete Row(s) by the selection.
    EXPECT_TRUE(bar->applyButton()->isVisible());
    EXPECT_EQ(bar->summary()->text(), editor->summary());
    EXPECT_FALSE(bar->deleteButton()->isEnabled());
    click(2, 1);
    EXPECT_TRUE(bar->deleteButton()->isEnabled());
    click(1, 1);
    EXPECT_FALSE(bar->deleteButton()->isEnabled()) << "only deleted rows selected";
    bar->discardButton()->click();
    EXPECT_FALSE(editor->hasChanges());
    EXPECT_FALSE(bar->applyButton()->isVisible());
    EXPECT_EQ(bar->trailingLabel()->text(), QString::fromUtf16(PendingChangesBar::hint));
    bar->undoButton()->click();
    EXPECT_TRUE(editor->hasChanges()) << "discard is one undo step";

    // Cells: 500 characters (graphemes) then "…"; a line feed shows as a space.
    QString emoji;
    for (int i = 0; i < 600; ++i)
        emoji += u"\U0001F469\u200D\U0001F4BB"_s;
    const QString cut = EditableGridModel::cellText(SQLValue::fromString(emoji));
    EXPECT_TRUE(cut.endsWith(u'…'));
    EXPECT_EQ(cut.size(), 500 * 5 + 1);
    EXPECT_EQ(EditableGridModel::cellText(SQLValue::fromString(u"a\nb"_s)), u"a b"_s);
}

TEST_F(EditableGridTest, NothingIsEditedWhileApplying) {
    ASSERT_TRUE(editor->setText(u"Ann"_s, row(0), 1));
    key(Qt::Key_S, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_TRUE(editor->isApplying());
    EXPECT_EQ(bar->applyButton()->text(), u"Applying…"_s);
    EXPECT_FALSE(bar->applyButton()->isEnabled());
    const qint64 version = editor->version();

    // Grid keys, the bar and the menu: each beeps and says why; the model keeps what it had.
    const int beeps = Modal::beeps();
    click(1, 1);
    key(Qt::Key_Return);
    EXPECT_FALSE(grid->editing());
    key(Qt::Key_0, Qt::ControlModifier);
    QApplication::clipboard()->setText(u"x"_s);
    key(Qt::Key_V, Qt::ControlModifier);
    bar->addButton()->click();
    popupAt(1, 2);
    choose(u"Add Row"_s);
    EXPECT_EQ(Modal::beeps(), beeps + 5);
    EXPECT_EQ(message, EditableGridView::busyText());
    EXPECT_EQ(bar->notice()->text(), EditableGridView::busyText());
    EXPECT_EQ(editor->version(), version);

    // The value editor keeps its text and stays open until the grid can take it.
    CellEditorWindow::Hooks hooks;
    std::optional<CellEditorResult> decided;
    bool called = false;
    hooks.done = [&](std::optional<CellEditorResult> r) {
        called = true;
        decided = r;
    };
    hooks.refuse = [this]() { return grid->busyReason(); };
    auto* window = CellEditorWindow::show(
        std::make_unique<CellEditorModel>(u"Notes"_s, u"old"_s, true, false, true), std::move(hooks));
    window->editor()->setPlainText(u"new"_s);
    window->button(u"Save"_s)->click();
    EXPECT_FALSE(called);
    EXPECT_EQ(window->status()->text(), EditableGridView::busyText());

    connectGate->start(0);
    ASSERT_TRUE(waitUntil([&] { return !editor->isApplying(); }));
    ASSERT_TRUE(editor->error());
    EXPECT_TRUE(editor->error()->contains(u"no server"_s)) << editor->error()->toStdString();
    EXPECT_TRUE(editor->hasChanges()) << "a failed apply keeps the edits";
    EXPECT_TRUE(bar->notice()->text().contains(u"no server"_s));
    window->button(u"Save"_s)->click();
    EXPECT_TRUE(called);
    EXPECT_EQ(decided, CellEditorResult::save(u"new"_s));
}

TEST_F(EditableGridTest, GridChordsWinOverTheWindowsShortcuts) {
    QMainWindow window;
    auto* grid2 = new EditableGridView(&window);
    window.setCentralWidget(grid2);
    grid2->setEditor(editor.get());
    int saves = 0;
    int undos = 0;
    auto* save = window.addAction(u"Save"_s);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    QObject::connect(save, &QAction::triggered, [&] { ++saves; });
    auto* undo = window.addAction(u"Undo"_s);
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QObject::connect(undo, &QAction::triggered, [&] { ++undos; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    grid2->table()->setFocus();
    ASSERT_TRUE(editor->setText(u"Ann"_s, row(0), 1));
    QTest::keyClick(grid2->table(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undos, 0);
    EXPECT_FALSE(editor->hasChanges()) << "the grid's undo";
    // Focus elsewhere: the window's own.
    auto* other = new QLineEdit(&window);
    window.setMenuWidget(other);
    other->setFocus();
    QTest::keyClick(other, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saves, 1);
}

// Find over the values the grid shows, pending edits included: hits in table order, the cursor on
// the current one, counts told after each update, "Only matching rows" hiding the others.
TEST_F(EditableGridTest, FindMatchesTheShownValuesAndMovesTheCursorToTheCurrentHit) {
    using Hit = EditableGridView::Hit;
    int requested = 0;
    std::optional<std::pair<std::int64_t, std::int64_t>> counted;
    QObject::connect(grid, &EditableGridView::findRequested, host.get(), [&] { ++requested; });
    QObject::connect(grid, &EditableGridView::searchCounted, host.get(),
                     [&](std::int64_t cells, std::int64_t rows) {
                         counted = {cells, rows};
                     });
    click(0, 1);
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(requested, 0) << "Ctrl+F is not the grid's until it offers find";
    grid->setOffersFind(true);
    key(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(requested, 1);

    // "o": every row's Notes ("short"), then Bob's Name and Label.
    FindInResults find;
    find.term = u"o"_s;
    find.current = 3;
    grid->setSearch(find);
    ASSERT_TRUE(waitUntil([&] { return counted.has_value(); }));
    EXPECT_EQ(*counted, (std::pair<std::int64_t, std::int64_t>{5, 3}));
    const std::vector<ResultCellMatch> expected{{0, 5}, {1, 5}, {2, 1}, {2, 5}, {2, 6}};
    EXPECT_EQ(grid->matches(), expected);
    EXPECT_EQ(grid->currentRow(), 2);
    EXPECT_EQ(grid->focusedColumn(), 5);
    EXPECT_EQ(grid->hit(2, 5), Hit::current);
    EXPECT_EQ(grid->hit(0, 5), Hit::match);
    EXPECT_EQ(grid->hit(0, 1), Hit::none);
    EXPECT_NE(pixel(0, 5), pixel(0, 4)) << "a hit is drawn";
    EXPECT_NE(pixel(2, 5), pixel(0, 5)) << "the current hit is drawn apart";

    // A pending value is what the grid shows, and what the find matches; the cursor stays.
    counted.reset();
    ASSERT_TRUE(editor->setText(u"Zoe"_s, row(0), 1));
    ASSERT_TRUE(waitUntil([&] { return counted.has_value(); }));
    EXPECT_EQ(*counted, (std::pair<std::int64_t, std::int64_t>{6, 3}));
    EXPECT_EQ(grid->currentRow(), 2);

    find.term = u"ADA"_s;
    find.current.reset();
    find.onlyMatchingRows = true;
    grid->setSearch(find);
    EXPECT_TRUE(table().isRowHidden(0));
    EXPECT_FALSE(table().isRowHidden(1));
    EXPECT_TRUE(table().isRowHidden(2));
    find.matchCase = true;
    counted.reset();
    grid->setSearch(find);
    ASSERT_TRUE(waitUntil([&] { return counted.has_value(); }));
    EXPECT_EQ(*counted, (std::pair<std::int64_t, std::int64_t>{0, 0}));
    EXPECT_TRUE(table().isRowHidden(1)) << "no row matches";

    grid->setSearch(std::nullopt);
    for (int r = 0; r < 3; ++r)
        EXPECT_FALSE(table().isRowHidden(r)) << r;
    EXPECT_TRUE(grid->matches().empty());
    EXPECT_EQ(grid->hit(2, 5), Hit::none);
}

TEST_F(EditableGridTest, GrabLightAndDark) {
    GrabPairs grabs;
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    const QPalette light = QApplication::style()->standardPalette();
    ASSERT_TRUE(editor->setText(u"Ann"_s, row(0), 1));
    ASSERT_TRUE(editor->setText(u"<order id=\"1\"><line qty=\"2\"/></order>"_s, row(0), 5));
    editor->deleteRows({row(1)});
    editor->addRow();
    click(2, 1);
    click(2, 2, Qt::ShiftModifier);
    for (const auto& [name, palette] :
         {std::pair{u"light"_s, light}, std::pair{u"dark"_s, grabDarkPalette()}}) {
        QApplication::setPalette(palette);
        QApplication::processEvents();
        grabs.keep(host->grab(), u"editable-grid-"_s + name);
        doubleClick(0, 5);
        if (CellEditorWindow* w = editorWindow()) {
            grabs.keep(w->grab(), u"cell-editor-"_s + name);
            w->close();
        }
    }
    // A find in progress: the bar above the grid, the hits and the current one.
    auto* findBar = new FindInResultsBar(host.get());
    static_cast<QVBoxLayout*>(host->layout())->insertWidget(0, findBar);
    FindInResults find;
    find.term = u"o"_s;
    find.current = 1;
    std::pair<std::int64_t, std::int64_t> counted{0, 0};
    QObject::connect(grid, &EditableGridView::searchCounted, host.get(),
                     [&](std::int64_t cells, std::int64_t rows) {
                         counted = {cells, rows};
                     });
    grid->setSearch(find);
    ASSERT_TRUE(waitUntil([&] { return counted.first > 0; }));
    findBar->show(find, counted.first, counted.second);
    for (const auto& [name, palette] :
         {std::pair{u"light"_s, light}, std::pair{u"dark"_s, grabDarkPalette()}}) {
        QApplication::setPalette(palette);
        QApplication::processEvents();
        grabs.keep(host->grab(), u"editable-grid-find-"_s + name);
    }
    QApplication::setPalette(light);
}

} // namespace
} // namespace orvek::testing
