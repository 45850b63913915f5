// The selected tab's chip is always in the visible part of the strip, however many tabs there are
// and however the tab came (a new tab, a file, a choice from the menu of all tabs), and a rebuilt
// strip never shows a chip twice, also while a menu's or a dialog's event loop is running.

#include "../GrabPalette.h"
#include "../Support/EditorWindowTestSupport.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/TabStrip.h"

#include <QImage>
#include <QMenu>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

namespace orvek::testing {
namespace {

class TabStripRevealTest : public EditorWindowTest {
protected:
    TabStrip* strip() { return main->groupsArea()->groupView(0)->strip(); }

    // Whether the chip lies wholly inside the strip's visible part.
    bool chipInView(const QUuid& id) {
        QToolButton* chip = strip()->chip(id);
        auto* scroll = strip()->findChild<QScrollArea*>();
        if (!chip || !scroll || !chip->isVisible()) return false;
        const QRect shown(chip->mapTo(scroll->viewport(), QPoint(0, 0)), chip->size());
        return scroll->viewport()->rect().contains(shown);
    }

    // The tab IDs of the chips that can be seen, one entry per visible chip.
    std::vector<QUuid> visibleChipIDs() {
        std::vector<QUuid> out;
        for (QToolButton* b : strip()->findChildren<QToolButton*>())
            if (const QVariant id = b->property("tabID"); id.isValid() && b->isVisible())
                out.push_back(id.toUuid());
        return out;
    }

    void fillTheStrip(int count) {
        for (int i = 0; i < count; ++i)
            newTab(u"SELECT "_s + QString::number(i), false);
        settle(2);
    }
};

TEST_F(TabStripRevealTest, TheSelectedTabIsScrolledIntoView) {
    open();
    main->resize(700, 600);
    settle(2);
    fillTheStrip(18);
    auto* scroll = strip()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_GT(scroll->widget()->width(), scroll->viewport()->width()) << "more chips than fit";

    struct RevealCase {
        const char* name;
        std::function<EditorTabModel*()> act;
    };
    const RevealCase cases[] = {
        {"a new tab, last in the row", [&] { return newTab(u"SELECT 99"_s, false); }},
        {"the first tab chosen from the menu of all tabs",
         [&] {
             QMenu* all = strip()->allTabs()->menu();
             Q_EMIT all->aboutToShow();
             all->actions().front()->trigger();
             return model->selectedTab();
         }},
        {"an opened file",
         [&] { return openFile(writeFile(u"report.sql"_s, "SELECT name FROM sys.databases;\n")); }},
        {"a tab chosen in the model, back in the middle",
         [&] {
             EditorTabModel* middle = model->tabsInGroup(0)[9];
             model->select(middle->id(), 0);
             return middle;
         }},
    };
    for (const RevealCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditorTabModel* tab = c.act();
        ASSERT_NE(tab, nullptr);
        settle(2);
        ASSERT_EQ(model->selectedTab(), tab);
        EXPECT_TRUE(chipInView(tab->id()));
    }

    // A narrower window keeps the selected chip in view.
    main->resize(520, 600);
    settle(3);
    EXPECT_TRUE(chipInView(model->selectedTab()->id()));
}

TEST_F(TabStripRevealTest, ARebuiltStripShowsEachChipOnceEvenInsideAMenuLoop) {
    open();
    fillTheStrip(3);
    for (const auto& [name, palette] :
         {std::pair{u"light"_s, QApplication::palette()}, std::pair{u"dark"_s, grabDarkPalette()}}) {
        SCOPED_TRACE(name.toStdString());
        main->setPalette(palette);
        settle(1);
        // As when a menu item (Select Top 1000 Rows) opens a tab: the strip is rebuilt inside the
        // menu's own event loop, where deletions wait until the loop ends.
        std::vector<QUuid> seen;
        QImage during;
        bool done = false;
        QTimer::singleShot(0, main.get(), [&] {
            EditorTabModel* made = newTab(u"SELECT TOP (1000) * FROM dbo.Orders"_s, true);
            model->setPinned(true, *model->tabsInGroup(0).front());
            for (int i = 0; i < 6; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            seen = visibleChipIDs();
            during = strip()->grab().toImage();
            EXPECT_TRUE(chipInView(made->id()));
            done = true;
        });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        settle(3);
        std::vector<QUuid> tabs;
        for (const EditorTabModel* t : model->tabsInGroup(0))
            tabs.push_back(t->id());
        std::vector<QUuid> sortedSeen = seen, sortedTabs = tabs;
        std::sort(sortedSeen.begin(), sortedSeen.end());
        std::sort(sortedTabs.begin(), sortedTabs.end());
        EXPECT_EQ(sortedSeen, sortedTabs) << "one visible chip per tab, none left over";
        // What was drawn inside the loop is what the strip draws once everything has settled.
        const QImage after = strip()->grab().toImage();
        EXPECT_EQ(during, after);
        if (const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR"); !out.isEmpty())
            after.save(out + u"/tabstrip-"_s + name + u".png"_s);

        // The pinned chip carries a drawn pin, not an emoji in its title.
        EditorTabModel* pinned = model->tabsInGroup(0).front();
        QToolButton* chip = strip()->chip(pinned->id());
        ASSERT_NE(chip, nullptr);
        EXPECT_FALSE(chip->icon().isNull());
        EXPECT_EQ(chip->text(), pinned->title());
        model->setPinned(false, *pinned);
        settle(2);
    }
}

} // namespace
} // namespace orvek::testing
