#include "StudioUI/Shell/StudioCommands.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMenuBar>
#include <QMetaObject>
#include <QWidget>

using namespace Qt::Literals::StringLiterals;

namespace orvek::StudioCommands {

namespace {

QAction* action(const QString& text, const QKeySequence& keys, const std::function<void()>& run,
                QObject* parent) {
    auto* a = new QAction(text, parent);
    a->setShortcut(keys);
    a->setShortcutContext(Qt::ApplicationShortcut);
    QObject::connect(a, &QAction::triggered, parent, [run] {
        if (run) run();
    });
    return a;
}

// Edit items call the focused widget's own slot when it has one (line edits, text edits, the
// code editor), so they work in whichever field has the focus.
QAction* editAction(const QString& text, QKeySequence::StandardKey key, const char* slot, QObject* parent) {
    auto* a = new QAction(text, parent);
    a->setShortcut(key);
    QObject::connect(a, &QAction::triggered, parent, [slot] {
        if (QWidget* focus = QApplication::focusWidget())
            QMetaObject::invokeMethod(focus, slot, Qt::DirectConnection);
    });
    return a;
}

} // namespace

QAction* settingsAction(const StudioCommandHooks& hooks, QObject* parent) {
    auto* a = action(QObject::tr("Settings…"), QKeySequence(u"Ctrl+,"_s), hooks.settings, parent);
    a->setMenuRole(QAction::PreferencesRole);
    return a;
}

QAction* quitAction(const StudioCommandHooks& hooks, QObject* parent) {
    auto* a = action(QObject::tr("Quit"), QKeySequence(u"Ctrl+Q"_s), hooks.quit, parent);
    a->setMenuRole(QAction::QuitRole);
    return a;
}

QList<QAction*> editActions(QObject* parent) {
    return {editAction(QObject::tr("Undo"), QKeySequence::Undo, "undo", parent),
            editAction(QObject::tr("Redo"), QKeySequence::Redo, "redo", parent),
            editAction(QObject::tr("Cut"), QKeySequence::Cut, "cut", parent),
            editAction(QObject::tr("Copy"), QKeySequence::Copy, "copy", parent),
            editAction(QObject::tr("Paste"), QKeySequence::Paste, "paste", parent),
            editAction(QObject::tr("Select All"), QKeySequence::SelectAll, "selectAll", parent)};
}

QList<QAction*> helpActions(const StudioCommandHooks& hooks, QObject* parent) {
    QList<QAction*> out{action(QObject::tr("About Orvek Riva Dovero"), {}, hooks.about, parent)};
    if (hooks.checkForUpdates)
        out << action(QObject::tr("Check for Updates…"), {}, hooks.checkForUpdates, parent);
    return out;
}

void fillMenus(QMenuBar* bar, const StudioCommandHooks& hooks) {
    QMenu* file = bar->addMenu(QObject::tr("&File"));
    file->addAction(settingsAction(hooks, bar));
    file->addSeparator();
    file->addAction(quitAction(hooks, bar));
    QMenu* edit = bar->addMenu(QObject::tr("&Edit"));
    edit->addActions(editActions(bar));
    bar->addMenu(QObject::tr("&View"));
    QMenu* help = bar->addMenu(QObject::tr("&Help"));
    help->addActions(helpActions(hooks, bar));
}

} // namespace orvek::StudioCommands
