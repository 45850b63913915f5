// A file tab whose editor is still taking its script in slices: saving writes the whole script,
// and the tab keeps it unchanged once the editor has it all.

#include "../Support/EditorWindowTestSupport.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "StudioUI/Tabs/EditorFileActions.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QLabel>
#include <QTest>

#include <QFile>

namespace orvek::testing {
namespace {

class ScriptLoadingTab : public EditorWindowTest {};

QByteArray loadingTabScript() {
    QByteArray text;
    for (int i = 0; i < 400; ++i)
        text += "INSERT INTO dbo.Orders (ID, Note) VALUES (" + QByteArray::number(i) + ", N'order');\n";
    return text;
}

TEST_F(ScriptLoadingTab, SavingWhileTheEditorLoadsWritesTheWholeScript) {
    open();
    const QByteArray script = loadingTabScript();
    const QString path = writeFile(u"orders.sql"_s, script);
    EditorTabModel* tab = openFile(path);
    ASSERT_NE(tab, nullptr);
    settle(2);
    SQLEditorControllerPrivate& shown = SQLEditorControllerPrivate::of(editor(*tab));
    ASSERT_EQ(shown.text(), QString::fromUtf8(script));
    // The editor takes the tab's text again in small slices, as it does a very large one.
    shown.loadSlice = 500;
    shown.setText(QString());
    shown.setText(tab->text());
    ASSERT_TRUE(shown.isLoading());
    ASSERT_LT(shown.text().size(), tab->text().size());

    // Saved as another file meanwhile: the whole script is written.
    const QString copy = dir.filePath(u"copy.sql"_s);
    Modal::setChosenPaths({copy});
    Modal::queueAnswer(ModalAnswer::ok);
    EXPECT_TRUE(QCoro::waitFor(EditorFileActions::save(*hub, *tab, true)));
    QFile saved(copy);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), script);

    for (int turn = 0; turn < 1000 && shown.isLoading(); ++turn)
        QCoreApplication::processEvents();
    ASSERT_FALSE(shown.isLoading());
    EXPECT_EQ(shown.text(), QString::fromUtf8(script));
    EXPECT_EQ(tab->text(), QString::fromUtf8(script));
    EXPECT_FALSE(tab->isDirty());
}

// Once the editor holds a script it took in slices, the tab reads the editor's text rather than
// keeping its own share (a long file's text as read stayed in memory beside the editor's copy until
// the first key); taking it up is no edit, and the keys typed after are.
TEST_F(ScriptLoadingTab, TheTabReadsTheEditorsTextOnceItIsWhole) {
    open();
    const QByteArray script = loadingTabScript();
    EditorTabModel* tab = openFile(writeFile(u"orders.sql"_s, script));
    ASSERT_NE(tab, nullptr);
    settle(2);
    SQLEditorControllerPrivate& shown = SQLEditorControllerPrivate::of(editor(*tab));
    shown.loadSlice = 500;
    shown.setText(QString());
    shown.setText(tab->text());
    ASSERT_TRUE(shown.isLoading());
    ASSERT_FALSE(tab->followsEditorText());
    const quint64 edits = tab->textEdits();
    for (int turn = 0; turn < 1000 && shown.isLoading(); ++turn)
        QCoreApplication::processEvents();
    ASSERT_FALSE(shown.isLoading());
    EXPECT_TRUE(tab->followsEditorText());
    EXPECT_EQ(tab->text().constData(), shown.text().constData());
    EXPECT_EQ(tab->textEdits(), edits);
    EXPECT_FALSE(tab->isDirty());

    shown.textView()->setFocus();
    QTest::keyClick(shown.textView(), Qt::Key_X);
    settle(2);
    EXPECT_GT(tab->textEdits(), edits);
    EXPECT_TRUE(tab->isDirty());
    EXPECT_EQ(tab->text(), u"x"_s + QString::fromUtf8(script));
}

// A script past the editor's colouring bound shows uncoloured, with a line over the editor saying
// so; its bytes save unchanged, and the line goes once a shorter text is in.
TEST_F(ScriptLoadingTab, AScriptTooLargeToColourSaysSoAndSavesUnchanged) {
    open();
    QByteArray script = loadingTabScript();
    script.replace("\n", "\r\n");
    const QString path = writeFile(u"large.sql"_s, script);
    EditorTabModel* tab = openFile(path);
    ASSERT_NE(tab, nullptr);
    settle(2);
    auto* area = main->findChild<EditorGroupsArea*>();
    ASSERT_NE(area, nullptr);
    auto* view = qobject_cast<EditorTabView*>(area->groupView(0)->content());
    ASSERT_NE(view, nullptr);
    SQLEditorControllerPrivate& shown = SQLEditorControllerPrivate::of(view->controller());
    EXPECT_FALSE(view->colouringNote()->isVisible());
    // The bound made small, and the tab's text taken in again, as a file past it opens.
    shown.plainFrom = 1000;
    shown.setText(QString());
    shown.setText(tab->text());
    for (int turn = 0; turn < 2000 && shown.isLoading(); ++turn)
        QTest::qWait(5);
    ASSERT_FALSE(shown.isLoading());
    EXPECT_TRUE(shown.colouringOff());
    EXPECT_TRUE(view->colouringNote()->isVisible());
    EXPECT_EQ(view->colouringNote()->text(), shown.colouringOffNote());
    EXPECT_EQ(shown.text(), QString::fromUtf8(script));
    EXPECT_FALSE(tab->isDirty());

    EXPECT_TRUE(QCoro::waitFor(EditorFileActions::save(*hub, *tab, false)));
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), script);

    shown.setText(u"SELECT 1;\r\n"_s);
    for (int turn = 0; turn < 2000 && shown.isLoading(); ++turn)
        QTest::qWait(5);
    EXPECT_FALSE(shown.colouringOff());
    EXPECT_FALSE(view->colouringNote()->isVisible());
}

} // namespace
} // namespace orvek::testing
