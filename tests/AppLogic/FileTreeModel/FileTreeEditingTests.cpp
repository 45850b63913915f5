#include "AppLogic/Workspace/EditorTabModel.h"
#include "FilePaneFixture.h"

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;
using testing::FilePane;

bool commit(FileTreeModel& model) {
    return QCoro::waitFor(model.commitEdit());
}

TEST_F(FilePane, NewItemEditStartsInTheTargetFolderAndChecksAsTyped) {
    // Nothing selected: at the top of the root, nothing opened.
    run(model->beginNew(false));
    ASSERT_TRUE(model->edit());
    EXPECT_EQ(model->edit()->kind, InlineEdit::Kind::newFile);
    EXPECT_EQ(model->edit()->parent, scripts.path());
    EXPECT_EQ(model->edit()->text, QString());
    EXPECT_FALSE(model->edit()->problem);
    EXPECT_EQ(ids().first(), u"+edit:."_s);
    EXPECT_TRUE(model->expanded().isEmpty());
    // Return at once: the empty-name problem, nothing made.
    EXPECT_FALSE(commit(*model));
    EXPECT_EQ(model->edit()->problem, u"A file or folder name must be provided."_s);
    EXPECT_EQ(model->operations().undoStack().size(), 0u);
    // Leaving the field with spaces only cancels.
    model->setEditText(u"   "_s);
    run(model->endEditing());
    EXPECT_FALSE(model->edit());

    // A closed folder selected: it opens and the name row leads its rows.
    model->setSelection({p(u"b"_s)});
    run(model->beginNew(true));
    EXPECT_EQ(model->edit()->kind, InlineEdit::Kind::newFolder);
    EXPECT_EQ(model->edit()->parent, p(u"b"_s));
    EXPECT_EQ(expanded(), QStringList{u"b"_s});
    EXPECT_EQ(ids().mid(1, 3), (QStringList{u"b"_s, u"+edit:b"_s, u"b/two.sql"_s}));

    // A file selected: its folder, without opening anything.
    model->setSelection({p(u"top.sql"_s)});
    run(model->beginNew(false));
    EXPECT_EQ(model->edit()->parent, scripts.path());

    struct Typed {
        QString text;
        std::optional<QString> problem;
    };
    const Typed typed[] = {
        {u"top"_s, u"A file or folder “top.sql” already exists here. Choose a different name."_s},
        {u"a:b"_s, u"A name can't contain “:”."_s},
        {u"top.sql/x"_s, u"“top.sql” is a file, not a folder."_s},
        {u"x//y"_s, u"A file or folder name must be provided."_s},
        {u"fresh"_s, std::nullopt},
    };
    for (const Typed& t : typed) {
        model->setEditText(t.text);
        EXPECT_EQ(model->edit()->text, t.text);
        EXPECT_EQ(model->edit()->problem, t.problem) << t.text.toStdString();
    }
    EXPECT_EQ(QDir(scripts.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size(),
              8); // nothing made
    // Focus lost with a name that has a problem: it stays in the field with its message.
    model->setEditText(u"a:b"_s);
    run(model->endEditing());
    ASSERT_TRUE(model->edit());
    EXPECT_EQ(model->edit()->problem, u"A name can't contain “:”."_s);
}

TEST_F(FilePane, CommittedNewItemsAreMadeRevealedAndFilesOpened) {
    struct Case {
        QString selected; // where the edit begins
        bool folder;
        QString typed;
        QString made;
        QStringList expanded;
        bool opened;
    };
    const Case cases[] = {
        {u"b"_s, false, u"query"_s, u"b/query.sql"_s, {u"b"_s}, true},
        {{}, false, u"  x/y/report  "_s, u"x/y/report.sql"_s, {u"b"_s, u"x"_s, u"x/y"_s}, true},
        {u"a"_s, true, u"archive"_s, u"a/archive"_s, {u"a"_s, u"b"_s, u"x"_s, u"x/y"_s}, false},
    };
    for (const Case& c : cases) {
        model->setSelection(c.selected.isEmpty() ? QSet<QString>{} : QSet<QString>{p(c.selected)});
        run(model->beginNew(c.folder));
        model->setEditText(c.typed);
        const std::size_t tabs = window->fileTabs(scripts.path()).size();
        EXPECT_TRUE(commit(*model)) << c.typed.toStdString();
        EXPECT_FALSE(model->edit());
        EXPECT_EQ(QFileInfo(p(c.made)).isDir(), c.folder) << c.made.toStdString();
        EXPECT_TRUE(exists(c.made)) << c.made.toStdString();
        EXPECT_EQ(selection(), QStringList{c.made});
        EXPECT_EQ(expanded(), c.expanded);
        EXPECT_TRUE(model->entry(p(c.made))) << "the new item has a row";
        EXPECT_EQ(window->tabForFile(p(c.made)) != nullptr, c.opened);
        EXPECT_EQ(window->fileTabs(scripts.path()).size(), tabs + (c.opened ? 1 : 0));
    }
    EXPECT_EQ(model->operations().undoStack().size(), 3u);
}

TEST_F(FilePane, RenameEditsTheItemsOwnRowAndCarriesTabsAlong) {
    // A row hidden inside a closed folder cannot be renamed.
    model->beginRename(p(u"a/one.sql"_s));
    EXPECT_FALSE(model->edit());
    model->beginRename(); // nothing selected
    EXPECT_FALSE(model->edit());

    struct Begin {
        QString item;
        QString text;
        TextSelection range;
    };
    const Begin begins[] = {
        {u"top.sql"_s, u"top.sql"_s, {0, 3}},
        {u"notes.txt"_s, u"notes.txt"_s, {0, 5}},
        {u"a"_s, u"a"_s, {0, 1}},
    };
    for (const Begin& b : begins) {
        model->setSelection({p(b.item)});
        model->beginRename();
        ASSERT_TRUE(model->edit());
        EXPECT_EQ(model->edit()->kind, InlineEdit::Kind::rename);
        EXPECT_EQ(model->edit()->item, p(b.item));
        EXPECT_EQ(model->edit()->parent, scripts.path());
        EXPECT_EQ(model->edit()->text, b.text);
        EXPECT_EQ(model->edit()->selectedRange, b.range);
        EXPECT_FALSE(model->edit()->problem);
    }

    // Its own name after trimming: done, nothing on disk, nothing to undo.
    model->beginRename(p(u"top.sql"_s));
    model->setEditText(u" top.sql "_s);
    EXPECT_TRUE(commit(*model));
    EXPECT_FALSE(model->edit());
    EXPECT_TRUE(model->operations().undoStack().empty());
    // An existing sibling: refused live and on commit.
    model->beginRename(p(u"top.sql"_s));
    model->setEditText(u"sales.sql"_s);
    EXPECT_EQ(model->edit()->problem,
              u"A file or folder “sales.sql” already exists here. Choose a different name."_s);
    EXPECT_FALSE(commit(*model));
    EXPECT_TRUE(exists(u"top.sql"_s));
    // Letter case alone is a change.
    model->setEditText(u"TOP.sql"_s);
    EXPECT_FALSE(model->edit()->problem);
    EXPECT_TRUE(commit(*model));
    EXPECT_TRUE(exists(u"TOP.sql"_s));
    EXPECT_EQ(selection(), QStringList{u"TOP.sql"_s});

    // A folder holding an open file and an open subfolder.
    EditorTabModel* tab = open(u"a/inner/deep.sql"_s);
    ASSERT_TRUE(tab);
    run(model->expand(p(u"a"_s)));
    run(model->expand(p(u"a/inner"_s)));
    run(model->expand(p(u"b"_s)));
    model->beginRename(p(u"a"_s));
    model->setEditText(u"alpha"_s);
    EXPECT_TRUE(commit(*model));
    EXPECT_EQ(tab->fileURL(), p(u"alpha/inner/deep.sql"_s));
    EXPECT_EQ(expanded(), (QStringList{u"alpha"_s, u"alpha/inner"_s, u"b"_s}));
    EXPECT_EQ(selection(), QStringList{u"alpha"_s});
    EXPECT_TRUE(ids().contains(u"alpha/inner/deep.sql"_s));
    EXPECT_FALSE(model->entries(p(u"a"_s)));
    EXPECT_EQ(model->operations().undoStack().size(), 2u);
}

TEST_F(FilePane, AFailedCreateKeepsTheEditOpenWithTheSystemsReason) {
    model->setSelection({p(u"b"_s)});
    run(model->beginNew(false));
    model->setEditText(u"locked"_s);
    ASSERT_TRUE(QDir(p(u"b"_s)).removeRecursively()); // the folder goes while the name is typed
    EXPECT_FALSE(commit(*model));
    ASSERT_TRUE(model->edit());
    EXPECT_EQ(model->edit()->text, u"locked"_s);
    const QString problem = model->edit()->problem.value_or(QString());
    EXPECT_TRUE(problem.startsWith(u"“locked.sql” couldn't be"_s)) << problem.toStdString();
    EXPECT_TRUE(problem.endsWith(u": No such file or directory."_s)) << problem.toStdString();
    EXPECT_TRUE(model->operations().undoStack().empty());
}

} // namespace
} // namespace orvek
