// The editor window's items of the editor's right-click menu, the web search address, renaming a
// tab's file, the terminal and the tabs' icons.

#include "../Support/EditorTestSupport.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioUI/Hubs/EditorContextMenus.h"

#include <QFile>
#include <QUrlQuery>

namespace orvek::testing {
namespace {

using EditorContextMenus::editorGroups;

// The order of the items is kept, so comparing two lists checks where each item stands as well as
// that it is there. An empty group gives an empty list.
QStringList titles(const std::vector<EditorMenuItem>& group) {
    QStringList out;
    for (const auto& item : group)
        out << item.title;
    return out;
}

class EditorMenu : public EditorServerTest {};

// The table runs without a selection and varies language and connection; the part after the loop
// selects a word in a connected SQL tab.
TEST_F(EditorMenu, GroupsFollowTheLanguageTheConnectionAndTheSelection) {
    struct Case {
        EditorLanguage language;
        bool connected;
        QStringList run;
        QStringList edit;
    };
    // These five close the edit group in every row below, plain text included.
    const QStringList lineItems{u"Duplicate Line or Selection"_s, u"Delete Line"_s, u"Move Line Up"_s,
                                u"Move Line Down"_s, u"Join Lines"_s};
    // Run items need both SQL and a connection: the second row drops only the connection, the JSON
    // and XML rows only the language. Format is missing for plain text, Comment/Uncomment for all
    // but SQL.
    const Case cases[] = {
        {EditorLanguage::sql,
         true,
         {u"Execute"_s, u"Run Script"_s},
         QStringList{u"Format"_s, u"Comment/Uncomment"_s, u"Upper Case"_s, u"Lower Case"_s} + lineItems},
        {EditorLanguage::sql,
         false,
         {},
         QStringList{u"Format"_s, u"Comment/Uncomment"_s, u"Upper Case"_s, u"Lower Case"_s} + lineItems},
        {EditorLanguage::json,
         true,
         {},
         QStringList{u"Format"_s, u"Upper Case"_s, u"Lower Case"_s} + lineItems},
        {EditorLanguage::xml,
         true,
         {},
         QStringList{u"Format"_s, u"Upper Case"_s, u"Lower Case"_s} + lineItems},
        {EditorLanguage::text, true, {}, QStringList{u"Upper Case"_s, u"Lower Case"_s} + lineItems},
    };
    for (const auto& c : cases) {
        // Three spaces make the text non-empty while leaving nothing to search for, which the
        // search check below relies on.
        auto* tab = newTab(u"   "_s, c.connected);
        tab->setLanguage(c.language);
        const auto groups = editorGroups(*hub, *tab, editor(*tab));
        // A group with nothing to offer comes back empty instead of being left out, so an index
        // always means the same group. The assertion stops the test before a shorter list is
        // indexed out of range.
        ASSERT_EQ(groups.size(), 5u);
        EXPECT_EQ(titles(groups[0]), c.run) << int(c.language);
        EXPECT_EQ(titles(groups[1]), c.edit) << int(c.language);
        EXPECT_TRUE(groups[2].empty());
        const QStringList tools = titles(groups[3]);
        EXPECT_EQ(tools.contains(u"Rename Alias/Variable…"_s), c.language == EditorLanguage::sql);
        EXPECT_TRUE(tools.contains(u"New Snippet…"_s));
        EXPECT_FALSE(tools.contains(u"Search with Google"_s)); // white space only
        EXPECT_TRUE(groups[4].empty());                        // no file
    }

    auto* tab = newTab(u"SELECT name FROM people"_s);
    SQLEditorController& c = editor(*tab);
    // The end is exclusive: 7 to 11 covers the four letters of "name" after "SELECT ".
    c.setSelection({7, 11});
    const auto groups = editorGroups(*hub, *tab, c);
    EXPECT_EQ(titles(groups[0]), (QStringList{u"Execute Selection"_s,
                                              u"Execute Selection as Single Statement"_s, u"Run Script"_s}));
    EXPECT_TRUE(titles(groups[3]).contains(u"Save Selection as Snippet…"_s));
}

TEST_F(EditorMenu, KeyTextsFollowTheKeymapWhenTheMenuIsBuilt) {
    auto* tab = newTab(u"SELECT 1"_s);
    SQLEditorController& c = editor(*tab);
    // Chords are parsed from Mac symbols but shown as Ctrl and Shift, so ⌘E has to read Ctrl+E.
    keys.bind(KeyCommand::runStatement, KeyChord::parse(u"⌘E"));
    keys.bind(KeyCommand::runScript, std::nullopt);
    auto groups = editorGroups(*hub, *tab, c);
    EXPECT_EQ(groups[0][0].key, u"Ctrl+E"_s);
    EXPECT_EQ(groups[0][1].key, std::nullopt); // unbound: no key text
    EXPECT_EQ(groups[0][0].title, u"Execute"_s);
    keys.bind(KeyCommand::runStatement, KeyChord::parse(u"⇧⌘E"));
    // The groups are built afresh after the rebinding, since the key text is taken at building
    // time.
    groups = editorGroups(*hub, *tab, c);
    EXPECT_EQ(groups[0][0].key, u"Ctrl+Shift+E"_s);
}

TEST_F(EditorMenu, ItemsActOnTheirControllersText) {
    // The rule is spelled as the text stands after Upper Case, because Execute runs only once that
    // item has changed it.
    addRule(u"SELECT 3"_s, {intRows(3)});
    auto* tab = newTab(u"select 3"_s);
    SQLEditorController& c = editor(*tab);
    auto groups = editorGroups(*hub, *tab, c);
    for (const auto& item : groups[1])
        if (item.title == u"Upper Case") item.action();
    EXPECT_EQ(c.text(), u"SELECT 3"_s);
    groups = editorGroups(*hub, *tab, c);
    // The action only starts the run, so the results are waited for.
    groups[0][0].action(); // Execute
    ASSERT_TRUE(waitUntil([&] { return !tab->runModel()->results().empty(); }));

    desktop.openedURLs.clear();
    c.setText(u"  rows & columns\n"_s);
    // The selection takes in the leading spaces and the line break. The expected value has
    // neither, so the search text must be trimmed, and its ampersand must stay inside the value.
    c.setSelection({0, c.text().size()});
    groups = editorGroups(*hub, *tab, c);
    c.setText(u"something else"_s); // the search text was taken when the menu was built
    for (const auto& item : groups[3])
        if (item.title == u"Search with Google") item.action();
    ASSERT_EQ(desktop.openedURLs.size(), 1u);
    // Full decoding is asked for because Qt's default form can leave a delimiter such as %26
    // encoded.
    EXPECT_EQ(QUrlQuery(desktop.openedURLs[0]).queryItemValue(u"q"_s, QUrl::FullyDecoded),
              u"rows & columns"_s);
}

TEST(EditorSearch, TheSearchTakesTheFirst500CharactersAsOneQueryValue) {
    const auto url = EditorContextMenus::googleURL(u"a&b+c=d?e#f g"_s);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->path(), u"/search"_s);
    const QString encoded = url->toString(QUrl::FullyEncoded);
    // Left bare, & would start another query item, # would begin the fragment, and + is often read
    // as a space. Each must therefore be percent-encoded.
    EXPECT_TRUE(encoded.endsWith(u"?q=a%26b%2Bc%3Dd%3Fe%23f%20g"_s)) << encoded.toStdString();
    const QUrlQuery query(*url);
    EXPECT_EQ(query.queryItems().size(), 1);
    EXPECT_EQ(query.queryItemValue(u"q"_s, QUrl::FullyDecoded), u"a&b+c=d?e#f g"_s);

    const auto longOne = EditorContextMenus::googleURL(QString(2000, u'y'));
    ASSERT_TRUE(longOne.has_value());
    EXPECT_EQ(QUrlQuery(*longOne).queryItemValue(u"q"_s).size(), 500);
    const auto withFlag = EditorContextMenus::googleURL(u"🇫🇷"_s + QString(600, u'x'));
    // The flag is one visible character made of two code points, four UTF-16 units in all. It
    // counts as one of the 500, leaving room for 499 x's: 503 units. A cut by units would give
    // 500.
    EXPECT_EQ(QUrlQuery(*withFlag).queryItemValue(u"q"_s, QUrl::FullyDecoded).size(), 4 + 499);
}

TEST_F(EditorMenu, FileTabsOfferShowInFolderAndRenameTheirFile) {
    const QString path = dir.path() + u"/report.sql"_s;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("SELECT 1");
    // Closing flushes the buffered text to disk before the model reads the file.
    file.close();
    auto opened = QCoro::waitFor(model->openFile(path));
    ASSERT_TRUE(opened.has_value());
    EditorTabModel* tab = opened->tab;
    ASSERT_NE(tab, nullptr);
    desktop.shownInFolder.clear();
    const auto groups = editorGroups(*hub, *tab, editor(*tab));
    ASSERT_EQ(titles(groups[4]), QStringList{u"Show in Folder"_s});
    groups[4][0].action();
    EXPECT_EQ(desktop.shownInFolder, QStringList{path});

    // Same name, empty name, a slash: nothing changes and nothing is shown but the question.
    for (const QString& name : {u"report.sql"_s, QString(), u"a/b.sql"_s}) {
        // Cleared on each round, so the count of one below covers this name's question alone.
        Modal::clearShown();
        // The answer is queued before the call that asks. It presses Rename, the first button,
        // with the name as the field's text.
        Modal::queueAnswer(ModalAnswer{ModalAnswer::firstButton, false, name});
        EditorContextMenus::renameFile(*hub, *tab);
        // A refused name leaves no change to wait for, so pending work is run out before checking
        // that the path is still the old one.
        settle();
        EXPECT_EQ(tab->fileURL(), path) << name.toStdString();
        ASSERT_EQ(Modal::shown().size(), 1u);
        const auto& asked = std::get<ModalAlert>(Modal::shown()[0]);
        EXPECT_EQ(asked.text, u"Rename \u201Creport.sql\u201D"_s);
        EXPECT_EQ(asked.textField, u"report.sql"_s);
        EXPECT_EQ(asked.buttons, (QStringList{u"Rename"_s, u"Cancel"_s}));
    }
    Modal::queueAnswer(ModalAnswer{ModalAnswer::firstButton, false, u"monthly.sql"_s});
    EditorContextMenus::renameFile(*hub, *tab);
    // The new name replaces only the last part of the path; the folder stays. The tab's path and
    // the file on disk are both checked, as they could drift apart.
    ASSERT_TRUE(waitUntil([&] { return tab->fileURL() == dir.path() + u"/monthly.sql"_s; }));
    EXPECT_TRUE(QFile::exists(dir.path() + u"/monthly.sql"_s));

    desktop.started.clear();
    EditorContextMenus::openInTerminal(*hub, *tab->fileURL());
    // The terminal starts in the folder holding the file, with no arguments.
    const std::vector<RecordingDesktop::Started> terminal{{u"x-terminal-emulator"_s, {}, dir.path()}};
    EXPECT_EQ(desktop.started, terminal);
}

TEST_F(EditorMenu, IconsByTheTabsModelsThenItsKind) {
    auto* query = newTab(u"SELECT 1"_s);
    EXPECT_EQ(EditorContextMenus::icon(*query), u"terminal"_s);
    // The path alone changes the icon: this test writes no such file.
    query->setFileURL(dir.path() + u"/a.sql"_s);
    EXPECT_EQ(EditorContextMenus::icon(*query), u"doc.text"_s);
    struct Case {
        EditorTabKind kind;
        QString icon;
    };
    // The last two kinds have no icon of their own here and share the one a query tab without a
    // file gets.
    const Case cases[] = {{EditorTabKind::plan, u"chart.bar.doc.horizontal"_s},
                          {EditorTabKind::compare, u"arrow.left.arrow.right"_s},
                          {EditorTabKind::schemaCompare, u"square.split.2x1"_s},
                          {EditorTabKind::erDiagram, u"point.3.connected.trianglepath.dotted"_s},
                          {EditorTabKind::tool, u"wrench.and.screwdriver"_s},
                          {EditorTabKind::problems, u"terminal"_s},
                          {EditorTabKind::serverReport, u"terminal"_s}};
    for (const auto& c : cases) {
        EditorTabModel tab(c.kind);
        EXPECT_EQ(EditorContextMenus::icon(tab), c.icon) << c.icon.toStdString();
    }
    EditorTabModel tool(EditorTabKind::tool);
    // An image set on the tab wins over its kind's, which the table above gives as the wrench and
    // screwdriver.
    tool.setToolSystemImage(u"gauge"_s);
    EXPECT_EQ(EditorContextMenus::icon(tool), u"gauge"_s);
}

} // namespace
} // namespace orvek::testing
