// Dragging files out of the tree and dropping files into it: the tree's own items move (copy with
// Ctrl), files from elsewhere are copied, a folder can't land in itself, a name that exists asks
// Replace, Keep Both or Cancel, and a drag that ended outside the tree is forgotten, so the same
// files dropped later from a file manager are copied, not moved.
#include "FilesPaneTestSupport.h"

#include <QDrag>
#include <QMimeData>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

struct FileTreeDrops : FilesPaneTest {
    // Starts a drag on the row as the mouse does; `during` runs while the drag is under way.
    void dragFrom(const QString& relative, std::function<Qt::DropAction(QDrag&)> during) {
        dragging = std::move(during);
        const QPoint at = centre(relative);
        QTest::mousePress(viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QMouseEvent move(QEvent::MouseMove, at + QPoint(30, 0), viewport()->mapToGlobal(at + QPoint(30, 0)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &move);
        QTest::mouseRelease(viewport(), Qt::LeftButton, Qt::NoModifier, at + QPoint(30, 0));
        settle(2);
    }
    // A drop on a row ("" for empty space below the rows), of the drag's data or a file manager's.
    bool dropOn(const QString& relative, const QMimeData* data, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QPoint at = relative.isEmpty() ? QPoint(40, viewport()->height() - 5) : centre(relative);
        // A drag always enters before it moves; the application sends the moves where it entered.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, mods);
        QApplication::sendEvent(viewport(), &enter);
        QDragMoveEvent hover(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, mods);
        QApplication::sendEvent(viewport(), &hover);
        if (!hover.isAccepted()) return false;
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, mods);
        QApplication::sendEvent(viewport(), &drop);
        return drop.isAccepted();
    }
    static std::unique_ptr<QMimeData> fileManagerData(const QStringList& items) {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& item : items)
            urls << QUrl::fromLocalFile(item);
        data->setUrls(urls);
        return data;
    }
};

TEST_F(FileTreeDrops, TheTreesOwnItemsMoveAndCtrlCopies) {
    click(u"b"_s); // shown open, so its rows take drops
    click(u"sales.sql"_s);
    click(u"setup.sql"_s, Qt::ControlModifier);
    // Dragging a selected row drags the selection; onto a file's row, into that file's folder.
    dragFrom(u"sales.sql"_s, [&](QDrag& drag) {
        EXPECT_EQ(files->dragged(), paths({u"sales.sql"_s, u"setup.sql"_s}));
        EXPECT_EQ(drag.mimeData()->urls().size(), 2);
        EXPECT_TRUE(dropOn(u"b/two.sql"_s, drag.mimeData()));
        return Qt::MoveAction;
    });
    ASSERT_TRUE(waitUntil([&] { return exists(u"b/sales.sql"_s) && exists(u"b/setup.sql"_s); }));
    EXPECT_FALSE(exists(u"sales.sql"_s));
    EXPECT_FALSE(exists(u"setup.sql"_s));
    ASSERT_TRUE(waitUntil([&] { return selection() == QStringList({u"b/sales.sql"_s, u"b/setup.sql"_s}); }));
    EXPECT_TRUE(files->dragged().isEmpty());
    // One undo step puts both back.
    key(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return exists(u"sales.sql"_s) && exists(u"setup.sql"_s); }));

    // Dragging an unselected row drags it alone; Ctrl onto its own folder copies it beside itself.
    selectOnly({u"top.sql"_s});
    dragFrom(u"ssis.sql"_s, [&](QDrag& drag) {
        EXPECT_EQ(files->dragged(), paths({u"ssis.sql"_s}));
        EXPECT_TRUE(dropOn(u"notes.txt"_s, drag.mimeData(), Qt::ControlModifier));
        return Qt::CopyAction;
    });
    ASSERT_TRUE(waitUntil([&] { return exists(u"ssis copy.sql"_s); }));
    EXPECT_TRUE(exists(u"ssis.sql"_s));
}

TEST_F(FileTreeDrops, AFolderNeverLandsInItself) {
    click(u"a"_s);
    ASSERT_TRUE(waitUntil([&] { return rowOf(u"a/inner"_s) >= 0; }));
    for (const QString& target : {u"a"_s, u"a/inner"_s, u"a/one.sql"_s}) {
        bool accepted = true;
        dragFrom(u"a"_s, [&](QDrag& drag) {
            accepted = dropOn(target, drag.mimeData(), Qt::ControlModifier);
            return Qt::IgnoreAction;
        });
        EXPECT_FALSE(accepted) << target.toStdString();
    }
    settle();
    EXPECT_TRUE(alerts().empty());
    // The same folder dragged in from a file manager is offered as a copy, and refused with the
    // model's words; nothing is copied.
    const auto data = fileManagerData({p(u"a"_s)});
    EXPECT_TRUE(dropOn(u"a/inner"_s, data.get()));
    ASSERT_TRUE(waitUntil([&] { return !alerts().empty(); }));
    EXPECT_EQ(alerts()[0].text, u"Couldn't complete the file operation"_s);
    EXPECT_EQ(alerts()[0].informativeText, u"\u201Ca\u201D can't be moved or copied into itself."_s);
    EXPECT_FALSE(exists(u"a/inner/a"_s));
}

TEST_F(FileTreeDrops, FilesFromElsewhereAreCopiedAndConflictsAsk) {
    QTemporaryDir elsewhere;
    const QString one = elsewhere.filePath(u"one.sql"_s), other = elsewhere.filePath(u"fresh.sql"_s);
    for (const QString& path : {one, other}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("select 9\n");
    }
    click(u"a"_s);
    ASSERT_TRUE(waitUntil([&] { return rowOf(u"a/one.sql"_s) >= 0; }));
    // Keep Both: the dropped one takes the first free number.
    Modal::queueAnswer(ModalAnswer::firstButton + 1);
    const auto data = fileManagerData({one, other});
    EXPECT_TRUE(dropOn(u"a"_s, data.get()));
    ASSERT_TRUE(waitUntil([&] { return exists(u"a/fresh.sql"_s); }));
    ASSERT_EQ(alerts().size(), 1u);
    EXPECT_EQ(alerts()[0].text, u"An item named \u201Cone.sql\u201D already exists in \u201Ca\u201D."_s);
    EXPECT_EQ(alerts()[0].informativeText, u"Replace moves the existing item to the Trash."_s);
    EXPECT_EQ(alerts()[0].buttons, (QStringList{u"Replace"_s, u"Keep Both"_s, u"Cancel"_s}));
    EXPECT_TRUE(exists(u"a/one 2.sql"_s));
    EXPECT_TRUE(QFileInfo::exists(one));
    EXPECT_TRUE(QFileInfo::exists(other));
    ASSERT_TRUE(waitUntil([&] { return selection() == QStringList({u"a/fresh.sql"_s, u"a/one 2.sql"_s}); }));
    // Cancel at the conflict: nothing more is copied.
    Modal::clearShown();
    Modal::queueAnswer(ModalAnswer::firstButton + 2);
    const auto twice = fileManagerData({one});
    EXPECT_TRUE(dropOn(u"a/one.sql"_s, twice.get()));
    ASSERT_TRUE(waitUntil([&] { return alerts().size() == 1; }));
    settle(3);
    EXPECT_FALSE(exists(u"a/one 3.sql"_s));
    // Onto empty space: into the open folder.
    const auto again = fileManagerData({other, one});
    EXPECT_TRUE(dropOn(QString(), again.get()));
    ASSERT_TRUE(waitUntil([&] { return exists(u"fresh.sql"_s) && exists(u"one.sql"_s); }));
}

TEST_F(FileTreeDrops, ADragThatEndedOutsideIsForgottenSoALaterDropCopies) {
    click(u"b"_s);
    dragFrom(u"top.sql"_s, [](QDrag&) { return Qt::IgnoreAction; }); // let go over another application
    EXPECT_TRUE(files->dragged().isEmpty());
    EXPECT_FALSE(model->dropTarget());
    // The same file, dragged back in from a file manager.
    const auto data = fileManagerData({p(u"top.sql"_s)});
    EXPECT_TRUE(dropOn(u"b"_s, data.get()));
    ASSERT_TRUE(waitUntil([&] { return exists(u"b/top.sql"_s); }));
    EXPECT_TRUE(exists(u"top.sql"_s));
}

TEST_F(FileTreeDrops, HoverHighlightsTheFolderOrTheWholeListAndLeavingClearsIt) {
    click(u"a"_s);
    ASSERT_TRUE(waitUntil([&] { return rowOf(u"a/one.sql"_s) >= 0; }));
    const auto data = fileManagerData({p(u"notes.txt"_s)});
    QDragEnterEvent entering(centre(u"a/one.sql"_s), Qt::CopyAction, data.get(), Qt::LeftButton,
                             Qt::NoModifier);
    QApplication::sendEvent(viewport(), &entering);
    const auto hover = [&](const QPoint& at) {
        QDragMoveEvent e(at, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &e);
        return e.dropAction();
    };
    EXPECT_EQ(hover(centre(u"a/one.sql"_s)), Qt::CopyAction);
    EXPECT_EQ(model->dropTarget(), std::optional(p(u"a"_s)));
    EXPECT_FALSE(model->rootIsDropTarget());
    hover(centre(u"top.sql"_s));
    EXPECT_TRUE(model->rootIsDropTarget());
    QDragLeaveEvent leave;
    QApplication::sendEvent(viewport(), &leave);
    EXPECT_FALSE(model->dropTarget());
    // A drag without files is refused outright.
    QMimeData text;
    text.setText(u"select 1"_s);
    QDragEnterEvent enter(centre(u"a"_s), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(model->dropTarget());
}

} // namespace
} // namespace orvek::testing
