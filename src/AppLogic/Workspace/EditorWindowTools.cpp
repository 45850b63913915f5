// Tool tabs: one tab per reuse key, holding the content's model.

#include "AppLogic/Tools/SchemaCompareModel.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek {

// Finds the tab to reuse by the content's reuseKey, through toolContents, which maps a tab's id to
// what it shows. On a match the tab keeps its id and gets the new content; otherwise a new tab is
// made.
EditorTabModel* EditorWindowModel::openTool(ToolTabContent content) {
    // Drops the contents of tabs that no longer exist. erase returns the next entry, so the
    // iterator is advanced by hand only when an entry stays.
    for (auto entry = toolContents.begin(); entry != toolContents.end();) {
        if (tab(entry.key()))
            ++entry;
        else
            entry = toolContents.erase(entry);
    }
    for (EditorTabModel* open : tabs()) {
        if (open->kind().kind != EditorTabKind::Case::tool) continue;
        const auto shown = toolContents.constFind(open->id());
        if (shown == toolContents.constEnd() || shown->reuseKey != content.reuseKey) continue;
        // Title and image are read before `content` is moved into the registry.
        open->setTitle(content.title);
        open->setToolSystemImage(content.systemImage);
        toolContents.insert(open->id(), std::move(content));
        setSelectedTabID(open->id());
        // Same tab, new model: the views showing the tab must follow it.
        Q_EMIT tabsChanged();
        return open;
    }
    auto made = std::make_unique<EditorTabModel>(QUuid::createUuid(), EditorTabKind::tool, content.title,
                                                 QString(), std::nullopt, std::nullopt);
    made->setToolSystemImage(content.systemImage);
    // Registered before adopt, so that whatever looks the tab up once it joins the window already
    // finds its content. The id is read while `made` still owns the tab.
    toolContents.insert(made->id(), std::move(content));
    return adopt(std::move(made));
}

// Null for a tab without tool content. The pointer leads into toolContents, so don't hold it
// across openTool, which inserts and erases entries.
const ToolTabContent* EditorWindowModel::tool(const EditorTabModel& tab) const {
    const auto found = toolContents.constFind(tab.id());
    return found == toolContents.constEnd() ? nullptr : &*found;
}

EditorTabModel* EditorWindowModel::openToolScript(const QString& script, const QString& title,
                                                  std::optional<QUuid> serverID,
                                                  std::optional<QString> database) {
    EditorTabModel* opened = newTab(serverID, std::move(database), script);
    opened->setTitle(title);
    return opened;
}

// Unlike openTool this reuses nothing: comparing the same two endpoints twice gives two tabs.
// Entries of closed tabs are dropped first, which releases the registry's share of their models.
EditorTabModel* EditorWindowModel::openSchemaCompare(const DatabaseEndpoint& source,
                                                     const DatabaseEndpoint& target,
                                                     SchemaCompareModel::Reader reader) {
    for (auto entry = schemaCompareTabs.begin(); entry != schemaCompareTabs.end();) {
        if (tab(entry.key()))
            ++entry;
        else
            entry = schemaCompareTabs.erase(entry);
    }
    auto model = std::make_shared<SchemaCompareModel>(source, target, std::move(reader));
    auto made = std::make_unique<EditorTabModel>(QUuid::createUuid(), EditorTabKind::schemaCompare,
                                                 model->title(), QString(), std::nullopt, std::nullopt);
    schemaCompareTabs.insert(made->id(), model);
    EditorTabModel* added = adopt(std::move(made));
    // Started last, when the model is registered and its tab is in the window.
    model->start(); // runs on by itself; the tab's model outlives it through the registry
    return added;
}

// A null pointer for a tab that shows no comparison. The caller gets a share of the model, which
// therefore outlives the registry entry while it is held.
std::shared_ptr<SchemaCompareModel> EditorWindowModel::schemaCompare(const EditorTabModel& tab) const {
    return schemaCompareTabs.value(tab.id());
}

// The script tab is bound to the target's server and database, since that is the side the script
// updates.
EditorTabModel* EditorWindowModel::openUpdateScript(const SchemaCompareModel& model) {
    EditorTabModel* opened = newTab(model.target().serverID, model.target().database, model.updateScript());
    opened->setTitle(u"Update "_s + model.target().label());
    return opened;
}

} // namespace orvek
