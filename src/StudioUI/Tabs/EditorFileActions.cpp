#include "StudioUI/Tabs/EditorFileActions.h"

#include "AppLogic/Environment/AppEnvironment.h"
#include "AppLogic/FileOperations/OrdinaryFile.h"
#include "AppLogic/FileOperations/ReadProgress.h"
#include "AppLogic/FileOperations/TextFileCodec.h"
#include "AppLogic/PlanFiles/PlanFiles.h"
#include "AppLogic/Settings/LastFolder.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/FileTabError.h"
#include "AppLogic/Workspace/FileTabs.h"
#include "AppLogic/Workspace/TabNaming.h"
#include "AppLogic/Workspace/TabRef.h"
#include "AppLogic/Workspace/WindowStores.h"
#include "OrvekUI/Commands/HeldKeyDelivery.h"
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Modal/Modal.h"
#include "SQLKit/Language/EditorLanguage.h"
#include "StudioUI/Hubs/EditorAlerts.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/EditorSidebarHost.h"
#include "StudioUI/Hubs/GridEditPrompt.h"
#include "StudioUI/Results/PlanTxActions.h"
#include "StudioUI/Shell/FileOpenProgress.h"
#include "StudioUI/Shell/StudioWindows.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace orvek::EditorFileActions {

namespace {

QString quoted(const QString& name) {
    return u"\u201C"_s + name + u"\u201D"_s;
}

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

// The editor holds its text as UTF-8, which has no form for half of a UTF-16 pair: it shows a "?"
// in its place, and once the text is edited that "?" is what a save writes. The file's own text,
// as the tab read it, is the one that still holds the half.
bool holdsWhatTheEditorCannot(const EditorTabModel& tab) {
    return !tab.savedTextIsWellFormed();
}

QString halfPairNote() {
    return u"It holds half of a UTF-16 character pair, which the editor shows as \u201C?\u201D."_s;
}

// Said once, when the file opens in a new tab.
void tellWhatTheEditorCannotHold(EditorHub& hub, const EditorTabModel& tab) {
    ModalAlert alert;
    alert.style = ModalAlert::Style::warning;
    alert.text = quoted(tab.title()) + u" holds text the editor can't show as it is"_s;
    alert.informativeText =
        halfPairNote() +
        u" Saving your edits writes \u201C?\u201D in its place, so you'll be asked before the "
        u"file is saved over."_s;
    alert.buttons = {u"OK"_s};
    Modal::run(alert, hub.window());
}

// Said once, when the file opens in a new tab: read as the UTF-8 it mostly is, its accented
// letters show as themselves, and the bytes that are no UTF-8 stay as they were.
void tellOfStrayBytes(EditorHub& hub, const EditorTabModel& tab) {
    const QString& text = tab.text();
    const qsizetype count = TextFileCodec::strayByteCount(text);
    const auto first = std::find_if(text.begin(), text.end(),
                                    [](QChar c) { return TextFileCodec::isStrayByte(c.unicode()); });
    const QString example =
        first == text.end()
            ? u"xE9"_s
            : u"x"_s + QString::number(first->unicode() - TextFileCodec::strayByteBase, 16).toUpper();
    ModalAlert alert;
    alert.style = ModalAlert::Style::informational;
    alert.text = quoted(tab.title()) + u" is UTF-8 but for "_s +
                 (count == 1 ? u"one byte"_s : QString::number(count) + u" bytes"_s);
    alert.informativeText =
        (count == 1
             ? u"A byte that is no part of a UTF-8 character shows marked with its number, such as "_s
             : u"Bytes that are no part of a UTF-8 character show marked with their numbers, such as "_s) +
        u"\u201C"_s + example + u"\u201D. Saving writes "_s + (count == 1 ? u"it"_s : u"them"_s) +
        u" back as "_s + (count == 1 ? u"it was"_s : u"they were"_s) + u", and what you type as UTF-8."_s;
    alert.buttons = {u"OK"_s};
    Modal::run(alert, hub.window());
}

// Keys typed into the window while its files open are held, then given to whatever has focus once
// they are open: the tab of the last file opened, once its text is in. A file is read off the main
// thread and its tab made only when the read is done: keys typed in the meantime went to the tab
// that was in front, marking it unsaved, and those typed while a long text went into the new editor
// were lost, as an editor takes no edits while it loads. A shortcut typed meanwhile waits its turn
// with them, so that Ctrl+S after a few keys saves them.
class HeldKeys : public QObject {
public:
    // Held until `release`, or, however the opening ended, until the last owner lets go.
    static std::shared_ptr<HeldKeys> hold(QWidget* window) {
        return std::shared_ptr<HeldKeys>(new HeldKeys(window), [](HeldKeys* held) {
            QTimer::singleShot(0, held, [held] { held->release(); });
        });
    }
    ~HeldKeys() override { qApp->removeEventFilter(this); }

    // The keys, in the order typed, to the window's focus widget: now, or once the text loading into
    // it is in.
    void release() {
        if (m_released) return;
        for (const auto& wait : m_waits)
            disconnect(wait);
        m_waits.clear();
        if (SQLEditorController* editor = loadingEditor()) {
            // Asked again once it is in (or gone); the keys typed meanwhile wait with the others.
            m_waits.push_back(connect(editor, &SQLEditorController::loadingDidFinish, this,
                                      &HeldKeys::release, Qt::QueuedConnection));
            m_waits.push_back(
                connect(editor, &QObject::destroyed, this, &HeldKeys::release, Qt::QueuedConnection));
            return;
        }
        m_released = true;
        qApp->removeEventFilter(this);
        std::vector<std::unique_ptr<QKeyEvent>> keys = std::move(m_keys);
        m_keys.clear();
        for (const auto& key : keys) {
            if (!m_window) break;
            QWidget* target = m_window->focusWidget();
            m_delivery.deliver(m_window, target ? target : m_window.data(), *key);
        }
        deleteLater();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        if (!m_window || !inWindow(watched)) return false;
        if (!m_waits.empty() && !loadingEditor()) {
            // The text is in without a word (a newer text replaced the one loading): the held keys
            // go first, then this one as it came.
            release();
            return false;
        }
        if (type == QEvent::ShortcutOverride) {
            // Taken as the focus widget's own, so that no shortcut acts now: its key press comes next
            // and waits with the others.
            event->accept();
            return true;
        }
        m_keys.emplace_back(static_cast<QKeyEvent*>(event->clone()));
        return true;
    }

private:
    explicit HeldKeys(QWidget* window)
        : m_window(window) {
        qApp->installEventFilter(this);
    }

    // The window's own keys: sent to its platform window or to one of its widgets.
    bool inWindow(QObject* watched) const {
        if (auto* widget = qobject_cast<QWidget*>(watched)) return widget->window() == m_window;
        return watched && watched == m_window->windowHandle();
    }

    // The editor whose text is still loading into the focused view; none when the keys can go.
    SQLEditorController* loadingEditor() const {
        QWidget* focused = m_window ? m_window->focusWidget() : nullptr;
        for (QWidget* up = focused; up; up = up->parentWidget())
            if (auto* view = qobject_cast<EditorTabView*>(up)) {
                SQLEditorController& editor = view->controller();
                return editor.view() == focused && editor.isTakingTextIn() ? &editor : nullptr;
            }
        return nullptr;
    }

    QPointer<QWidget> m_window;
    std::vector<std::unique_ptr<QKeyEvent>> m_keys;
    std::vector<QMetaObject::Connection> m_waits;
    HeldKeyDelivery m_delivery;
    bool m_released = false;
};

// From this size on a file is opened only once the user, told its size, says so: it takes a while
// and several times its size in memory.
constexpr qint64 largeFileBytes = qint64(100) << 20;

// Whether to open a file of `size` bytes: asked for a very large one.
bool agreesToOpenLarge(EditorHub& hub, const QString& path, qint64 size) {
    if (size < largeFileBytes) return true;
    ModalAlert alert;
    alert.style = ModalAlert::Style::warning;
    alert.text = quoted(fileName(path)) + u" is "_s + OrdinaryFile::sizeText(size) + u". Open it?"_s;
    alert.informativeText = u"A file this large takes a while to open, and the editor holds several times "
                            u"its size in memory."_s;
    alert.buttons = {u"Open"_s, u"Cancel"_s};
    return Modal::run(alert, hub.window()).isButton(0);
}

QCoro::Task<> openTexts(QPointer<EditorHub> hub, QStringList paths) {
    for (const QString& path : paths) {
        if (!hub) co_return;
        const bool wasOpen = hub->fileTabs().tabForFile(path) != nullptr;
        // A read that takes a while shows how far it is, with Cancel; the panel goes with the read.
        auto progress = std::make_shared<ReadProgress>();
        if (!wasOpen) {
            // A very large file's size is told before it is read; what is no ordinary file is
            // refused by the read itself.
            const auto size = OrdinaryFile::size(QFileInfo(path).absoluteFilePath());
            if (size && !agreesToOpenLarge(*hub, path, *size)) continue;
            if (!hub) co_return;
            if (size) progress->setTotal(*size);
        }
        // Deleted as the open resumes, which is always a turn of its own (the read's end, posted from
        // the worker), never inside the panel's Cancel: that only tells the read to stop. A window
        // closed meanwhile took it along.
        QPointer<FileOpenProgress> panel;
        if (!wasOpen)
            panel = new FileOpenProgress(fileName(path), progress, hub->stores().env().timeSource(),
                                         hub->window());
        QCoro::Task<std::expected<TabRef, FileTabError>> opening = hub->fileTabs().openFile(path, progress);
        const auto opened = co_await std::move(opening);
        delete panel.data();
        if (!hub) co_return;
        // Called off by the user: nothing to say, and the files after it are not opened either.
        if (!opened && opened.error().cancelled) co_return;
        if (opened) {
            if (!wasOpen && opened->tab && holdsWhatTheEditorCannot(*opened->tab))
                tellWhatTheEditorCannotHold(*hub, *opened->tab);
            else if (!wasOpen && opened->tab &&
                     opened->tab->fileEncoding() == TextFileEncoding::utf8StrayBytes)
                tellOfStrayBytes(*hub, *opened->tab);
            continue;
        }
        EditorAlerts::warn(u"Couldn't open "_s + quoted(fileName(path)), opened.error().text, hub->window());
    }
}

QCoro::Task<> openFolderTask(QPointer<EditorHub> hub, QString folder) {
    if (!hub) co_return;
    QCoro::Task<> opening = hub->fileTabs().openFolder(folder);
    co_await std::move(opening);
}

QCoro::Task<> closeTabsTask(QPointer<EditorHub> hub, std::vector<QPointer<EditorTabModel>> tabs) {
    if (!hub) co_return;
    std::vector<EditorTabModel*> alive;
    for (const auto& tab : tabs)
        if (tab) alive.push_back(tab);
    QCoro::Task<bool> closing = hub->fileTabs().closeTabs(std::move(alive), prompts(*hub));
    co_await std::move(closing);
}

QCoro::Task<> resolveTask(QPointer<EditorHub> hub, QPointer<EditorTabModel> tab, bool reload) {
    if (!hub || !tab) co_return;
    const QString title = tab->title();
    if (!reload) {
        QCoro::Task<> keeping = hub->fileTabs().keepMine(*tab);
        co_await std::move(keeping);
        co_return;
    }
    QCoro::Task<FileTabResult> reloading = hub->fileTabs().reloadFromDisk(*tab);
    const FileTabResult result = co_await std::move(reloading);
    if (result || !hub) co_return;
    EditorAlerts::warn(u"Couldn't reload "_s + quoted(title), result.error().text, hub->window());
}

// Plans are read off the main thread; the texts' tabs follow theirs, so the tabs keep the order
// of kinds whatever the sizes. The keys typed meanwhile are held until the last one is open.
QCoro::Task<> openPlansThenTexts(QPointer<EditorHub> hub, QStringList plans, QStringList texts,
                                 std::shared_ptr<HeldKeys> held) {
    if (!plans.isEmpty()) {
        QCoro::Task<> opening = PlanTxActions::open(*hub, plans);
        co_await std::move(opening);
        if (!hub) co_return;
    }
    if (!texts.isEmpty()) {
        QCoro::Task<> opening = openTexts(hub, texts);
        co_await std::move(opening);
    }
    // The last tab opened shows with the focus by now: the keys go to it before anything else comes.
    held->release();
}

// The chooser lists the tab's own kind of file first; any other name may still be typed or shown.
QStringList saveFilters(EditorLanguage language) {
    const QString all = u"All Files (*)"_s;
    switch (language) {
    case EditorLanguage::sql:
        return {u"SQL Scripts (*.sql)"_s, all};
    case EditorLanguage::xml:
        return {u"XML Files (*.xml)"_s, all};
    case EditorLanguage::json:
        return {u"JSON Files (*.json)"_s, all};
    case EditorLanguage::text:
        return {u"Text Files (*.txt)"_s, all};
    }
    return {all};
}

// What the user calls an encoding.
QString encodingName(TextFileEncoding encoding) {
    switch (encoding) {
    case TextFileEncoding::utf8:
    case TextFileEncoding::utf8StrayBytes:
        return u"UTF-8"_s;
    case TextFileEncoding::utf8BOM:
        return u"UTF-8 with byte-order mark"_s;
    case TextFileEncoding::utf16LE:
        return u"UTF-16 little-endian"_s;
    case TextFileEncoding::utf16BE:
        return u"UTF-16 big-endian"_s;
    case TextFileEncoding::utf32LE:
        return u"UTF-32 little-endian"_s;
    case TextFileEncoding::utf32BE:
        return u"UTF-32 big-endian"_s;
    case TextFileEncoding::windows1252:
        break;
    }
    return u"Windows-1252"_s;
}

// A file whose encoding has no bytes for a character the tab now holds is written in UTF-8 only
// when the user says so: other programs may read the file by its old encoding.
bool agreesToUtf8(EditorHub& hub, const EditorTabModel& tab, const QString& name) {
    ModalAlert alert;
    alert.style = ModalAlert::Style::warning;
    alert.text = u"Save "_s + quoted(name) + u" as UTF-8?"_s;
    alert.informativeText = u"It was read as "_s + encodingName(tab.fileEncoding()) +
                            u", which can't hold some of the characters it now holds. In UTF-8 it keeps them "
                            u"all, but programs that expect the old encoding may show them wrongly."_s;
    alert.buttons = {u"Save as UTF-8"_s, u"Cancel"_s};
    return Modal::run(alert, hub.window()).isButton(0);
}

// Before an edited text replaces a file holding what the editor can't show.
bool agreesToReplaceWhatTheEditorCannotHold(EditorHub& hub, const QString& name) {
    ModalAlert alert;
    alert.style = ModalAlert::Style::warning;
    alert.text = u"Save "_s + quoted(name) + u" with \u201C?\u201D in place of what the editor can't show?"_s;
    alert.informativeText = halfPairNote() + u" Saving writes \u201C?\u201D in its place."_s;
    alert.buttons = {u"Save"_s, u"Cancel"_s};
    return Modal::run(alert, hub.window()).isButton(0);
}

} // namespace

FileKind kind(const QString& path) {
    if (QFileInfo(path).suffix().toLower() == u"orvektrace"_s) return FileKind::trace;
    if (PlanFiles::isPlanFile(path)) return FileKind::plan;
    return FileKind::text;
}

void chooseAndOpen(EditorHub& hub) {
    ModalFileRequest request;
    request.kind = ModalFileRequest::Kind::openFiles;
    request.title = u"Open"_s;
    request.directory = hub.fileTabs().folderRoot().value_or(LastFolder::startIn(hub.defaults()));
    const QStringList paths = Modal::choose(request, hub.window());
    if (paths.isEmpty()) return;
    LastFolder::remember(hub.defaults(), paths.front());
    open(hub, paths);
}

void open(EditorHub& hub, const QStringList& paths) {
    QStringList traces, plans, texts;
    for (const QString& path : paths) {
        switch (kind(path)) {
        case FileKind::trace:
            traces << path;
            break;
        case FileKind::plan:
            plans << path;
            break;
        case FileKind::text:
            texts << path;
            break;
        }
    }
    // Trace documents load into their own windows through the window opener.
    for (const QString& path : traces)
        hub.windows().openTraceFile(path);
    if (!plans.isEmpty()) showEditor(hub);
    if (!texts.isEmpty()) showEditor(hub);
    if (plans.isEmpty() && texts.isEmpty()) return;
    openPlansThenTexts(&hub, plans, texts, HeldKeys::hold(hub.window()));
}

void showEditor(EditorHub& hub) {
    QPointer<EditorHub> weak(&hub);
    QTimer::singleShot(0, &hub, [weak] {
        if (weak) weak->windows().openWindow(SingleWindow::editor());
    });
}

void chooseFolder(EditorHub& hub) {
    ModalFileRequest request;
    request.kind = ModalFileRequest::Kind::openFolder;
    request.title = u"Open Folder"_s;
    // Where a user looks from: the folder the Files pane shows, else their home (an empty directory
    // would leave the chooser in whatever folder the program was started from).
    const std::optional<QString> root = hub.fileTabs().folderRoot();
    request.directory = root && QFileInfo(*root).isDir() ? *root : QDir::homePath();
    const QStringList paths = Modal::choose(request, hub.window());
    if (paths.isEmpty()) return;
    // The folder shows where it opens: the Files pane, brought up at once.
    hub.sidebar().showFiles();
    openFolderTask(&hub, paths.front());
}

std::optional<QString> askWhere(EditorHub& hub, const EditorTabModel& tab) {
    ModalFileRequest request;
    request.kind = ModalFileRequest::Kind::save;
    request.title = u"Save As"_s;
    if (const auto& file = tab.fileURL()) {
        request.suggestedName = fileName(*file);
        request.directory = QFileInfo(*file).absolutePath();
    } else {
        request.suggestedName = TabNaming::suggestedFileName(tab.title(), tab.language());
        request.directory = hub.fileTabs().folderRoot().value_or(LastFolder::startIn(hub.defaults()));
    }
    // Any type and no extension of the chooser's own: the proposed name carries it.
    request.nameFilters = saveFilters(tab.language());
    const QStringList paths = Modal::choose(request, hub.window());
    if (paths.isEmpty()) return std::nullopt;
    LastFolder::remember(hub.defaults(), paths.front());
    return paths.front();
}

QCoro::Task<bool> save(EditorHub& hub, EditorTabModel& tab, bool saveAs) {
    QPointer<EditorHub> weakHub(&hub);
    QPointer<EditorTabModel> weakTab(&tab);
    if (!saveAs && tab.fileURL()) {
        const QString title = tab.title();
        if (holdsWhatTheEditorCannot(tab) && tab.isDirty() &&
            !agreesToReplaceWhatTheEditorCannotHold(hub, title))
            co_return false;
        QCoro::Task<FileTabResult> saving = hub.fileTabs().save(tab);
        FileTabResult saved = co_await std::move(saving);
        if (!saved && saved.error().is(EditorFileError::Kind::notInEncoding) && weakHub && weakTab) {
            if (!agreesToUtf8(*weakHub, *weakTab, title)) co_return false;
            const TextFileEncoding before = weakTab->fileEncoding();
            weakTab->setFileEncoding(TextFileEncoding::utf8);
            QCoro::Task<FileTabResult> again = weakHub->fileTabs().save(*weakTab);
            saved = co_await std::move(again);
            // Unwritten, the file still holds its old encoding.
            if (!saved && weakTab) weakTab->setFileEncoding(before);
        }
        if (saved) co_return true;
        if (weakHub)
            EditorAlerts::warn(u"Couldn't save "_s + quoted(title), saved.error().text, weakHub->window());
        co_return false;
    }
    const std::optional<QString> where = askWhere(hub, tab);
    if (!where || !weakHub || !weakTab) co_return false;
    QCoro::Task<FileTabResult> saving = weakHub->fileTabs().saveAs(*weakTab, *where);
    FileTabResult saved = co_await std::move(saving);
    if (!saved && saved.error().is(EditorFileError::Kind::notInEncoding) && weakHub && weakTab) {
        if (!agreesToUtf8(*weakHub, *weakTab, fileName(*where))) co_return false;
        const TextFileEncoding before = weakTab->fileEncoding();
        weakTab->setFileEncoding(TextFileEncoding::utf8);
        QCoro::Task<FileTabResult> again = weakHub->fileTabs().saveAs(*weakTab, *where);
        saved = co_await std::move(again);
        if (!saved && weakTab) weakTab->setFileEncoding(before);
    }
    if (saved) co_return true;
    if (weakHub)
        EditorAlerts::warn(u"Couldn't save "_s + quoted(fileName(*where)), saved.error().text,
                           weakHub->window());
    co_return false;
}

CloseAnswer ask(EditorHub& hub, EditorTabModel& tab, CloseQuestion question) {
    hub.fileTabs().setSelectedTabID(tab.id());
    ModalAlert alert;
    alert.style = ModalAlert::Style::warning;
    if (question == CloseQuestion::closeWithoutSaving) {
        alert.text = u"Close "_s + quoted(tab.title()) + u" without saving?"_s;
        alert.informativeText =
            u"The query isn't saved to a file. Reopen Closed Tab (Ctrl+Shift+T) can still bring it back."_s;
        alert.buttons = {u"Save As\u2026"_s, u"Close"_s, u"Cancel"_s};
    } else {
        alert.text = u"Save changes to "_s + quoted(tab.title()) + u"?"_s;
        alert.informativeText = u"Your changes will be lost if you don't save them."_s;
        alert.buttons = {u"Save"_s, u"Don't Save"_s, u"Cancel"_s};
    }
    const ModalAnswer answer = Modal::run(alert, hub.window());
    if (answer.isButton(0)) return CloseAnswer::save;
    if (answer.isButton(1)) return CloseAnswer::discard;
    return CloseAnswer::cancel;
}

TabClosePrompts prompts(EditorHub& hub) {
    QPointer<EditorHub> weakHub(&hub);
    TabClosePrompts p;
    p.settle = [weakHub](EditorTabModel& tab) -> QCoro::Task<bool> {
        if (!weakHub) co_return false;
        weakHub->fileTabs().setSelectedTabID(tab.id());
        QCoro::Task<bool> settling = PlanTxActions::settle(*weakHub, tab, u"closing the tab"_s);
        co_return co_await std::move(settling);
    };
    p.ask = [weakHub](EditorTabModel& tab, CloseQuestion question) -> QCoro::Task<CloseAnswer> {
        if (!weakHub) co_return CloseAnswer::cancel;
        co_return ask(*weakHub, tab, question);
    };
    p.save = [weakHub](EditorTabModel& tab) -> QCoro::Task<bool> {
        if (!weakHub) co_return false;
        QCoro::Task<bool> saving = save(*weakHub, tab, false);
        co_return co_await std::move(saving);
    };
    p.didClose = [weakHub](EditorTabModel& tab) {
        if (weakHub) weakHub->controllers().remove(tab.id());
    };
    p.settleEdits = [weakHub](EditorTabModel& tab) -> QCoro::Task<PendingEditsChoice> {
        if (!weakHub) co_return PendingEditsChoice::cancel;
        weakHub->fileTabs().setSelectedTabID(tab.id());
        const QString summary = tab.pendingEditsSummary();
        co_return GridEditPrompt::ask(tab.title(), summary, weakHub->window());
    };
    return p;
}

void closeTabs(EditorHub& hub, std::vector<EditorTabModel*> tabs) {
    std::vector<QPointer<EditorTabModel>> guarded(tabs.begin(), tabs.end());
    closeTabsTask(&hub, std::move(guarded));
}

void resolveConflict(EditorHub& hub, EditorTabModel& tab, bool reload) {
    resolveTask(&hub, &tab, reload);
}

} // namespace orvek::EditorFileActions
