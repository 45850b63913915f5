// The editor window: its shell, the controllers it gives tabs, its commands, toolbar and menus.

#include "../Support/EditorWindowTestSupport.h"
#include "AppLogic/Settings/AppSettings.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioUI/Hubs/EditorMirrors.h"
#include "StudioUI/Sidebar/ExplorerStrip.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tools/MultiQueryLaunch.h"
#include "StudioUI/Window/ConnectionPickers.h"
#include "StudioUI/Window/EditorMenuCommands.h"
#include "StudioUI/Window/EditorToolbar.h"
#include "StudioUI/Window/GoToLineSheet.h"
#include "StudioUI/Window/MenuBarStyle.h"
#include "ToolsUI/AI/AssistantPanel.h"
#include "ToolsUI/AI/PaneStrip.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QSplitter>
#include <QStyleFactory>
#include <QTimer>
#include <QToolButton>

#include <functional>

namespace orvek::testing {
namespace {

// Empty subclasses of EditorWindowTest like this one add no state; they give a group of tests its
// own suite name. GoogleTest builds a new fixture object for each test, so a test has to set up by
// itself what it needs before it calls open().
class EditorWindowShell : public EditorWindowTest {};

TEST_F(EditorWindowShell, FirstShowOpensAQueryTabOnTheFirstConnectionAndStartsTheTick) {
    EditorWindow& w = open();
    ASSERT_EQ(model->tabs().size(), 1u);
    EditorTabModel* tab = model->tabs().front();
    EXPECT_EQ(tab->connectionID(), local().id);
    EXPECT_EQ(tab->title(), u"Query 1"_s);
    EXPECT_TRUE(w.saveTimer()->isActive());
    EXPECT_EQ(w.saveTimer()->interval(), 2000);
    EXPECT_EQ(w.windowTitle(), u"Query 1 \u2014 Local"_s);

    // The hooks it installed ask through Modal; unanswered, the production question says no.
    QCoro::Task<bool> asking = model->confirm()(u"DELETE FROM t"_s);
    // Starts as true so that the check for false below proves that an answer was written over it,
    // not that the variable was left untouched.
    bool answer = true;
    [&]() -> QCoro::Task<> { answer = co_await std::move(asking); }();
    // An entry in Modal::shown() tells that the question was put, not that its answer has been
    // taken up, which is why settle() comes before `answer` is read.
    ASSERT_TRUE(waitUntil([&] { return !Modal::shown().empty(); }));
    settle();
    EXPECT_FALSE(answer);
    // std::get throws if the entry isn't a ModalAlert, so this checks the kind of question as well
    // as its text.
    EXPECT_EQ(std::get<ModalAlert>(Modal::shown().back()).text, u"Run on production?"_s);

    // Closing stops the tick and saves the session once more.
    w.close();
    EXPECT_FALSE(w.saveTimer()->isActive());
    EXPECT_TRUE(QFile::exists(dir.path() + u"/editor-session.json"_s));
}

TEST_F(EditorWindowShell, WithoutSavedConnectionsTheFirstTabHasNone) {
    // The empty list has to be stored before open(), since the window gives its first tab a
    // connection at first show. With no saved connection to take, the tab still opens and its
    // connection ID stays empty.
    ASSERT_TRUE(store->save({}).has_value());
    open();
    ASSERT_EQ(model->tabs().size(), 1u);
    EXPECT_FALSE(model->tabs().front()->connectionID().has_value());
    EXPECT_EQ(main->windowTitle(), u"Query 1"_s);
}

TEST_F(EditorWindowShell, TheTitleNamesTheTabItsConnectionAndDatabase) {
    EditorWindow& w = open();
    EditorTabModel* tab = model->tabs().front();
    model->setDatabase(u"Sales"_s, *tab);
    EXPECT_EQ(w.windowTitle(), u"Query 1 \u2014 Local \u2014 Sales"_s);
    ASSERT_TRUE(store->save({}).has_value()); // the saved connection is gone
    // The new title makes the window title be put together again, this time against the emptied
    // store. The connection's name can no longer be found and drops out with its dash, while the
    // database, which the tab holds itself, stays: "Report — Sales".
    tab->setTitle(u"Report"_s);
    EXPECT_EQ(w.windowTitle(), u"Report \u2014 Sales"_s);
    model->close(tab->id());
    settle();
    // With the last tab closed there is nothing to name, so the title falls back to the
    // application's own.
    EXPECT_EQ(w.windowTitle(), u"Orvek Riva Dovero"_s);
}

TEST_F(EditorWindowShell, TheSidePanesFollowTheirModes) {
    EditorWindow& w = open();
    AutoHidePane& explorer = w.panes().explorer();
    // The first three flags are what is done to the pane; strip, docked and overlaid are what must
    // then be on screen.
    struct Case {
        const char* name;
        bool pinned;
        bool visible;
        bool overlay;
        bool strip, docked, overlaid;
    };
    // Pinned and visible docks the pane; visible but unpinned leaves the strip. Opening the
    // overlay adds to the strip rather than taking its place, so the last row expects both. That
    // row stands last because the rows share one window and no step here asks for an overlay to be
    // closed.
    const Case cases[] = {
        {"docked", true, true, false, false, true, false},
        {"hidden", false, false, false, false, false, false},
        {"strip", false, true, false, true, false, false},
        {"overlay", false, true, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        explorer.setPinned(c.pinned);
        explorer.setVisible(c.visible);
        if (c.overlay) explorer.openOverlay();
        // What slides in shows at once, and nothing here slides out: no need to wait out the slide.
        settle();
        EXPECT_EQ(w.explorerStrip()->isVisible(), c.strip);
        // Being visible isn't enough to count as docked: in the overlay row the pane is on screen
        // too, but must not be a visible child of the work area.
        EXPECT_EQ(w.sidebar()->parentWidget() == w.workArea() && w.sidebar()->isVisible(), c.docked);
        EXPECT_EQ(w.sidebarOverlay()->isVisible(), c.overlaid);
    }
    // The assistant the same way, on the other side.
    AutoHidePane& ai = w.panes().ai();
    ai.setPinned(false);
    ai.setVisible(true);
    ai.openOverlay();
    settle();
    EXPECT_TRUE(w.assistantStrip()->isVisible());
    EXPECT_TRUE(w.assistantOverlay()->isVisible());
    // The overlay has to start in the right half of the window, which tells it apart from one that
    // slid in on the explorer's side.
    EXPECT_GT(w.assistantOverlay()->x(), w.width() / 2);
}

// A session that can't be read at all is set aside and the window starts afresh; one that comes
// back in part says so: its title how many of the saved tabs did not come back, its text that the
// others did and what became of those that didn't.
TEST_F(EditorWindowShell, ASessionNotReadWholeSaysWhatCameBack) {
    // Makes one saved tab as JSON. The first arg() fills each %1, the second fills %2 with further
    // members: n = 4 gives an id starting "4B9619FF", the title "Q4" and the text "SELECT 4". Keep
    // n to a single digit, or the first group of the id grows past its eight hex digits.
    const auto record = [](int n, const char* extra) {
        return QStringLiteral(
                   R"({"id":"%1B9619FF-8B86-D011-B42D-00CF4FC964FF","title":"Q%1","text":"SELECT %1","cursor":0%2})")
            .arg(n)
            .arg(QString::fromUtf8(extra));
    };
    // This test doesn't create the file, so a tab that points to it can't be opened again. It is a
    // URL string because that is the form in which the record below carries it.
    const QString gone = QUrl::fromLocalFile(dir.path() + u"/gone.sql"_s).toString();
    struct Case {
        const char* name;
        QString file;
        QString title;
        QString textStart;
        size_t tabs;
    };
    // The fourth of the seven records names a language the editor doesn't know. That one alone
    // must be dropped: six tabs come back and the title says "1 of 7".
    QStringList sevenOneBad;
    for (int n = 1; n <= 7; ++n)
        sevenOneBad << record(n, n == 4 ? R"(,"language":"cobol")" : "");
    // A count of one tab means two things here: in the first row it is the fresh tab of a new
    // start, in the last it is record 1, restored. The last row turns record 2 into a file tab by
    // swapping its "text" member for a "fileURL" to the absent file.
    const Case cases[] = {
        {"not JSON", u"{ not json"_s, u"Editor session not restored"_s,
         u"The saved editor session couldn't be read"_s, 1},
        {"one record of seven unreadable", u'[' + sevenOneBad.join(u',') + u']',
         u"1 of 7 tabs couldn\u2019t be restored"_s,
         u"The other 6 tabs came back.\n\n1 entry of \u201Ceditor-session.json\u201D could not be read"_s, 6},
        {"a file tab whose file is gone",
         u'[' + record(1, "") + u',' +
             record(2, "").replace(u"\"text\":\"SELECT 2\","_s, u"\"fileURL\":\""_s + gone + u"\","_s) + u']',
         u"1 of 2 tabs couldn\u2019t be restored"_s,
         u"The other tab came back.\n\nThese files couldn\u2019t be opened again, so their tabs were left out: \u201Cgone.sql\u201D"_s,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row needs a window that hasn't read a session yet. The order matters: first the new
        // model, then this row's file, then open(). A window saves its session to this same path,
        // so a file written earlier could be replaced before it is read.
        remakeWindowModel();
        Modal::clearShown();
        QFile saved(dir.path() + u"/editor-session.json"_s);
        ASSERT_TRUE(saved.open(QIODevice::WriteOnly | QIODevice::Truncate));
        saved.write(c.file.toUtf8());
        // QFile buffers its writes; closing it puts the bytes on disk before open() reads them.
        saved.close();
        open();
        ASSERT_TRUE(waitUntil([&] { return !Modal::shown().empty(); }));
        const auto& alert = std::get<ModalAlert>(Modal::shown().front());
        EXPECT_EQ(alert.text, c.title);
        // The rows give just the beginning of the text, so whatever follows it is left unchecked.
        EXPECT_TRUE(alert.informativeText.startsWith(c.textStart)) << alert.informativeText.toStdString();
        EXPECT_EQ(model->tabs().size(), c.tabs);
        EXPECT_FALSE(model->sessionNotice().has_value()); // cleared: it doesn't come back by itself
    }
}

class EditorControllerRegistry : public EditorWindowTest {};

TEST_F(EditorControllerRegistry, OneControllerPerTabUntilTheTabLeavesByAnyRoad) {
    EditorTabModel* tab = newTab(u"SELECT 1"_s);
    // "SELECT 1" has 8 characters, so the saved position 500 is pulled back to the end. The
    // controller then starts with the empty range {8, 8}, start and end both behind the last
    // character.
    tab->setCursor(500); // beyond the end
    auto first = hub->controllers().controller(*tab);
    EXPECT_EQ(first, hub->controllers().controller(*tab));
    EXPECT_EQ(first->selection(), (TextRange{8, 8}));
    // The id is copied while the tab still exists, because after close() and settle() the tab must
    // no longer be used. existing() takes an id for its lookup, so the check needs no tab.
    const QUuid id = tab->id();
    model->close(id); // not through the close prompts
    settle();
    EXPECT_EQ(hub->controllers().existing(id), nullptr);
}

TEST_F(EditorControllerRegistry, WordWrapAndLineNumbersReachEveryEditorAndTheNextOnes) {
    EditorTabModel* a = newTab(u"SELECT 1"_s);
    auto editor = hub->controllers().controller(*a);
    // One editor exists before the change and one is made after it. The first must be updated in
    // place; the second must pick up the values when it is created, without another call to the
    // setters.
    hub->controllers().setWordWrap(false);
    hub->controllers().setShowLineNumbers(false);
    EXPECT_FALSE(editor->wordWrap());
    EXPECT_FALSE(editor->showLineNumbers());
    EXPECT_FALSE(AppSettings::wordWrap(*defaults));
    EditorTabModel* b = newTab(u"SELECT 2"_s);
    auto next = hub->controllers().controller(*b);
    EXPECT_FALSE(next->wordWrap());
    EXPECT_FALSE(next->showLineNumbers());
}

class EditorWindowActions : public EditorWindowTest {};

TEST_F(EditorWindowActions, InsertIntoCurrentLeavesOneEmptyLineOrOpensATab) {
    EditorWindow& w = open();
    EditorTabModel* tab = model->tabs().front();
    SQLEditorController& e = editor(*tab);
    e.setText(u"SELECT 1"_s);
    // The caret goes to the end because the text is inserted there. The caret stands right after
    // "1" with no line break, so two breaks are put in, which makes exactly one empty line between
    // the statements.
    e.setSelection({8, 8});
    w.insertIntoCurrent(u"SELECT 2"_s);
    EXPECT_EQ(e.text(), u"SELECT 1\n\nSELECT 2"_s);

    model->close(tab->id());
    settle();
    // With no tab left the text opens a new one. That tab takes the first saved connection, as at
    // first show, but no database.
    w.insertIntoCurrent(u"SELECT 3"_s);
    ASSERT_EQ(model->tabs().size(), 1u);
    EXPECT_EQ(model->tabs().front()->text(), u"SELECT 3"_s);
    EXPECT_EQ(model->tabs().front()->connectionID(), local().id);
    EXPECT_FALSE(model->tabs().front()->database().has_value());
}

TEST_F(EditorWindowActions, CloseTabLeavesPinnedTabsAndValidateReportsJSON) {
    EditorWindow& w = open();
    EditorTabModel* tab = model->tabs().front();
    model->setPinned(true, *tab);
    // On a pinned tab the command does nothing at all: the tab stays and no question is asked.
    // After unpinning, the same call closes it.
    w.closeSelectedTab();
    settle();
    EXPECT_EQ(model->tabs().size(), 1u);
    EXPECT_TRUE(Modal::shown().empty());
    model->setPinned(false, *tab);
    w.closeSelectedTab();
    settle();
    EXPECT_TRUE(model->tabs().empty());

    EditorTabModel* json = model->openText(u"{\"a\": 1}"_s, EditorLanguage::json, u"a.json"_s);
    editor(*json);
    w.validate();
    ASSERT_TRUE(waitUntil([&] { return !Modal::shown().empty(); }));
    EXPECT_EQ(std::get<ModalAlert>(Modal::shown().back()).text, u"Valid JSON"_s);
    EXPECT_EQ(std::get<ModalAlert>(Modal::shown().back()).informativeText, u"No problems found."_s);
    // The JSON alert has to be cleared first, or the check for an empty list at the end would find
    // it and fail.
    Modal::clearShown();
    EditorTabModel* sql = newTab(u"SELECT"_s);
    editor(*sql);
    w.validate(); // SQL: nothing, silently
    // The JSON result arrived some time after the call, so the SQL case gets time as well;
    // otherwise an alert on its way would be missed.
    settle();
    EXPECT_TRUE(Modal::shown().empty());
}

TEST_F(EditorWindowActions, ToggleResultsFlipsTheTabOnlyWhileTheResultsArePinned) {
    EditorWindow& w = open();
    EditorTabModel* tab = model->tabs().front();
    w.panes().setResultsPinned(true);
    w.toggleResults();
    EXPECT_TRUE(tab->resultsHidden());
    w.panes().setResultsPinned(false);
    w.toggleResults();
    // The flag is still true from the first toggle. Had the second call flipped it too, it would
    // be false now; with unpinned results the call opens the overlay and leaves the tab alone.
    EXPECT_TRUE(tab->resultsHidden());
    EXPECT_TRUE(w.panes().resultsOverlayOpen());
}

TEST_F(EditorWindowActions, ToggleAIPanelOpensTheOverlayOfAnAutoHidingPane) {
    EditorWindow& w = open();
    AutoHidePane& ai = w.panes().ai();
    ai.setPinned(false);
    ai.setVisible(false);
    // From hidden and unpinned, one toggle has to do two things: make the pane visible and open
    // its overlay. Visible alone would bring up just the strip.
    w.toggleAIPanel();
    EXPECT_TRUE(ai.visible());
    EXPECT_TRUE(ai.overlayOpen());
    // Once pinned, the pane is on screen, so the next toggle hides it. The overlay opened before
    // must not stay open behind the hidden pane.
    ai.setPinned(true);
    w.toggleAIPanel();
    EXPECT_FALSE(ai.visible());
    EXPECT_FALSE(ai.overlayOpen());
}

class EditorToolbarTest : public EditorWindowTest {};

TEST_F(EditorToolbarTest, ItemsFollowTheSelectedTab) {
    EditorWindow& w = open();
    EditorToolbar& bar = *w.editorToolbar();
    // A query tab on a connection.
    EXPECT_TRUE(bar.runAction()->isVisible());
    EXPECT_TRUE(bar.runAction()->isEnabled());
    EXPECT_NE(bar.pickers(), nullptr);
    EXPECT_FALSE(bar.validateAction()->isVisible());
    EXPECT_TRUE(bar.commentAction()->isVisible());
    // No tab: run disabled, no pickers, no editing group.
    model->close(model->tabs().front()->id());
    settle();
    EXPECT_FALSE(bar.runAction()->isEnabled());
    EXPECT_EQ(bar.pickers(), nullptr);
    EXPECT_FALSE(bar.commentAction()->isVisible());
    // Format stays in the bar with no tab open, unlike the comment action, which goes with the
    // editing group.
    EXPECT_TRUE(bar.formatAction()->isVisible());
    // A tab without a connection: disabled runs, pickers shown.
    newTab(QString(), false);
    settle();
    EXPECT_FALSE(bar.runAction()->isEnabled());
    EXPECT_NE(bar.pickers(), nullptr);
    // A JSON tab validates and doesn't run.
    EditorTabModel* json = newTab(u"{}"_s);
    // The tab is created first and its language changed afterwards, so the bar has to follow a
    // change within the selected tab, not just a change of selection.
    json->setLanguage(EditorLanguage::json);
    settle();
    EXPECT_TRUE(bar.validateAction()->isVisible());
    EXPECT_EQ(bar.validateAction()->toolTip(), u"Check the JSON and go to the first error"_s);
    EXPECT_FALSE(bar.runAction()->isEnabled());
}

// The bar's background is drawn once and copied after; it must be what Fusion draws on the spot,
// after a change of palette or width too.
TEST_F(EditorToolbarTest, TheKeptBackgroundIsWhatFusionDraws) {
    // The kept background is used when the style is Fusion by name, so the application style is
    // set before the window is built. On another style both pictures would be drawn on the spot
    // and the comparison would prove nothing.
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    EditorWindow& w = open();
    EditorToolbar& bar = *w.editorToolbar();
    // The tab's status dot turns from connecting to connected when the login lands, which on a busy
    // machine can fall between two pictures of the bar.
    ASSERT_TRUE(waitUntil(
        [&] { return model->tabs().front()->connectionState().kind == ConnectionState::Kind::connected; }));
    settle();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 42));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(55, 55, 58));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    const struct Case {
        const char* what;
        QPalette palette;
        int width;
    } cases[] = {
        {"light", QApplication::style()->standardPalette(), 1280},
        {"dark", dark, 1280},
        {"dark, narrower", dark, 1000},
        {"light again", QApplication::style()->standardPalette(), 1000},
    };
    QImage previous;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.setPalette(c.palette);
        w.resize(c.width, 820);
        settle();
        const QImage kept = bar.grab().toImage();
        EXPECT_EQ(bar.grab().toImage(), kept); // the second from the kept background
        // Proves that the row changed the picture at all; without it a bar that ignored palette
        // and width could pass. In the first row `previous` is a null image, which differs from
        // any real one.
        EXPECT_NE(kept, previous);
        previous = kept;
        // A proxy of Fusion is not Fusion by name, so the bar draws itself on the spot.
        QProxyStyle plain(QStyleFactory::create(u"Fusion"_s));
        bar.setStyle(&plain);
        settle();
        EXPECT_EQ(bar.grab().toImage(), kept);
        // QWidget::setStyle() doesn't take ownership, and `plain` ends with this pass of the loop.
        // Setting null puts the bar back on the application's style before the proxy is destroyed,
        // and leaves it on Fusion for the next row.
        bar.setStyle(nullptr);
        settle();
    }
}

// The menu bar's rule is filled rather than stroked: the bar must be what Fusion draws, light and
// dark, at any width, with a menu open too.
TEST_F(EditorToolbarTest, TheMenuBarIsWhatFusionDraws) {
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    EditorWindow& w = open();
    QMenuBar* bar = w.menuBar();
    // The window must already have put its own style on the menu bar; if it hadn't, the feature
    // compared below would not be in use in the real window.
    ASSERT_NE(qobject_cast<MenuBarStyle*>(bar->style()), nullptr);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xea));
    dark.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
    dark.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xea));
    dark.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xd6));
    // A strongly coloured window shows whether the rule's colour follows the palette. With greys
    // alone, a fixed grey could come close enough to go unnoticed.
    QPalette odd = QApplication::style()->standardPalette();
    odd.setColor(QPalette::Window, QColor(10, 200, 30));
    const struct Case {
        const char* what;
        QPalette palette;
        int width;
        bool menuOpen;
    } cases[] = {
        {"light", QApplication::style()->standardPalette(), 1280, false},
        {"dark", dark, 1280, false},
        {"dark, narrower, a menu open", dark, 900, true},
        {"a green window", odd, 1000, false},
        {"light, a menu open", QApplication::style()->standardPalette(), 1000, true},
    };
    // The bar under `style` (null: the application's Fusion), with the Edit menu open if asked; a
    // change of style closes an open menu, so it is opened after.
    const auto drawnWith = [&](QStyle* style, bool menuOpen) {
        bar->setStyle(style);
        if (menuOpen) bar->setActiveAction(bar->actions().value(1));
        settle();
        const QImage image = bar->grab().toImage();
        // The open menu is reached through the active action, so it has to be closed before that
        // action is cleared. Both are undone before returning, so that the next picture starts
        // with no menu open.
        if (QMenu* open = bar->activeAction() ? bar->activeAction()->menu() : nullptr) open->close();
        bar->setActiveAction(nullptr);
        settle();
        return image;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.setPalette(c.palette);
        w.resize(c.width, 820);
        settle();
        const QImage filled = drawnWith(MenuBarStyle::forApplicationStyle(bar), c.menuOpen);
        // The same palette, width and menu state are drawn again by Fusion itself; a single
        // differing pixel fails the row.
        EXPECT_EQ(drawnWith(nullptr, c.menuOpen), filled);
        if (c.menuOpen) {
            EXPECT_NE(drawnWith(nullptr, false), filled); // the open menu's title shows
        }
        // The last drawnWith() left the bar on the application's style. This puts the window's
        // normal state back for the next row.
        bar->setStyle(MenuBarStyle::forApplicationStyle(bar));
    }
}

// A plain TEST, as no window is needed: fillEmptyArea() is called directly and tells by its return
// value whether it did the filling. A running QApplication is still required for its style and
// palette.
TEST(MenuBarStyle, LeavesWhatItCannotMatchToFusion) {
    QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
    QStyleOption option;
    option.rect = QRect(0, 0, 40, 20);
    option.palette = QApplication::style()->standardPalette();
    const struct Case {
        const char* what;
        std::function<void(QPainter&)> setUp;
    } cases[] = {
        {"antialiased", [](QPainter& p) { p.setRenderHint(QPainter::Antialiasing); }},
        {"scaled", [](QPainter& p) { p.scale(2, 2); }},
        {"another composition", [](QPainter& p) { p.setCompositionMode(QPainter::CompositionMode_Xor); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new painter for each row, because hints, transforms and composition modes stay set on
        // a painter. It also ends with the row, and must, since an image can have just one active
        // painter at a time.
        QPainter painter(&image);
        c.setUp(painter);
        EXPECT_FALSE(MenuBarStyle::fillEmptyArea(option, painter));
    }
    QPainter painter(&image);
    // The counter-check: the same option with an untouched painter is accepted, so the refusals
    // above come from the one thing each row changed.
    EXPECT_TRUE(MenuBarStyle::fillEmptyArea(option, painter));
    QStyleOption textured = option;
    // A brush with an image is a texture, not one flat colour, so the fill is refused. The option
    // below is refused for its alpha of 128, which would let what lies beneath show through.
    textured.palette.setBrush(QPalette::Window, QBrush(QImage(4, 4, QImage::Format_RGB32)));
    EXPECT_FALSE(MenuBarStyle::fillEmptyArea(textured, painter));
    QStyleOption translucent = option;
    translucent.palette.setColor(QPalette::Window, QColor(200, 200, 200, 128));
    EXPECT_FALSE(MenuBarStyle::fillEmptyArea(translucent, painter));
    // Under another style the window keeps that style's own bar.
    QApplication::setStyle(QStyleFactory::create(u"Windows"_s));
    QObject owner;
    EXPECT_EQ(MenuBarStyle::forApplicationStyle(&owner), nullptr);
    // Putting Fusion back shows that the null above came from the style in use, not from the owner
    // passed in, and leaves the application on Fusion.
    QApplication::setStyle(QStyleFactory::create(u"Fusion"_s));
    EXPECT_NE(MenuBarStyle::forApplicationStyle(&owner), nullptr);
}

TEST_F(EditorToolbarTest, OnePickersShowsEachSelectedTabAsItIsAndLetsClosedTabsGo) {
    EditorWindow& w = open();
    EditorToolbar& bar = *w.editorToolbar();
    EditorTabModel* plain = model->tabs().front();
    EditorTabModel* sales = newTab(u"SELECT 1"_s);
    // Four tabs, each with its own state: `plain` has a connection and no database, `sales` a
    // database but no list, `listed` both, and `loose` no connection.
    model->setDatabase(u"Sales"_s, *sales);
    EditorTabModel* listed = newTab(u"SELECT 2"_s);
    EditorTabModel* loose = newTab(QString(), false);
    settle(); // the schema loads the pickers started
    SchemaSnapshot schema;
    schema.databases = {u"master"_s, u"Stock"_s, u"Sales"_s};
    listed->setDatabase(u"Stock"_s);
    // Set after settle(), so that a schema load already under way can't replace this list. The
    // status text matters too: the reload button is shown for a tab that has one.
    listed->setSchema(schema, u"3 databases"_s);
    ConnectionPickers* pickers = bar.pickers();
    ASSERT_NE(pickers, nullptr);

    struct Case {
        EditorTabModel* tab;
        const char* connection;
        const char* database;
        int databases;
        bool connected;
    };
    // The database list holds "Default", the loaded names and the tab's own database if it isn't
    // among them. `plain` has 1 entry, `sales` 1 + 1 = 2, and `listed` 1 + 3 = 4, as Stock is
    // already in its list. `sales` and `listed` come twice so that returning to a tab is checked
    // as well.
    const Case cases[] = {
        {sales, "Local", "Sales", 2, true},  {plain, "Local", "Default", 1, true},
        {listed, "Local", "Stock", 4, true}, {loose, "No connection", "Default", 1, false},
        {sales, "Local", "Sales", 2, true},  {listed, "Local", "Stock", 4, true},
    };
    // Away and back again: each switch shows the tab's own connection, database and list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab->title().toStdString());
        model->select(c.tab->id(), 0);
        ASSERT_EQ(bar.pickers(), pickers); // moved, not built again
        EXPECT_EQ(pickers->tab(), c.tab);
        EXPECT_EQ(pickers->connectionPicker()->currentText(), QString::fromUtf8(c.connection));
        EXPECT_EQ(pickers->connectionPicker()->count(), 2);
        EXPECT_EQ(pickers->databasePicker()->currentText(), QString::fromUtf8(c.database));
        EXPECT_EQ(pickers->databasePicker()->count(), c.databases);
        EXPECT_EQ(pickers->databasePicker()->isEnabled(), c.connected);
        EXPECT_EQ(pickers->statusDot()->isHidden(), !c.connected);
        EXPECT_EQ(pickers->reloadButton()->isHidden(), !c.tab->schemaStatus().has_value());
    }

    // A tab left behind no longer drives the pickers, and shows its change when selected again;
    // the focus in its list does not pass to the next tab's.
    pickers->databasePicker()->setFocus();
    // The focus must really be there first, or the check after the switch would pass without
    // anything having been given up.
    ASSERT_TRUE(pickers->databasePicker()->hasFocus());
    model->select(plain->id(), 0);
    EXPECT_FALSE(pickers->databasePicker()->hasFocus());
    // `sales` is not selected now. Its change must leave the shown "Default" of `plain` alone, yet
    // be there when `sales` is selected again.
    model->setDatabase(u"Archive"_s, *sales);
    EXPECT_EQ(pickers->databasePicker()->currentText(), u"Default"_s);
    model->select(sales->id(), 0);
    EXPECT_EQ(pickers->databasePicker()->currentText(), u"Archive"_s);

    // A connection saved meanwhile is listed at the next switch.
    auto more = saved;
    more.push_back(SavedConnection(QUuid::createUuid(), u"Remote"_s, u"127.0.0.1"_s, server->port(),
                                   server->options().user, std::nullopt, false, false));
    ASSERT_TRUE(store->save(more).has_value());
    model->select(plain->id(), 0);
    // The two entries from before plus the new one at the end. The list has been refilled, and the
    // tab's own connection must still be the one picked.
    ASSERT_EQ(pickers->connectionPicker()->count(), 3);
    EXPECT_EQ(pickers->connectionPicker()->itemText(2), u"Remote"_s);
    EXPECT_EQ(pickers->connectionPicker()->currentText(), u"Local"_s);

    // Closing the tab shown moves the pickers to the next one; the closed tab drives them no more.
    model->select(sales->id(), 0);
    // QPointer turns null when its object is destroyed and doesn't keep it alive. It lets the test
    // see whether the closed tab still exists right after close(), and below that it is gone after
    // settle().
    QPointer<EditorTabModel> closed(sales);
    model->close(sales->id());
    EditorTabModel* next = model->selectedTab();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(pickers->tab(), next);
    // If the closed tab is still alive here, it is changed on purpose: a connection left between
    // it and the pickers would put "Gone" into the list.
    if (closed) closed->setDatabase(u"Gone"_s);
    EXPECT_EQ(pickers->databasePicker()->currentText(), next->database() ? *next->database() : u"Default"_s);
    settle();
    EXPECT_TRUE(closed.isNull());
    // With no tab left there are no pickers.
    for (EditorTabModel* tab : model->tabs())
        model->close(tab->id());
    settle();
    EXPECT_EQ(bar.pickers(), nullptr);
}

TEST_F(EditorToolbarTest, CancelStandsInForTheRunButtonsDuringARun) {
    // The server's rule sets the length of the run: it holds its answer back for 400 milliseconds,
    // whatever the SQL text says. That leaves time to look at the bar while the query is running.
    addRule(u"WAITFOR DELAY '00:00:01'"_s, {TdsDelay{std::chrono::milliseconds(400)}});
    EditorWindow& w = open();
    EditorToolbar& bar = *w.editorToolbar();
    EditorTabModel* tab = model->tabs().front();
    editor(*tab).setText(u"WAITFOR DELAY '00:00:01'"_s);
    bar.runScriptAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return tab->runModel()->isRunning(); }));
    EXPECT_TRUE(bar.cancelAction()->isVisible());
    EXPECT_FALSE(bar.runAction()->isVisible());
    EXPECT_EQ(bar.cancelAction()->toolTip(), u"Cancel (Ctrl+.)"_s);
    // The menu differs from the bar during a run: Run Script stays enabled there, while the bar
    // hides its run button. Cancel Query is enabled for the length of the run.
    EXPECT_TRUE(w.menuCommands()->item(u"Run Script"_s)->isEnabled());
    EXPECT_TRUE(w.menuCommands()->item(u"Cancel Query"_s)->isEnabled());
    ASSERT_TRUE(idle(*tab));
    settle();
    EXPECT_TRUE(bar.runAction()->isVisible());
    EXPECT_FALSE(bar.cancelAction()->isVisible());
    EXPECT_FALSE(w.menuCommands()->item(u"Cancel Query"_s)->isEnabled());
}

TEST_F(EditorToolbarTest, ValidateXMLOrJSONIsOfferedOnlyWhereThereIsMarkupToCheck) {
    EditorWindow& w = open();
    EditorTabModel* tab = model->tabs().front();
    QAction* validate = w.menuCommands()->item(u"Validate XML or JSON"_s);
    ASSERT_TRUE(validate);
    // Enabled and disabled languages alternate, so each step but the first needs the item to
    // change. An item stuck in one state fails at the next row.
    const std::pair<EditorLanguage, bool> cases[] = {{EditorLanguage::xml, true},
                                                     {EditorLanguage::sql, false},
                                                     {EditorLanguage::json, true},
                                                     {EditorLanguage::text, false}};
    for (const auto& [language, enabled] : cases) {
        tab->setLanguage(language);
        settle();
        EXPECT_EQ(validate->isEnabled(), enabled) << int(language);
    }
}

TEST_F(EditorToolbarTest, ParametersSwitchAndAssistantHelpFollowTheSettings) {
    EditorWindow& w = open();
    EditorToolbar& bar = *w.editorToolbar();
    EXPECT_TRUE(bar.parametersAction()->toolTip().startsWith(u"Parameters: on"_s));
    bar.parametersAction()->trigger();
    EXPECT_FALSE(AppSettings::queryParameters(*defaults));
    EXPECT_EQ(bar.parametersAction()->toolTip(),
              u"Parameters: off \u2014 @names are sent as written (click to turn on)"_s);
    keys.bind(KeyCommand::toggleAIPanel, std::nullopt);
    // The binding of toggleAIPanel has just been removed, yet the tooltip still names
    // Ctrl+Shift+A: its text doesn't depend on that binding.
    EXPECT_EQ(bar.assistantAction()->toolTip(), u"Show or hide the AI assistant (Ctrl+Shift+A)"_s);
}

class EditorMenus : public EditorWindowTest {};

TEST_F(EditorMenus, ItemsTakeTheirChordsFromTheKeymapAndFollowIt) {
    MultiQueryLaunch launch;
    EditorWindowOptions options;
    options.launch = &launch;
    EditorWindow& w = open(options);
    EditorMenuCommands& menus = *w.menuCommands();
    // A command may have no chord, and a chord may have no Qt form. Both give an empty key
    // sequence, which is also what an action without a shortcut reports, so the two can be
    // compared directly.
    const auto chordOf = [&](KeyCommand c) {
        const auto chord = keys.chord(c);
        const auto combination = chord ? chord->qtKeyCombination() : std::nullopt;
        return combination ? QKeySequence(*combination) : QKeySequence();
    };
    struct Case {
        const char* title;
        KeyCommand command;
    };
    const Case cases[] = {{"New Query Tab", KeyCommand::newQueryTab},
                          {"Run Statement", KeyCommand::runStatement},
                          {"Run Script", KeyCommand::runScript},
                          {"Cancel Query", KeyCommand::cancelQuery},
                          {"Format", KeyCommand::format},
                          {"Toggle Sidebar", KeyCommand::toggleSidebar},
                          {"Split Right", KeyCommand::splitRight}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QAction* item = menus.item(QString::fromUtf8(c.title));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->shortcut(), chordOf(c.command));
    }
    EXPECT_EQ(menus.item(u"Open Query Editor"_s)->shortcut(), QKeySequence(u"Ctrl+Shift+E"_s));
    keys.bind(KeyCommand::runScript, std::nullopt);
    // The item follows the keymap at once, with no settle() between: unbinding empties the
    // shortcut, and binding again fills it with the new chord.
    EXPECT_TRUE(menus.item(u"Run Script"_s)->shortcut().isEmpty());
    keys.bind(KeyCommand::runScript, KeyChord::parse(u"⌥F7"));
    EXPECT_EQ(menus.item(u"Run Script"_s)->shortcut(), QKeySequence(u"Alt+F7"_s));

    // Triggered twice to show that requests are counted: a second one must not be swallowed while
    // the first is still waiting.
    menus.item(u"Run on Several Databases\u2026"_s)->trigger();
    menus.item(u"Run on Several Databases\u2026"_s)->trigger();
    EXPECT_EQ(launch.databaseRequests(), 2);

    // Word wrap is stored and applied to open editors.
    SQLEditorController& e = editor(*model->tabs().front());
    // setChecked() emits toggled() but not triggered(), so a handler tied to triggered() alone
    // would fail here.
    menus.item(u"Word Wrap"_s)->setChecked(false);
    EXPECT_FALSE(AppSettings::wordWrap(*defaults));
    EXPECT_FALSE(e.wordWrap());
}

// The View menu's Word Wrap item shows the setting; over a text too long to wrap it also says why
// that tab is shown unwrapped, and stops saying so on a tab that follows the setting.
TEST_F(EditorMenus, WordWrapSaysWhenTheSelectedTextIsTooLongToWrap) {
    EditorWindow& w = open();
    EditorMenuCommands& menus = *w.menuCommands();
    QAction* wrap = menus.item(u"Word Wrap"_s);
    ASSERT_NE(wrap, nullptr);
    ASSERT_FALSE(wrap->associatedObjects().isEmpty());
    auto* view = qobject_cast<QMenu*>(wrap->associatedObjects().front());
    ASSERT_NE(view, nullptr);
    // QMenu doesn't show its actions' tooltips unless this is switched on; without it the note on
    // the item would not be seen.
    EXPECT_TRUE(view->toolTipsVisible());
    menus.item(u"Word Wrap"_s)->setChecked(true);

    EditorTabModel* small = model->tabs().front();
    QString line = u"SELECT 1 AS n; -- "_s + QString(100, u'x') + u'\n';
    QString large;
    large.reserve(SQLEditorController::wrapLimit + line.size());
    // Adds lines of 119 characters until the text is just over the limit, by 119 at most. Built
    // from wrapLimit, it stays too long if that constant changes.
    while (large.size() <= SQLEditorController::wrapLimit)
        large += line;
    EditorTabModel* big = model->newTab(std::nullopt, std::nullopt, large);
    SQLEditorController& e = editor(*big);
    // The text goes on loading after the editor is made, so whether wrapping is held off is
    // checked when loading has ended.
    ASSERT_TRUE(waitUntil([&] { return !e.isLoading(); }));
    ASSERT_TRUE(e.wrapHeldOff());

    // The signal is emitted by hand, which lets the item be brought up to date without a menu
    // really opening. It is sent again after the switch of tab, since the note belongs to the tab
    // selected at that moment.
    Q_EMIT view->aboutToShow();
    EXPECT_TRUE(wrap->isChecked());
    EXPECT_EQ(wrap->toolTip(), SQLEditorController::wrapHeldOffNote());
    model->select(small->id(), 0);
    Q_EMIT view->aboutToShow();
    EXPECT_TRUE(wrap->isChecked());
    // Without a tooltip of its own a QAction reports its text, so this value means that the note
    // has been taken away.
    EXPECT_EQ(wrap->toolTip(), u"Word Wrap"_s);
}

TEST_F(EditorMenus, TheRunChordRunsTheSelectedTab) {
    addRule(u"SELECT 42"_s, {intRows(1)});
    EditorWindow& w = open();
    EditorTabModel* tab = model->tabs().front();
    SQLEditorController& e = editor(*tab);
    e.setText(u"SELECT 42"_s);
    settle();
    e.view()->setFocus();
    // The chord is read from the keymap rather than written out, so the test holds when the
    // default binding changes. The key goes to the focused text view, where a user would press it.
    const auto chord = keys.chord(KeyCommand::runScript)->qtKeyCombination();
    ASSERT_TRUE(chord.has_value());
    QTest::keyClick(e.view(), chord->key(), chord->keyboardModifiers());
    // There may be no run model before the first run, hence the null check before its results are
    // read.
    ASSERT_TRUE(waitUntil([&] { return tab->runModel() && !tab->runModel()->results().empty(); }));
    (void)w;
}

class GoToLine : public EditorWindowTest {};

TEST_F(GoToLine, TargetReadsOneSignedDecimalAndClamps) {
    struct Case {
        const char* text;
        std::optional<qint64> target;
    };
    // Spaces and tabs around the number are dropped, but a line break is refused. Numbers out of
    // range are clamped: 0 and -3 give 1, and 999999999999 gives the last line, 120. The longest
    // row doesn't fit a qint64, so it isn't read as a number and gives nothing instead of 120.
    // Digits other than 0 to 9 are refused too.
    const Case cases[] = {
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {"3.5", std::nullopt},
        {"12:4", std::nullopt},
        {" \t42\t ", 42},
        {"0", 1},
        {"-3", 1},
        {"+5", 5},
        {"999999999999", 120},
        {"99999999999999999999", std::nullopt},
        {"\n42", std::nullopt},
        {"\u0664\u0662", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GoToLineSheet::target(QString::fromUtf8(c.text), 120), c.target);
    }
    EXPECT_EQ(GoToLineSheet::target(u"42"_s, 1), 1);
    // A non-breaking space is a space separator.
    EXPECT_EQ(GoToLineSheet::target(u"\u00A07"_s, 10), 7);
}

TEST_F(GoToLine, TheSheetOpensOnTheCaretLineAndReturnGoesThere) {
    EditorWindow& w = open();
    EditorTabModel* tab = model->tabs().front();
    SQLEditorController& e = editor(*tab);
    e.setText(u"a\nb\nc\nd\ne\nf\ng\nh\n"_s);
    e.setSelection({12, 12}); // line 7
    w.goToLine();
    GoToLineSheet* sheet = w.goToLineSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->field()->text(), u"7"_s);
    EXPECT_EQ(sheet->field()->placeholderText(), u"Line (1\u20139)"_s);
    sheet->field()->setText(u"3"_s);
    QTest::keyClick(sheet->field(), Qt::Key_Return);
    EXPECT_EQ(e.selection(), (TextRange{4, 5}));
    EXPECT_FALSE(sheet->isVisible());

    w.goToLine();
    // Asked for again, as the pointer from the first use need not be the sheet now open.
    sheet = w.goToLineSheet();
    sheet->field()->setText(u"x"_s);
    EXPECT_FALSE(sheet->goButton()->isEnabled());
    // Return must follow the same rule as the disabled button: with text that is no line number
    // the sheet stays open.
    QTest::keyClick(sheet->field(), Qt::Key_Return);
    EXPECT_TRUE(sheet->isVisible());
}

} // namespace
} // namespace orvek::testing

namespace orvek::testing {
namespace {

// Grabs the window in light and dark palettes; ORVEK_GRAB_DIR keeps the pictures for a look.
TEST_F(EditorWindowShell, GrabsInLightAndDark) {
    record(u"SELECT * FROM Sales.Orders"_s, u"Local"_s, u"Sales"_s);
    addRule(u"SELECT n FROM numbers"_s, {intRows(3)});
    EditorWindow& w = open();
    EditorTabModel* tab = model->tabs().front();
    editor(*tab).setText(u"SELECT n FROM numbers"_s);
    w.run(RunMode::script);
    // The run has to finish before the picture is taken, so that it shows the three rows and not a
    // query under way.
    ASSERT_TRUE(idle(*tab));
    settle();
    // Serves as the light palette and is set back at the end, because the application's palette
    // applies to every window in the process.
    const QPalette original = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::AlternateBase, QColor(40, 40, 40));
    dark.setColor(QPalette::Text, QColor(230, 230, 230));
    dark.setColor(QPalette::Button, QColor(55, 55, 58));
    dark.setColor(QPalette::ButtonText, QColor(230, 230, 230));
    dark.setColor(QPalette::Highlight, QColor(38, 110, 200));
    dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR");
    for (const auto& [name, palette] : {std::pair{u"light"_s, original}, std::pair{u"dark"_s, dark}}) {
        QApplication::setPalette(palette);
        settle();
        const QImage image = w.grab().toImage();
        ASSERT_FALSE(image.isNull());
        // Without the environment variable no picture is written, and the test then checks just
        // that the window can be drawn in both palettes.
        if (!out.isEmpty()) image.save(out + u"/editor-window-"_s + name + u".png"_s);
    }
    QApplication::setPalette(original);
}

} // namespace
} // namespace orvek::testing
