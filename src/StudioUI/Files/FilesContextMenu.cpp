/*
 * Fills a menu for either the open folder (no ids) or a set of tree items, and each action
 * captures its own copy of the paths it needs. The fill routine first turns the unordered id set
 * into an ordered path list through urls, then decides which items to offer from the number of
 * files and folders in it. Small helpers add the groups that both cases share. The hub is held
 * through a QPointer and tested again when an action fires, since it may be destroyed while the
 * menu is open.
 */
#include "StudioUI/Files/FilesContextMenu.h"

#include "AppLogic/Workspace/ToolTabs.h"
#include "StudioUI/Files/FilesCommands.h"
#include "StudioUI/Hubs/CodeAnalysisService.h"
#include "StudioUI/Hubs/EditorAlerts.h"
#include "StudioUI/Hubs/FilesHub.h"
#include "StudioUI/Shell/DesktopServices.h"

#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Takes both arguments by value because the coroutine frame must own them across the co_await. The
// hub is used before the first suspension without a test, so the caller must pass a live one;
// afterwards it is tested again, and a failure is dropped when the hub has gone.
QCoro::Task<> openAllTask(QPointer<FilesHub> files, QString folder) {
    auto opening = files->toolTabs().openAllSQL(folder);
    const auto opened = co_await std::move(opening);
    if (!opened && files)
        EditorAlerts::warn(u"Couldn't open the folder's scripts"_s, opened.error().description(),
                           files->window());
}

// Asks the file system while the menu is being built. A path that no longer exists is not a folder
// here, so it is treated as a file.
bool isFolder(const QString& path) {
    return QFileInfo(path).isDir();
}

// The action belongs to the menu, and the menu is also the connection's context, so the callback
// and the paths it captured go away with the menu.
QAction* add(QMenu* menu, const QString& title, std::function<void()> action,
             std::optional<QKeySequence> shortcut = std::nullopt) {
    QAction* a = menu->addAction(title);
    if (shortcut) {
        a->setShortcut(*shortcut);
        a->setShortcutVisibleInContextMenu(true);
        // Shown for the user to learn; the pane's own keys do the work.
        a->setShortcutContext(Qt::WidgetShortcut);
    }
    QObject::connect(a, &QAction::triggered, menu, std::move(action));
    return a;
}

// Adds New File first, then New Folder. An empty `select` clears the tree's selection before the
// new item begins.
void newItems(QMenu* menu, FilesHub& files, const QSet<QString>& select) {
    QPointer<FilesHub> guard(&files);
    for (const bool folder : {false, true})
        add(
            menu, folder ? u"New Folder\u2026"_s : u"New File\u2026"_s,
            [guard, select, folder] {
                if (!guard) return;
                // The selection names the folder the new item goes into.
                guard->tree().setSelection(select);
                FilesCommands::beginNew(*guard, folder);
            },
            folder ? QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N) : QKeySequence(Qt::CTRL | Qt::Key_N));
}

void folderItems(QMenu* menu, FilesHub& files, const QString& folder) {
    QPointer<FilesHub> opener(&files);
    // The returned task is dropped on purpose: the coroutine starts at once and runs on without
    // it. The test of `opener` meets the live-hub condition of openAllTask.
    add(menu, u"Open All .sql in Folder"_s, [opener, folder] {
        if (opener) openAllTask(opener, folder);
    });
    if (files.analyses()) {
        QPointer<FilesHub> guard(&files);
        add(menu, u"Analyze Folder"_s, [guard, folder] {
            if (guard) guard->analyses()->analyzeFolder(folder);
        });
    }
}

} // namespace

QStringList FilesContextMenu::urls(FilesHub& files, const QSet<QString>& ids) {
    QStringList out;
    for (const FileTreeRow& row : files.tree().rows())
        if (row.kind == FileTreeRow::Kind::entry && ids.contains(row.id)) out << row.id;
    // QSet has no stable order, so the fallback is sorted. It applies only when no id has a
    // visible row: with two ids of which one shows, the result is that one alone.
    if (out.isEmpty() && !ids.isEmpty()) {
        out = QStringList(ids.begin(), ids.end());
        out.sort();
    }
    return out;
}

void FilesContextMenu::fill(QMenu* menu, FilesHub& files, const QSet<QString>& ids, const QString& root) {
    QPointer<FilesHub> guard(&files);
    if (ids.isEmpty()) {
        newItems(menu, files, {});
        menu->addSeparator();
        folderItems(menu, files, root);
        menu->addSeparator();
        add(menu, u"Show in Folder"_s, [guard, root] {
            if (guard) guard->desktop().showInFolder(root);
        });
        add(menu, u"Open in Terminal"_s, [guard, root] {
            if (guard) FilesCommands::openInTerminal(*guard, root);
        });
        return;
    }

    // Never empty from here on: the ids are not empty, and urls falls back to all of them. The
    // items.first() calls below rely on this.
    const QStringList items = urls(files, ids);
    // Folders are left out for opening and comparing only. With one folder and two files selected,
    // Open takes the two files and Compare Selected is offered, while Duplicate and Move to Trash
    // still act on all three.
    QStringList fileItems;
    for (const QString& item : items)
        if (!isFolder(item)) fileItems << item;
    const bool oneFolder = items.size() == 1 && isFolder(items.first());

    if (!fileItems.isEmpty()) {
        add(menu, u"Open"_s, [guard, fileItems] {
            if (guard) guard->openFiles(fileItems);
        });
        add(menu, u"Open in Default App"_s, [guard, fileItems] {
            if (!guard) return;
            for (const QString& file : fileItems)
                guard->desktop().openUrl(QUrl::fromLocalFile(file));
        });
    }
    ToolTabs& model = files.toolTabs();
    if (items.size() == 1 && !oneFolder) {
        const CompareSource source = CompareSource::file(items.first());
        add(menu, u"Select for Compare"_s, [guard, source] {
            if (guard) guard->toolTabs().selectForCompare(source);
        });
        // Title and comparability are read while the menu is built, so the item shows the
        // selection as it was at that moment.
        const std::optional<QString> title = model.compareSelectionTitle();
        if (title && model.canCompareWithSelected(source))
            add(menu, u"Compare with Selected (\u201C"_s + *title + u"\u201D)"_s, [guard, source] {
                if (guard) guard->compareWithSelected(source);
            });
    } else if (fileItems.size() == 2) {
        add(menu, u"Compare Selected"_s, [guard, fileItems] {
            if (!guard) return;
            // The first file must become the compare selection before the second is compared with
            // it. The order is that of `items`, so for visible rows the upper one comes first.
            guard->toolTabs().selectForCompare(CompareSource::file(fileItems[0]));
            guard->compareWithSelected(CompareSource::file(fileItems[1]));
        });
    }
    if (oneFolder) folderItems(menu, files, items.first());
    menu->addSeparator();
    newItems(menu, files, ids);
    menu->addSeparator();
    add(
        menu, u"Show in Folder"_s,
        [guard, items] {
            if (guard) FilesCommands::showInFolder(*guard, items);
        },
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
    const QString terminalFolder = oneFolder ? items.first() : QFileInfo(items.first()).path();
    add(menu, u"Open in Terminal"_s, [guard, terminalFolder] {
        if (guard) FilesCommands::openInTerminal(*guard, terminalFolder);
    });
    menu->addSeparator();
    add(
        menu, u"Copy Path"_s,
        [guard, items] {
            if (guard) FilesCommands::copyPaths(*guard, items, false);
        },
        QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
    add(
        menu, u"Copy Relative Path"_s,
        [guard, items] {
            if (guard) FilesCommands::copyPaths(*guard, items, true);
        },
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::ALT | Qt::Key_C));
    menu->addSeparator();
    if (items.size() == 1)
        add(
            menu, u"Rename\u2026"_s,
            [guard, item = items.first()] {
                if (guard) guard->tree().beginRename(item);
            },
            QKeySequence(Qt::Key_F2));
    add(menu, u"Duplicate"_s, [guard, items] {
        if (guard) FilesCommands::run(*guard, guard->tree().duplicate(items));
    });
    add(
        menu, u"Move to Trash"_s,
        [guard, items] {
            if (guard) FilesCommands::trash(*guard, items);
        },
        QKeySequence(Qt::CTRL | Qt::Key_Backspace));
}

} // namespace orvek
