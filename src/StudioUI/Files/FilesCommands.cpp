/*
 * Turns the pane's keys into commands and carries the commands out. A key press goes through
 * keyOf(), which names the chord, takes(), which says whether it applies now, and handle(), which
 * acts; the list also calls some of the actions directly. The tree's file operations are
 * coroutines: they are started here, left to finish on their own, and report a failure by a beep
 * or a warning. Questions are asked in modal dialogs over the hub's window, which is why drop()
 * first ends the drag and does its work on a later turn.
 */
#include "StudioUI/Files/FilesCommands.h"

#include "OrvekUI/Modal/Modal.h"
#include "StudioUI/Hubs/FilesHub.h"
#include "StudioUI/Shell/DesktopServices.h"
#include "StudioUI/Tabs/EditorFileActions.h"
#include "StudioUI/Tabs/TabTools.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// keyOf() compares whole sets of modifiers. Keypad Enter arrives with the keypad flag, so it would
// fail the test for no modifiers if that flag stayed in.
Qt::KeyboardModifiers chordModifiers(const QKeyEvent& event) {
    // Keypad and group switches say nothing about the chord.
    return event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
}

bool typable(const QString& text) {
    if (text.isEmpty()) return false;
    // Spaces and control characters are refused, so Escape or Tab doesn't start a search.
    // Surrogates pass because a character outside the basic plane arrives as two halves, neither
    // of which is a letter by itself.
    for (const QChar c : text)
        if (!(c.isLetterOrNumber() || c.isPunct() || c.isSymbol() || c.isSurrogate())) return false;
    return true;
}

QCoro::Task<> undoTask(QPointer<FilesHub> files) {
    auto undoing = files->tree().undo();
    const std::optional<QString> failure = co_await std::move(undoing);
    if (failure) Modal::beep();
}

QCoro::Task<> runTask(QPointer<FilesHub> files, QCoro::Task<FileTreeModel::ActionResult> operation) {
    const FileTreeModel::ActionResult result = co_await std::move(operation);
    // The hub may be gone by the time the operation ends, and with it the window to ask over.
    if (result || !files) co_return;
    ModalAlert alert;
    alert.style = ModalAlert::Style::warning;
    alert.text = u"Couldn't complete the file operation"_s;
    alert.informativeText = errorText(result.error());
    alert.buttons = {u"OK"_s};
    Modal::run(alert, files->window());
}

} // namespace

std::optional<FilesCommands::Key> FilesCommands::keyOf(const QKeyEvent& event) {
    const Qt::KeyboardModifiers mods = chordModifiers(event);
    const int key = event.key();
    const bool none = mods == Qt::NoModifier;
    const bool ctrl = mods == Qt::ControlModifier;
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F2) && none) return Key::rename;
    // Linux file managers trash with Delete alone; Ctrl+Backspace stands for the other platform's.
    if ((key == Qt::Key_Delete && (none || ctrl)) || (key == Qt::Key_Backspace && ctrl)) return Key::trash;
    if (key == Qt::Key_Left && none) return Key::left;
    if (key == Qt::Key_Right && none) return Key::right;
    if (key == Qt::Key_Down && ctrl) return Key::open;
    if (key == Qt::Key_N && mods == (Qt::ControlModifier | Qt::ShiftModifier)) return Key::newFolder;
    if (key == Qt::Key_N && ctrl) return Key::newFile;
    if (key == Qt::Key_Z && ctrl) return Key::undo;
    if (key == Qt::Key_C && mods == (Qt::ControlModifier | Qt::AltModifier)) return Key::copyPath;
    if (key == Qt::Key_C && mods == (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier))
        return Key::copyRelative;
    if (key == Qt::Key_R && mods == (Qt::ControlModifier | Qt::AltModifier)) return Key::showInFolder;
    // Tested last, so the named chords win. Shift is let through for capitals: Shift+N searches
    // for N, while Ctrl+Shift+N has already been taken for a new folder.
    if ((none || mods == Qt::ShiftModifier) && typable(event.text())) return Key::typeSelect;
    return std::nullopt;
}

bool FilesCommands::takes(FilesHub& files, const QKeyEvent& event) {
    const FileTreeModel& tree = files.tree();
    if (tree.edit()) return false;
    const std::optional<Key> key = keyOf(event);
    if (!key) return false;
    switch (*key) {
    case Key::rename:
        // With none or several items selected the key isn't taken, so handle() can use first()
        // without a check.
        return tree.selectedURLs().size() == 1;
    case Key::copyPath:
    case Key::copyRelative:
    case Key::showInFolder:
        return !tree.selectedURLs().isEmpty();
    default:
        // The other keys are taken even when they have nothing to act on. Delete with no selection
        // does nothing in trash(), but taking it keeps the window's own Delete from acting while
        // the list has the keyboard.
        return true;
    }
}

bool FilesCommands::handle(FilesHub& files, const QKeyEvent& event) {
    if (!takes(files, event)) return false;
    FileTreeModel& tree = files.tree();
    // Read without a check for null: takes() is true only for an event that has a key here.
    switch (*keyOf(event)) {
    case Key::rename:
        tree.beginRename(tree.selectedURLs().first());
        break;
    case Key::trash:
        trash(files, tree.selectedURLs());
        break;
    case Key::left:
        tree.moveLeft();
        break;
    case Key::right:
        tree.moveRight();
        break;
    case Key::open:
        open(files, tree.selection());
        break;
    case Key::newFolder:
        beginNew(files, true);
        break;
    case Key::newFile:
        beginNew(files, false);
        break;
    case Key::undo:
        undo(files);
        break;
    case Key::copyPath:
        copyPaths(files, tree.selectedURLs(), false);
        break;
    case Key::copyRelative:
        copyPaths(files, tree.selectedURLs(), true);
        break;
    case Key::showInFolder:
        showInFolder(files, tree.selectedURLs());
        break;
    case Key::typeSelect:
        tree.typeSelect(event.text(), files.typingTime());
        break;
    }
    return true;
}

void FilesCommands::trash(FilesHub& files, const QStringList& items) {
    if (items.isEmpty()) return;
    FileTreeModel& tree = files.tree();
    if (tree.confirmTrash()) {
        ModalAlert alert;
        alert.style = ModalAlert::Style::warning;
        alert.text = items.size() == 1
                         ? u"Move \u201C"_s + QFileInfo(FileTreeModel::pathKey(items.first())).fileName() +
                               u"\u201D to the Trash?"_s
                         : u"Move "_s + QString::number(items.size()) + u" items to the Trash?"_s;
        alert.informativeText =
            u"Undo (Ctrl+Z in the Files pane) or the file manager's Restore can restore it."_s;
        alert.buttons = {u"Move to Trash"_s, u"Cancel"_s};
        alert.checkBoxText = u"Don't ask again"_s;
        const ModalAnswer answer = Modal::run(alert, files.window());
        // Leaves before the check box is read, so ticking "Don't ask again" and then cancelling
        // changes no setting.
        if (!answer.isButton(0)) return;
        if (answer.checkBoxChecked) tree.setConfirmTrash(false);
    }
    run(files, tree.trash(items));
}

ConflictChoice FilesCommands::askConflict(FilesHub& files, const QString& existing) {
    // For /a/b/x.sql the question names the item x.sql and the folder b.
    const QString path = FileTreeModel::pathKey(existing);
    ModalAlert alert;
    alert.style = ModalAlert::Style::warning;
    alert.text = u"An item named \u201C"_s + QFileInfo(path).fileName() +
                 u"\u201D already exists in \u201C"_s + QFileInfo(QFileInfo(path).path()).fileName() +
                 u"\u201D."_s;
    alert.informativeText = u"Replace moves the existing item to the Trash."_s;
    alert.buttons = {u"Replace"_s, u"Keep Both"_s, u"Cancel"_s};
    const ModalAnswer answer = Modal::run(alert, files.window());
    // The numbers follow the order of alert.buttons, so the two must change together. An answer
    // that is neither of the first two buttons counts as Cancel.
    if (answer.isButton(0)) return ConflictChoice::replace;
    if (answer.isButton(1)) return ConflictChoice::keepBoth;
    return ConflictChoice::cancel;
}

void FilesCommands::openInTerminal(FilesHub& files, const QString& folder) {
    // The name is the Debian alternatives link to the preferred terminal, so it exists just where
    // the system sets it up; a failed start is heard as a beep.
    if (!files.desktop().startProgram(u"x-terminal-emulator"_s, {}, folder)) Modal::beep();
}

void FilesCommands::open(FilesHub& files, const QSet<QString>& ids) {
    // Collected by walking the rows, because a set has no order: files open in display order, and
    // folders and ids that aren't shown fall out.
    QStringList paths;
    for (const FileTreeRow& row : files.tree().rows())
        if (row.kind == FileTreeRow::Kind::entry && !row.item.isDirectory && ids.contains(row.id))
            paths << row.id;
    if (!paths.isEmpty()) files.openFiles(paths);
}

FilesActions FilesCommands::windowActions(EditorHub& hub) {
    return {
        .open = [&hub](const QStringList& paths) { EditorFileActions::open(hub, paths); },
        .chooseFolder = [&hub] { EditorFileActions::chooseFolder(hub); },
        .compareWithSelected =
            [&hub](const CompareSource& source) { TabTools::compareWithSelected(hub, source); },
    };
}

void FilesCommands::beginNew(FilesHub& files, bool isDirectory) {
    files.tree().beginNew(isDirectory);
}

void FilesCommands::undo(FilesHub& files) {
    // The returned task is dropped here; a QCoro coroutine goes on running without it.
    undoTask(&files);
}

void FilesCommands::run(FilesHub& files, QCoro::Task<FileTreeModel::ActionResult> operation) {
    runTask(&files, std::move(operation));
}

void FilesCommands::copyPaths(FilesHub& files, const QStringList& items, bool relative) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(files.tree().paths(items, relative));
}

void FilesCommands::showInFolder(FilesHub& files, const QStringList& items) {
    // The file manager opens one window per call: the first item stands for the selection.
    if (items.isEmpty()) return;
    files.desktop().showInFolder(FileTreeModel::pathKey(items.first()));
}

QStringList FilesCommands::draggedItems(FilesHub& files) {
    const QSet<QString>& dragged = files.dragged();
    QStringList items;
    for (const FileTreeRow& row : files.tree().rows())
        if (row.kind == FileTreeRow::Kind::entry && dragged.contains(row.id)) items << row.id;
    if (items.isEmpty() && !dragged.isEmpty()) {
        // None of the dragged items is listed any more, for instance after their folder was
        // closed. A set's order can vary between runs, so sorting gives a steady one.
        items = QStringList(dragged.begin(), dragged.end());
        items.sort();
    }
    return items;
}

QMimeData* FilesCommands::dragData(const QStringList& items) {
    auto* data = new QMimeData();
    QList<QUrl> urls;
    // fromLocalFile() treats the whole string as a path, so a # or % in a file name isn't read as
    // URL syntax. The data has no parent; startDrag() hands it to QDrag, which owns it from then
    // on.
    for (const QString& item : items)
        urls << QUrl::fromLocalFile(item);
    data->setUrls(urls);
    return data;
}

void FilesCommands::drop(FilesHub& files, const QList<QUrl>& urls, const QString& folder, bool fromTree,
                         bool copyKey) {
    FileTreeModel& tree = files.tree();
    tree.setDropTarget(std::nullopt);
    // Both are copied before endDrag(), since draggedItems() reads the hub's dragged set and the
    // work below runs when the drag is over.
    const QSet<QString> dragged = fromTree ? files.dragged() : QSet<QString>();
    const QStringList internal = fromTree ? draggedItems(files) : QStringList();
    files.endDrag();
    QStringList dropped;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) dropped << url.toLocalFile();
    QPointer<FilesHub> guard(&files);
    // After the drag has ended: the conflict question must not run inside the drag's own loop.
    QTimer::singleShot(0, &files, [guard, dropped, dragged, internal, folder, copyKey] {
        if (!guard || dropped.isEmpty()) return;
        // The tree's own drag, and nothing else in it: the tree's items in display order.
        const bool fromTheTree =
            !dragged.isEmpty() && std::all_of(dropped.begin(), dropped.end(), [&](const QString& path) {
                // A path from a URL can be written differently from the row's id, with a doubled
                // slash for instance, so the cleaned form is tried as well.
                return dragged.contains(FileTreeModel::pathKey(path)) ||
                       dragged.contains(FileTreeModel::pathKey(QDir::cleanPath(path)));
            });
        const QStringList items = fromTheTree ? internal : dropped;
        if (items.isEmpty()) return;
        // Only the tree's own items, dropped without Ctrl or Alt, are moved. One other file among
        // the dropped paths makes fromTheTree false, and all of them are copied.
        const bool copy = !fromTheTree || copyKey;
        FilesHub* files = guard.data();
        // The question can come up long after this turn, so the callback checks the hub again and
        // answers Cancel once it is gone.
        run(*files, files->tree().drop(items, folder, copy, [guard](const QString& existing) {
            return guard ? askConflict(*guard, existing) : ConflictChoice::cancel;
        }));
    });
}

} // namespace orvek
