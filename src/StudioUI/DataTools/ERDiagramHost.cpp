/*
 * Joins an ER tab's model, its scroll area and its view. Opening a tab builds a model whose loader
 * reads through the explorer, and hands it to the tab registry. Making a view later looks up that
 * model and the tab's area and puts both into a new widget, so a view can be rebuilt while model
 * and area stay the same. Both steps return null without an editor.
 */
#include "StudioUI/DataTools/ERDiagramHost.h"

#include "AppLogic/DataTools/ERDiagramLoader.h"
#include "AppLogic/DataTools/ERPositionStore.h"
#include "AppLogic/Explorer/ObjectExplorerModel.h"
#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Workspace/TabOpener.h"
#include "Persistence/AppPaths.h"
#include "StudioUI/DataTools/ERDiagramTabView.h"

namespace orvek {

ERDiagramHost::ERDiagramHost(ERDiagramServices services, QObject* parent)
    : QObject(parent)
    , m_services(std::move(services)) {
    // Filled in once here, so the models opened by this host share one store.
    if (!m_services.store) m_services.store = std::make_shared<ERPositionStore>(AppPaths::supportDirectory());
}

ERDiagramHost::~ERDiagramHost() = default;

EditorTabModel* ERDiagramHost::open(const QUuid& serverID, const QString& database, const ERScope& scope) {
    if (!m_services.editor) return nullptr;
    // The whole database once, on the explorer's session: the tab opens no connection of its own.
    ERDiagramModel::Loader loader =
        ERDiagramLoader::onExplorer(ExplorerSession(m_services.explorer), serverID, database);
    auto model =
        std::make_shared<ERDiagramModel>(serverID, database, scope, m_services.store, std::move(loader));
    return m_tabs.open(*m_services.editor, std::move(model));
}

QWidget* ERDiagramHost::makeView(EditorTabModel& tab, QWidget* parent) {
    ERDiagramModel* model = m_tabs.erDiagram(tab);
    if (!model || !m_services.editor) return nullptr;
    // This look-up may delete the areas of closed tabs, so it needs the editor's current tab list.
    ERDiagramController* controller = m_controllers.controller(tab, *m_services.editor);
    return new ERDiagramTabView(*this, *model, tab, controller, parent);
}

} // namespace orvek
