/*
 * Adds the code analysis actions to a menu and forwards them to the hub, which the handlers hold
 * weakly, so an action triggered after the hub is gone does nothing. The check mark is a copy of
 * the hub's setting, read again after a click, on a settings change and whenever the submenu
 * opens.
 */
#include "StudioUI/Analysis/CodeAnalysisMenuItems.h"

#include "StudioUI/Hubs/CodeAnalysisHub.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Hubs/MenuShortcuts.h"
#include "StudioUI/Shell/SettingsNavigation.h"
#include "StudioUI/Shell/StudioWindows.h"

#include <QMenu>
#include <QPointer>

using namespace Qt::Literals::StringLiterals;

namespace orvek::CodeAnalysisMenuItems {

void add(QMenu* menu, EditorHub& hub) {
    QPointer<EditorHub> weak(&hub);
    QAction* analyze = menu->addAction(u"Analyze Script"_s);
    MenuShortcuts::of(menu, hub.keys())
        .bindFixed(analyze, QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_A));
    QObject::connect(analyze, &QAction::triggered, menu, [weak] {
        if (weak) weak->analysis().analyzeScript();
    });
    QMenu* sub = menu->addMenu(u"Code Analysis"_s);
    QAction* enabled = sub->addAction(u"Enabled"_s);
    enabled->setCheckable(true);
    enabled->setChecked(hub.analysis().enabled());
    // The mark always shows what the settings file holds, also after a save that failed.
    QObject::connect(enabled, &QAction::triggered, menu, [weak, enabled](bool on) {
        if (!weak) return;
        // Qt has already flipped the mark when triggered arrives. The next line sets it from the
        // hub again; setChecked() emits toggled but not triggered, so this handler isn't entered
        // twice.
        weak->analysis().setEnabled(on);
        enabled->setChecked(weak->analysis().enabled());
    });
    // The action is the context object, so the connection ends with it and the captured pointer
    // can't dangle.
    QObject::connect(&hub.analysis(), &CodeAnalysisHub::settingsChanged, enabled,
                     [weak, enabled] { enabled->setChecked(weak && weak->analysis().enabled()); });
    QObject::connect(sub, &QMenu::aboutToShow, enabled, [weak, enabled] {
        if (weak) enabled->setChecked(weak->analysis().enabled());
    });
    QAction* settings = menu->addAction(u"Code Analysis Settings\u2026"_s);
    QObject::connect(settings, &QAction::triggered, menu, [weak] {
        if (weak) weak->windows().openSettings(SettingsPane::codeAnalysis);
    });
}

} // namespace orvek::CodeAnalysisMenuItems
