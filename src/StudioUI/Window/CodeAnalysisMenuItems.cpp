#include "StudioUI/Window/CodeAnalysisMenuItems.h"

#include "AppLogic/Workspace/EditorWindowModel.h"
#include "StudioUI/Settings/SettingsNavigation.h"
#include "StudioUI/Window/CodeAnalysisHub.h"
#include "StudioUI/Window/EditorControllers.h"
#include "StudioUI/Window/EditorHub.h"
#include "StudioUI/Window/MenuShortcuts.h"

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
        if (!weak) return;
        EditorTabModel* tab = weak->model().selectedTab();
        if (!tab || !tab->kind().isQuery()) return;
        if (SQLEditorController* editor = weak->controllers().existing(tab->id()))
            editor->recheckDiagnostics();
    });
    QMenu* sub = menu->addMenu(u"Code Analysis"_s);
    QAction* enabled = sub->addAction(u"Enabled"_s);
    enabled->setCheckable(true);
    enabled->setChecked(hub.analysis().enabled());
    QObject::connect(enabled, &QAction::toggled, menu, [weak](bool on) {
        if (weak) weak->analysis().setEnabled(on);
    });
    QObject::connect(sub, &QMenu::aboutToShow, enabled, [weak, enabled] {
        if (weak) enabled->setChecked(weak->analysis().enabled());
    });
    QAction* settings = menu->addAction(u"Code Analysis Settings\u2026"_s);
    QObject::connect(settings, &QAction::triggered, menu, [weak] {
        SettingsNavigation::shared().setPane(SettingsPane::codeAnalysis);
        if (weak && weak->openSettings) weak->openSettings();
    });
}

} // namespace orvek::CodeAnalysisMenuItems
