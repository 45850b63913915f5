#pragma once
// The values of the object explorer's tree: nodes with ids that spell their path from the server,
// the load state of a node's children, and the flat rows the tree view shows.
//
// Ids: a server is "s:" and its connection's UUID; a folder adds "/f:" and its kind; an item adds
// "/i:", its kind, ":", its schema, "." and its name, where "%", "/" and "." inside the schema and
// name are escaped as "%25", "%2F" and "%2E"; a schema group adds "/g:" and its schema with "/" escaped.
// A node's subtree is every id that begins with its id followed by "/". Ids are never read back.

#include "AppLogic/Explorer/ExplorerFolder.h"
#include "SQLKit/Explorer/ExplorerItem.h"

#include <QString>
#include <QHash>
#include <QUuid>

#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace orvek {

struct ExplorerNode {
    struct Server {
        bool operator==(const Server&) const = default;
    };
    struct SchemaGroup {
        QString folderID; // the id of the folder node it groups
        QString schema;   // empty for objects without a schema
        bool operator==(const SchemaGroup&) const = default;
    };
    using Content = std::variant<Server, ExplorerFolder, ExplorerItem, SchemaGroup>;

    QString id;
    QUuid serverID;
    Content content;
    std::optional<QString> database;
    std::optional<ExplorerItem> parent; // the nearest catalog object at or above the node
    std::optional<QString> note;        // a node with a note is never loaded
    QString title;
    bool isExpandable = false;
    // The item's display name folded for the filters (case and diacritics); empty for other nodes.
    QString matchKey;

    bool isServer() const { return std::holds_alternative<Server>(content); }
    std::optional<ExplorerFolder> folder() const;
    const ExplorerItem* item() const { return std::get_if<ExplorerItem>(&content); }
    const SchemaGroup* schemaGroup() const { return std::get_if<SchemaGroup>(&content); }
    // The database scripts of the node run in: an item's own database, else "master"; for other
    // nodes the node's database.
    std::optional<QString> scriptDatabase() const;

    bool operator==(const ExplorerNode&) const = default;
};

// The load state of one node's children. A loaded list is shared between copies.
struct NodeState {
    enum class Kind { idle, loading, loaded, failed };
    using List = std::vector<ExplorerNode>;
    Kind kind = Kind::idle;
    std::shared_ptr<const List> list; // loaded
    QString error;                    // failed: the user text
    // Large loaded lists: child id → position, so a lookup by id doesn't walk the list.
    std::shared_ptr<const QHash<QString, qsizetype>> index;

    static NodeState idle() { return {}; }
    static NodeState loading() { return {Kind::loading, {}, {}, {}}; }
    static NodeState loaded(List children) {
        return {Kind::loaded, std::make_shared<const List>(std::move(children)), {}, {}};
    }
    static NodeState failed(QString text) { return {Kind::failed, {}, std::move(text), {}}; }
    // Loaded, with the index; any thread.
    static NodeState indexed(List children);
    bool isLoaded() const { return kind == Kind::loaded; }
    // Empty unless loaded.
    const List& children() const;
    bool operator==(const NodeState& other) const {
        return kind == other.kind && error == other.error && children() == other.children();
    }
};

struct ExplorerRow {
    enum class Kind { node, error, loading, empty };
    QString id;
    int depth = 0;
    Kind kind = Kind::node;
    QString nodeID;
    // Node rows: shared with the loaded list it came from, so building the rows copies no nodes.
    std::shared_ptr<const ExplorerNode> node;
    QString error; // error rows
    bool operator==(const ExplorerRow& other) const {
        return id == other.id && depth == other.depth && kind == other.kind && nodeID == other.nodeID &&
               error == other.error && bool(node) == bool(other.node) && (!node || *node == *other.node);
    }
};

namespace ExplorerIds {
// "%" → "%25", "/" → "%2F", "." → "%2E": a dot inside a part must not read as the separator.
QString escapePart(const QString& part);
// "/" → "%2F" only.
QString escapeGroup(const QString& schema);
QString server(const QUuid& id);
QString folder(const QString& parentID, ExplorerFolder folder);
QString item(const QString& parentID, ExplorerItemKind kind, const std::optional<QString>& schema,
             const QString& name);
QString group(const QString& folderID, const QString& schema);
// True when `id` is `prefix` or lies below it.
bool inSubtree(const QString& id, const QString& prefix);
} // namespace ExplorerIds

// Display names folded for the explorer's filters: case and diacritics ignored, no locale.
namespace ExplorerMatch {
QString fold(const QString& text);
// Trims tabs and Unicode space separators (not line breaks) from both ends, then folds.
QString foldedFilter(const QString& text);
} // namespace ExplorerMatch

} // namespace orvek
