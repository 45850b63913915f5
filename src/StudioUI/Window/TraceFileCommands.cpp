#include "StudioUI/Window/TraceFileCommands.h"

#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Trace/TraceViewModel.h"
#include "StudioUI/Hubs/MenuShortcuts.h"
#include "StudioUI/Registry/ToolRegistry.h"
#include "StudioUI/Shell/EditorDoors.h"
#include "StudioUI/Shell/StudioWindows.h"
#include "StudioUI/Shell/WindowOpener.h"
#include "StudioUI/Trace/TraceHolder.h"

#include <QAction>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// The window whose bar holds a menu: a menu is a window of its own, its owner the bar's window.
QWidget* windowHoldingMenu(QWidget* menu) {
    QWidget* w = menu;
    while (qobject_cast<QMenu*>(w) && w->parentWidget())
        w = w->parentWidget();
    return w ? w->window() : nullptr;
}

} // namespace

TraceFileCommands::TraceFileCommands(EditorDoors& editor, StudioWindows& windows, KeymapStore* keys,
                                     QObject* parent)
    : QObject(parent)
    , m_editor(editor)
    , m_windows(windows)
    , m_keys(keys) {}

TraceViewModel* TraceFileCommands::currentTrace() const {
    return TraceHolder::traceOf(m_window);
}

QAction* TraceFileCommands::add(QMenu* menu, const QString& title, const QKeySequence& keys) {
    auto* action = new QAction(title, menu);
    // Each window's bar holds its own items: the chord acts in the window in front only.
    action->setShortcutContext(Qt::WindowShortcut);
    if (!keys.isEmpty()) {
        if (m_keys && m_window)
            MenuShortcuts::of(m_window, *m_keys).bindFixed(action, keys);
        else
            action->setShortcut(keys);
    }
    return action;
}

QAction* TraceFileCommands::makeOpenTrace(StudioWindows& windows, QWidget* window, QObject* parent) {
    auto* action = new QAction(tr("Open Trace\u2026"), parent);
    action->setObjectName(u"openTraceCommand"_s);
    action->setShortcutContext(Qt::WindowShortcut);
    QPointer<QWidget> over(window);
    connect(action, &QAction::triggered, action, [&windows, over] {
        for (const QString& path : WindowOpener::chooseTraces(over))
            windows.openTraceFile(path);
    });
    return action;
}

QMenu*
TraceFileCommands::makeExportMenu(std::function<TraceViewModel*()> trace,
                                  std::function<void(TraceViewModel&, ExportFormat, QWidget*)> exportRows,
                                  QWidget* parent) {
    auto* menu = new QMenu(tr("Export Rows"), parent);
    menu->menuAction()->setObjectName(u"exportRowsCommand"_s);
    const std::pair<QString, ExportFormat> formats[] = {{tr("CSV\u2026"), ExportFormat::csv},
                                                        {tr("JSON\u2026"), ExportFormat::json}};
    for (const auto& entry : formats) {
        const ExportFormat format = entry.second;
        QAction* item = menu->addAction(entry.first);
        connect(item, &QAction::triggered, menu, [trace, exportRows, format, menu] {
            TraceViewModel* model = trace ? trace() : nullptr;
            if (model && exportRows) exportRows(*model, format, windowHoldingMenu(menu));
        });
    }
    menu->menuAction()->setEnabled(trace && trace());
    return menu;
}

void TraceFileCommands::install(QMenuBar* bar) {
    m_window = bar->window();
    for (QAction* a : bar->actions())
        if (a->menu() && a->text().remove(u'&') == u"File"_s) m_file = a->menu();
    if (!m_file) {
        m_file = new QMenu(tr("&File"), bar);
        const QList<QAction*> menus = bar->actions();
        if (menus.isEmpty())
            bar->addMenu(m_file);
        else
            bar->insertMenu(menus.front(), m_file);
    }
    QAction* const before = m_file->actions().isEmpty() ? nullptr : m_file->actions().front();
    QList<QAction*> group;

    QAction* open = add(m_file, tr("Open\u2026"), QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(open, &QAction::triggered, this, [this] { m_editor.chooseFiles(); });
    QAction* folder = add(m_file, tr("Open Folder\u2026"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    connect(folder, &QAction::triggered, this, [this] { m_editor.chooseFolder(); });
    QAction* trace = makeOpenTrace(m_windows, m_window, m_file);
    group << open << folder << trace;
    // The registry's tools of this menu (a server's trace files), the last of them ending the
    // opening group, which the application's "New Profiler Trace…" follows. Their chords go
    // through this window's menu shortcuts.
    const MenuToolHooks tools{.windows = &m_windows, .window = m_window};
    QAction* openingEnd = nullptr;
    for (const ToolRegistry::Tool* tool : ToolRegistry::toolsIn(ToolRegistry::Menu::file)) {
        openingEnd = ToolRegistry::makeElsewhereItem(*tool, tools, m_keys, m_window, m_file);
        group << openingEnd;
    }
    if (openingEnd) openingEnd->setObjectName(openingEndName());

    // No editor here: Ctrl+W closes this window, as its close button would.
    QAction* close = add(m_file, tr("Close"), QKeySequence(Qt::CTRL | Qt::Key_W));
    QAction* closeWindow = add(m_file, tr("Close Window"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    for (QAction* a : {close, closeWindow})
        connect(a, &QAction::triggered, this, [this] {
            if (m_window) m_window->close();
        });
    m_save = add(m_file, tr("Save"), QKeySequence(Qt::CTRL | Qt::Key_S));
    m_saveAs = add(m_file, tr("Save As\u2026"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    for (const bool saveAs : {false, true})
        connect(saveAs ? m_saveAs : m_save, &QAction::triggered, this, [this, saveAs] {
            TraceHolder* holder = TraceHolder::of(m_window);
            if (TraceViewModel* model = holder ? holder->heldTrace() : nullptr)
                holder->saveTrace(*model, saveAs, m_window);
        });
    const QPointer<QWidget> window = m_window;
    m_export = makeExportMenu([window] { return TraceHolder::traceOf(window); },
                              [window](TraceViewModel& model, ExportFormat format, QWidget* over) {
                                  if (TraceHolder* holder = TraceHolder::of(window))
                                      holder->exportTrace(model, format, over);
                              },
                              m_file);

    m_file->insertActions(before, group);
    auto* closing = new QAction(m_file);
    closing->setSeparator(true);
    m_file->insertActions(before, {closing, close, closeWindow});
    auto* saving = new QAction(m_file);
    saving->setSeparator(true);
    m_file->insertActions(before, {saving, m_save, m_saveAs, m_export->menuAction()});
    if (before) m_file->insertSeparator(before);
    // The chord of "Open Trace…", which has no item of this object to hang on to.
    if (m_keys && m_window)
        MenuShortcuts::of(m_window, *m_keys).bindFixed(trace, openTraceKeys());
    else
        trace->setShortcut(openTraceKeys());

    connect(m_file, &QMenu::aboutToShow, this, &TraceFileCommands::refresh);
    if (m_window) m_window->installEventFilter(this);
    refresh();
}

QAction* TraceFileCommands::item(const QString& title) const {
    if (!m_file) return nullptr;
    const auto titled = [&title](const QAction* a) { return a->text().section(u'\t', 0, 0) == title; };
    for (QAction* a : m_file->actions())
        if (titled(a)) return a;
    if (m_export)
        for (QAction* a : m_export->actions())
            if (titled(a)) return a;
    return nullptr;
}

void TraceFileCommands::refresh() {
    const bool hasTrace = currentTrace() != nullptr;
    if (m_save) m_save->setEnabled(hasTrace);
    if (m_saveAs) m_saveAs->setEnabled(hasTrace);
    if (m_export) m_export->menuAction()->setEnabled(hasTrace);
}

bool TraceFileCommands::eventFilter(QObject* watched, QEvent* event) {
    // A window's trace comes when its content is first shown: the items follow before any key can
    // reach them.
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::WindowActivate:
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::LayoutRequest:
        refresh();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace orvek
