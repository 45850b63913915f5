// The tab tools' views drawn in a light and a dark palette: the tab menu, the rename field, the
// compare tab and the New Snippet sheet. With ORVEK_GRAB_DIR set each is saved as a PNG.

#include "../GrabPalette.h"
#include "../Support/EditorWindowTestSupport.h"
#include "AppLogic/Workspace/CompareModel.h"
#include "StudioUI/Hubs/TabRenameState.h"
#include "StudioUI/Tabs/CompareTabView.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/NewSnippetSheet.h"
#include "StudioUI/Tabs/TabStrip.h"

#include <QLineEdit>
#include <QMenu>

namespace orvek::testing {
namespace {

using TabToolsGrab = EditorWindowTest;

// The window is built anew for each palette and destroyed at the end of each pass, so no widget
// carries colours from the light pass into the dark one. The checks ask little of each picture,
// which must exist and be wider than 40 pixels.
TEST_F(TabToolsGrab, MenuRenameFieldCompareAndSnippetSheetDrawInLightAndDark) {
    const QPalette before = QApplication::palette();
    const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR");
    // An ASSERT in a lambda returns from the lambda alone: an empty image ends this one save, and
    // the test goes on to the next view.
    auto save = [&](QWidget* w, const QString& name) {
        const QImage image = w->grab().toImage();
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_GT(image.width(), 40);
        if (!out.isEmpty()) image.save(out + u"/"_s + name + u".png"_s);
    };
    for (const auto& [name, palette] :
         {std::pair{u"light"_s, before}, std::pair{u"dark"_s, grabDarkPalette()}}) {
        // Set before open(), so the window and all its widgets are made under this palette.
        QApplication::setPalette(palette);
        open();
        EditorTabModel* a = model->tabs().front();
        a->setText(u"SELECT id, name\nFROM dbo.customers\nWHERE active = 1\nORDER BY name;\n"_s);
        EditorTabModel* b =
            newTab(u"SELECT id, name\nFROM dbo.Customers\nWHERE active = 0\nORDER BY id;\n"_s);
        settle();
        TabStrip* strip = main->groupsArea()->groupView(0)->strip();
        QMenu* menu = strip->openContextMenu(b->id());
        ASSERT_NE(menu, nullptr);
        menu->popup(QPoint(100, 100));
        settle(2);
        save(menu, u"tab-menu-"_s + name);
        menu->hide();

        // Setting the editing ID is what brings the field up in the strip. It is looked for only
        // after the events have run, and clearing the ID ends the renaming before the compare tab
        // opens.
        hub->renaming().setEditingID(b->id());
        settle(2);
        ASSERT_NE(strip->renameField(), nullptr);
        save(strip, u"tab-rename-"_s + name);
        hub->renaming().setEditingID(std::nullopt);

        EditorTabModel* compare = model->openCompare(*a, *b);
        settle(3);
        auto* view = qobject_cast<CompareTabView*>(main->groupsArea()->groupView(0)->content());
        ASSERT_NE(view, nullptr);
        save(view, u"compare-tab-"_s + name);
        // The compare tab outlives one of its two sources. The same view is grabbed again after
        // the refresh, now with the first side's tab closed.
        model->close(a->id());
        compare->compare()->refreshNow();
        settle(3);
        save(view, u"compare-tab-closed-"_s + name);

        auto* sheet = new NewSnippetSheet(*model, hub->snippetSaves(), u"SELECT TOP (10) *\nFROM $CURSOR$"_s,
                                          main.get());
        sheet->show();
        sheet->trigger()->setText(u"9lives"_s);
        settle(2);
        save(sheet, u"snippet-sheet-problem-"_s + name);
        sheet->trigger()->setText(u"sel"_s);
        settle(2);
        save(sheet, u"snippet-sheet-"_s + name);
        sheet->close(); // goes with the window
        main.reset();
        settle();
    }
    // The palette belongs to the application, not to the window, so tests run later in this
    // process would otherwise draw in the dark one.
    QApplication::setPalette(before);
}

} // namespace
} // namespace orvek::testing
