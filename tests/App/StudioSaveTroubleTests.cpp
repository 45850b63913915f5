// Saves that cannot be done as asked, in the composed window: a save into a folder that is gone says
// so and never makes the folder again behind the user's back; a write the system cuts short names
// the system's reason; the strip over the editor says a file moved to the Trash was deleted, and
// names the tab as it is called when it shows, also after a Save As gave it its file's name.

#include "App/Studio.h"
#include "StudioUI/Support/TextViewOf.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "OrvekUI/Modal/Modal.h"
#include "StudioTestHarness.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include <sys/resource.h>

namespace orvek::apptest {
namespace {

class StudioSaveTrouble : public ::testing::Test {
protected:
    void SetUp() override { app.start(); }
    void TearDown() override { app.stop(); }

    EditorTabView* view() {
        EditorWindow* w = app.window();
        return w ? qobject_cast<EditorTabView*>(w->groupsArea()->groupView(0)->content()) : nullptr;
    }
    // The tab's view shown, its editor holding the focus.
    SQLTextView* shownEditor(EditorTabModel* tab) {
        if (!test::waitUntil([&] { return view() && view()->tab() == tab; })) return nullptr;
        SQLTextView* editor = textViewOf(view()->controller());
        editor->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        return editor;
    }
    void type(SQLTextView* editor, const QString& text) {
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QCoreApplication::processEvents();
    }
    void save(SQLTextView* editor) { app.press(editor, QKeyCombination(Qt::ControlModifier, Qt::Key_S)); }
    std::vector<ModalAlert> alerts() const {
        std::vector<ModalAlert> out;
        for (const auto& shown : Modal::shown())
            if (auto* alert = std::get_if<ModalAlert>(&shown)) out.push_back(*alert);
        return out;
    }
    QWidget* banner() { return view() ? view()->conflictBanner() : nullptr; }
    QString bannerText() {
        auto* text = banner() ? banner()->findChild<QLabel*>(u"conflictText"_s) : nullptr;
        return text ? text->text() : QString();
    }
    QPushButton* bannerButton(const QString& title) {
        for (QPushButton* button : banner()->findChildren<QPushButton*>())
            if (button->text() == title) return button;
        return nullptr;
    }
    static QString read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    StudioHarness app;
};

TEST_F(StudioSaveTrouble, ASaveIntoAFolderThatIsGoneSaysSoAndMakesNoFolder) {
    const QString folder = app.folder() + u"/scripts"_s;
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = folder + u"/orders.sql"_s;
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("SELECT 1;\r\n");
    }
    auto opened = QCoro::waitFor(app.model().openFile(path));
    ASSERT_TRUE(opened.has_value());
    EditorTabModel* tab = opened->tab;
    SQLTextView* editor = shownEditor(tab);
    ASSERT_NE(editor, nullptr);
    type(editor, u"-- kept"_s);
    ASSERT_TRUE(tab->isDirty());

    ASSERT_TRUE(QDir(folder).removeRecursively());
    Modal::clearShown();
    save(editor);
    ASSERT_TRUE(test::waitUntil([&] { return !alerts().empty(); }));
    EXPECT_EQ(alerts().front().text, u"Couldn't save \u201Corders.sql\u201D"_s);
    EXPECT_EQ(alerts().front().informativeText,
              u"The folder \u201C"_s + QDir::toNativeSeparators(folder) +
                  u"\u201D no longer exists. Use Save As to save the file elsewhere."_s);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(tab->isDirty());
    EXPECT_EQ(tab->text(), u"SELECT 1;\r\n-- kept"_s);
}

// The system takes only the first bytes of the save (here a limit on the size of the files this
// process writes, as a full disk takes only what fits): the alert names why, and the file stays.
TEST_F(StudioSaveTrouble, AWriteCutShortSaysWhyAndLeavesTheFileAsItWas) {
    const QString path = app.folder() + u"/orders.sql"_s;
    const QByteArray before = "SELECT 1;\r\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(before);
    }
    auto opened = QCoro::waitFor(app.model().openFile(path));
    ASSERT_TRUE(opened.has_value());
    EditorTabModel* tab = opened->tab;
    SQLTextView* editor = shownEditor(tab);
    ASSERT_NE(editor, nullptr);
    type(editor, u"-- a comment long enough to pass the sixty-four bytes the system lets through"_s);

    Modal::clearShown();
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit original{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &original), 0);
    rlimit small = original;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    save(editor);
    const bool told = test::waitUntil([&] { return !alerts().empty(); });
    ::setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_TRUE(told);
    EXPECT_EQ(alerts().front().text, u"Couldn't save \u201Corders.sql\u201D"_s);
    EXPECT_EQ(alerts().front().informativeText, u"The file \u201Corders.sql\u201D could not be saved: "_s +
                                                    QString::fromLocal8Bit(std::strerror(EFBIG)) + u'.');
    EXPECT_TRUE(tab->isDirty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
}

TEST_F(StudioSaveTrouble, TheStripNamesTheTabByTheFileASaveAsGaveIt) {
    EditorTabModel* tab = app.model().newTab(std::nullopt, std::nullopt, QString());
    SQLTextView* editor = shownEditor(tab);
    ASSERT_NE(editor, nullptr);
    const QString untitled = tab->title();
    type(editor, u"SELECT 2;"_s);
    const QString path = app.folder() + u"/totals.sql"_s;
    Modal::setChosenPaths({path});
    Modal::queueAnswer(ModalAnswer::ok);
    app.menuItem(u"File"_s, u"Save As\u2026"_s)->trigger();
    ASSERT_TRUE(test::waitUntil([&] { return tab->title() == u"totals.sql"_s && !tab->isDirty(); }));
    ASSERT_NE(untitled, tab->title());

    struct Case {
        const char* name;
        std::function<void()> onDisk;
        QString said;
    };
    const std::vector<Case> cases = {
        {"changed by another program",
         [&] {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("SELECT 3; -- theirs\n");
         },
         u"\u201Ctotals.sql\u201D changed on disk while you were editing it."_s},
        // Moved to the Trash by the files pane, which then marks the tabs under it.
        {"moved to the Trash",
         [&] {
             ASSERT_TRUE(QFile::remove(path));
             app.model().markFilesGone(path);
         },
         u"\u201Ctotals.sql\u201D was deleted from disk while you were editing it."_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        type(editor, u" -- mine"_s);
        c.onDisk();
        save(editor);
        ASSERT_TRUE(test::waitUntil([&] { return banner() && banner()->isVisible(); }));
        EXPECT_EQ(bannerText(), c.said);
        // A file that is gone has nothing to reload.
        EXPECT_EQ(bannerButton(u"Reload from Disk"_s)->isVisible(), QFileInfo::exists(path));
        bannerButton(u"Keep My Version"_s)->click();
        ASSERT_TRUE(test::waitUntil([&] { return !banner()->isVisible(); }));
    }
}

} // namespace
} // namespace orvek::apptest
