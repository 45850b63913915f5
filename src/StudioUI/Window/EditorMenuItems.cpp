// The editor window's items of the editor's right-click menu and the small tab operations of
// EditorContextMenus.
#include "AppLogic/Workspace/FileTabError.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "StudioUI/Hubs/EditorContextMenus.h"
#include "StudioUI/Shell/DesktopServices.h"

#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/ToolTabs.h"
#include "OrvekUI/Modal/Modal.h"
#include "StudioUI/Hubs/AIHub.h"
#include "StudioUI/Hubs/EditorAlerts.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Tabs/TabTools.h"
#include "TextKit/Unicode.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrlQuery>

using namespace Qt::Literals::StringLiterals;

namespace orvek::EditorContextMenus {

namespace {

// The search page; the path and the query key are fixed, the host is ours to choose.
constexpr auto searchPage = u"https://www.google.com/search";

// A command with no chord in the keymap gives nothing, so its item is listed without key text.
std::optional<QString> keyText(const EditorHub& hub, KeyCommand command) {
    const std::optional<KeyChord> chord = hub.keys().chord(command);
    if (!chord) return std::nullopt;
    return chord->displayText();
}

// Takes guarded pointers and copies of the strings, because a coroutine's parameters live on in
// its frame while the rename is awaited, when the hub or the tab may go. Both are dereferenced
// before the first suspension, so the caller must pass live ones.
QCoro::Task<> renameTask(QPointer<EditorHub> hub, QPointer<EditorTabModel> tab, QString name,
                         QString oldName) {
    QCoro::Task<FileTabResult> renaming = hub->toolTabs().renameFile(*tab, name);
    const FileTabResult result = co_await std::move(renaming);
    // After the wait the hub may be gone, and with it the window the warning needs.
    if (result || !hub) co_return;
    EditorAlerts::warn(u"Couldn't rename \u201C"_s + oldName + u"\u201D"_s, result.error().text,
                       hub->window());
}

} // namespace

// Builds the menu as five fixed groups: run, edit, assistant, tools, file. A group whose
// conditions don't hold stays empty but keeps its place. What to list is decided now, from the tab
// and the selection as they stand; the actions run later and so check their weak pointers before
// they touch anything.
std::vector<std::vector<EditorMenuItem>> editorGroups(EditorHub& hub, EditorTabModel& tab,
                                                      SQLEditorController& controller) {
    std::vector<std::vector<EditorMenuItem>> groups(5);
    const bool sql = tab.language() == EditorLanguage::sql;
    const bool selected = controller.selection().length() > 0;
    QPointer<EditorHub> weakHub(&hub);
    QPointer<EditorTabModel> weakTab(&tab);
    QPointer<SQLEditorController> weakController(&controller);
    auto runIn = [weakHub, weakTab, weakController](RunMode mode) {
        return [weakHub, weakTab, weakController, mode] {
            if (weakHub && weakTab && weakController) run(*weakHub, *weakTab, *weakController, mode);
        };
    };
    auto onController = [weakController](std::function<void(SQLEditorController&)> act) {
        return [weakController, act] {
            if (weakController) act(*weakController);
        };
    };

    auto& runGroup = groups[0];
    if (sql && tab.runModel()) {
        // Execute Selection and Execute share RunMode::statement and differ only in title; running
        // the text as a single batch is offered only with a selection and has no chord.
        if (selected) {
            runGroup.push_back(
                {u"Execute Selection"_s, keyText(hub, KeyCommand::runStatement), runIn(RunMode::statement)});
            runGroup.push_back(
                {u"Execute Selection as Single Statement"_s, std::nullopt, runIn(RunMode::singleBatch)});
        } else {
            runGroup.push_back(
                {u"Execute"_s, keyText(hub, KeyCommand::runStatement), runIn(RunMode::statement)});
        }
        runGroup.push_back({u"Run Script"_s, keyText(hub, KeyCommand::runScript), runIn(RunMode::script)});
    }

    auto& edit = groups[1];
    // Every language but plain text gets Format; commenting below is for SQL alone, while the case
    // and line items are in every tab's menu.
    if (tab.language() != EditorLanguage::text)
        edit.push_back({u"Format"_s, keyText(hub, KeyCommand::format), [weakHub, weakTab, weakController] {
                            if (weakHub && weakTab && weakController)
                                format(*weakHub, *weakTab, *weakController);
                        }});
    if (sql)
        edit.push_back({u"Comment/Uncomment"_s, keyText(hub, KeyCommand::toggleComment),
                        onController([](SQLEditorController& c) { c.toggleComment(); })});
    edit.push_back({u"Upper Case"_s, keyText(hub, KeyCommand::upperCase),
                    onController([](SQLEditorController& c) { c.changeCase(true); })});
    edit.push_back({u"Lower Case"_s, keyText(hub, KeyCommand::lowerCase),
                    onController([](SQLEditorController& c) { c.changeCase(false); })});
    // The line commands share one path: the title comes from the command and perform() carries it
    // out. The lambda captures the command by value, as the loop variable is gone by the time of
    // the click.
    for (KeyCommand command : {KeyCommand::duplicateLine, KeyCommand::deleteLine, KeyCommand::moveLineUp,
                               KeyCommand::moveLineDown, KeyCommand::joinLines})
        edit.push_back({title(command), keyText(hub, command),
                        onController([command](SQLEditorController& c) { c.perform(command); })});

    if (hub.assistant()) groups[2] = hub.assistant()->menuItems(tab, controller);

    auto& tools = groups[3];
    if (sql)
        tools.push_back({u"Rename Alias/Variable…"_s, std::nullopt,
                         onController([](SQLEditorController& c) { c.renameAliasOrVariable(); })});
    if (selected)
        tools.push_back({u"Save Selection as Snippet…"_s, std::nullopt, [weakHub, weakController] {
                             // The selection is read at the click, not when the menu was built, so
                             // the snippet holds what is selected then.
                             if (!weakHub || !weakController) return;
                             const TextRange s = weakController->selection();
                             TabTools::newSnippet(*weakHub, weakController->text().mid(s.start, s.length()));
                         }});
    tools.push_back({u"New Snippet…"_s, std::nullopt, [weakHub] {
                         if (weakHub) TabTools::newSnippet(*weakHub, QString());
                     }});
    // The search text, unlike the snippet's, is fixed while the menu is built. When trimming
    // leaves nothing, as with a selection of blanks only, the item is left out.
    const QString search = Unicode::trimmedWhitespaceAndLineBreaks(controller.selectionOrWord()).toString();
    if (!search.isEmpty())
        tools.push_back({u"Search with Google"_s, std::nullopt, [weakHub, search] {
                             if (!weakHub) return;
                             if (const auto url = googleURL(search)) weakHub->desktop().openUrl(*url);
                         }});

    auto& file = groups[4];
    if (const std::optional<QString> path = tab.fileURL())
        file.push_back({u"Show in Folder"_s, std::nullopt, [weakHub, path = *path] {
                            if (weakHub) weakHub->desktop().showInFolder(path);
                        }});
    return groups;
}

// Builds the search address, or gives nothing if Qt rejects it. For "a&b c" the encoded part is
// "a%26b%20c", so the ampersand can't start a second parameter.
std::optional<QUrl> googleURL(const QString& text) {
    // Cuts by grapheme, not by code unit, so the limit of 500 never splits a surrogate pair or a
    // letter from its combining accent.
    const QString head = Unicode::graphemePrefix(text, 500).toString();
    // Unreserved characters stay; everything else, "&+=?#" among them, is percent-encoded, so the
    // text is one value of "q".
    const QByteArray encoded = QUrl::toPercentEncoding(head);
    QUrl url(QString::fromUtf16(searchPage) + u"?q="_s + QString::fromLatin1(encoded), QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

// The returned function holds the hub by reference, so the hub must outlive it.
EditorMenuGroups windowGroups(EditorHub& hub) {
    return
        [&hub](EditorTabModel& tab, SQLEditorController& editor) { return editorGroups(hub, tab, editor); };
}

// Asks for the new name in a modal box and starts the rename without waiting for it; a failure is
// shown later by renameTask. A tab with no file is left alone.
void renameFile(EditorHub& hub, EditorTabModel& tab) {
    const std::optional<QString> path = tab.fileURL();
    if (!path) return;
    const QString name = QFileInfo(*path).fileName();
    ModalAlert alert;
    alert.style = ModalAlert::Style::informational;
    alert.text = u"Rename \u201C"_s + name + u"\u201D"_s;
    alert.buttons = {u"Rename"_s, u"Cancel"_s};
    alert.textField = name;
    const ModalAnswer answer = Modal::run(alert, hub.window());
    if (!answer.isButton(0)) return;
    // Names that can't be a file's are ignored without a word, as the user typed nothing new.
    const QString trimmed = Unicode::trimmedSpacesAndTabs(answer.text).toString();
    if (trimmed.isEmpty() || trimmed.contains(u'/') || trimmed.contains(u':') || trimmed == u"." ||
        trimmed == u"..")
        return;
    // The task is not awaited: QCoro starts the body at the call, and it runs on after the
    // returned Task is dropped.
    renameTask(QPointer<EditorHub>(&hub), QPointer<EditorTabModel>(&tab), answer.text, name);
}

void openInTerminal(EditorHub& hub, const QString& filePath) {
    const QString folder = QFileInfo(filePath).absolutePath();
    hub.desktop().startProgram(u"x-terminal-emulator"_s, {}, folder);
}

QString icon(const EditorTabModel& tab) {
    // The browser test comes first, so a tab with a browser shows the table icon whatever its
    // kind.
    if (tab.browser()) return u"tablecells"_s;
    switch (tab.kind().kind) {
    case EditorTabKind::Case::plan:
        return u"chart.bar.doc.horizontal"_s;
    case EditorTabKind::Case::compare:
        return u"arrow.left.arrow.right"_s;
    case EditorTabKind::Case::schemaCompare:
        return u"square.split.2x1"_s;
    case EditorTabKind::Case::erDiagram:
        return u"point.3.connected.trianglepath.dotted"_s;
    case EditorTabKind::Case::tool:
        return tab.toolSystemImage().value_or(u"wrench.and.screwdriver"_s);
    default:
        break;
    }
    // Kinds with no icon of their own end here; a tab with a file looks like a document, any other
    // like a terminal.
    return tab.fileURL() ? u"doc.text"_s : u"terminal"_s;
}

} // namespace orvek::EditorContextMenus
