#pragma once
// The tools that open in tool tabs, each in one entry: its model's class, the view that shows that
// model, and, for a tool of one database, its title and how it opens on a database. The menus take
// the database tools from here (the Tools menu's group, run on the selected tab's database, and the
// Tools submenu of a database in Object Explorer), so a tool added here is in every one of them and
// its tab always has its view. Main thread.

#include "AppLogic/Tools/DatabaseEndpoint.h"
#include "AppLogic/Tools/DatabaseToolModel.h"
#include "AppLogic/Tools/ToolTabContent.h"

#include <QString>

#include <memory>
#include <optional>
#include <span>
#include <typeinfo>
#include <vector>

class QObject;
class QWidget;

namespace orvek {

class ToolHost;

namespace ToolCatalog {

// A tool that works on one database.
struct DatabaseTool {
    // "Index Maintenance": the alerts' title and, with an ellipsis, the menu item.
    QString (*title)();
    // The tool's tab content over the database, its model reading through `query`.
    ToolTabContent (*content)(const DatabaseEndpoint& endpoint, DatabaseToolModel::Query query);
};

struct Entry {
    // The model's exact class: a class derived from a tool's model is not that tool.
    const std::type_info& model;
    // The view of a model of that class, in `parent`, with the window as its host.
    QWidget* (*makeView)(const std::shared_ptr<QObject>& model, ToolHost& host, QWidget* parent);
    // None: the tool opens by roads of its own (a table's menu, the assistant).
    std::optional<DatabaseTool> database;
};

// Every tool, in menu order.
std::span<const Entry> entries();
// The entry of a model class, or of the model's exact class; none for any other class, or no model.
const Entry* find(const std::type_info& model);
const Entry* find(const std::shared_ptr<QObject>& model);
// The database tools, in menu order.
std::vector<DatabaseTool> databaseTools();

} // namespace ToolCatalog

} // namespace orvek
