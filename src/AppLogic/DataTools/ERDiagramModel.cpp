/*
 * Holds an ER diagram in stages: the tables as loaded, the part of them in scope, and the frames
 * of the boxes. load fills the first stage and the saved positions, rebuild derives the scoped
 * model, and relayout derives the frames, so a new scope or an expanded table starts partway down
 * without reading the database again. Moving a box writes its frame and saved position directly.
 */
#include "AppLogic/DataTools/ERDiagramModel.h"

#include "AppLogic/Environment/AppError.h"
#include "SQLKit/ER/ERDiagramSVG.h"

#include <QPointer>

#include <algorithm>

namespace orvek {

using namespace Qt::Literals::StringLiterals;

ERDiagramModel::ERDiagramModel(QUuid serverID, QString database, ERScope scope,
                               std::shared_ptr<ERPositionStore> store, Loader loader, QObject* parent)
    : QObject(parent)
    , m_serverID(serverID)
    , m_database(std::move(database))
    , m_scope(std::move(scope))
    , m_store(std::move(store))
    , m_loader(std::move(loader)) {}

void ERDiagramModel::setScope(ERScope scope) {
    if (scope == m_scope) return;
    m_scope = std::move(scope);
    Q_EMIT scopeChanged();
    rebuild();
}

int ERDiagramModel::depth() const {
    return m_scope.kind == ERScope::Case::neighbourhood ? std::clamp(m_scope.depth, 1, 3) : 1;
}

// Goes through setScope, so the current depth does nothing and a new one rebuilds from the tables
// already loaded. 7 is taken as 3, and other kinds of scope ignore the call.
void ERDiagramModel::setDepth(int depth) {
    if (m_scope.kind != ERScope::Case::neighbourhood) return;
    setScope(ERScope::neighbourhood(m_scope.root, std::clamp(depth, 1, 3)));
}

void ERDiagramModel::setHovered(std::optional<QString> id) {
    if (id == m_hovered) return;
    m_hovered = std::move(id);
    Q_EMIT hoveredChanged();
}

void ERDiagramModel::setSelectedTable(std::optional<QString> id) {
    if (id == m_selectedTable) return;
    m_selectedTable = std::move(id);
    Q_EMIT selectedTableChanged();
}

QString ERDiagramModel::title() const {
    switch (m_scope.kind) {
    case ERScope::Case::all:
        break;
    case ERScope::Case::tables:
        return u"ER: "_s + QString::number(m_scope.ids.size()) + u" tables ("_s + m_database + u')';
    case ERScope::Case::neighbourhood: {
        // Named from the full model: until the tables are loaded, or if the root isn't among them,
        // the title shows the scope's raw id.
        const std::optional<ERTable> root = m_fullModel ? m_fullModel->table(m_scope.root) : std::nullopt;
        return u"ER: "_s + (root ? root->displayName() : m_scope.root) + u" ("_s + m_database + u')';
    }
    }
    return u"ER: "_s + m_database;
}

void ERDiagramModel::rebuild() {
    // A scope set before the first load is only stored; load rebuilds with it.
    if (!m_fullModel) return;
    switch (m_scope.kind) {
    case ERScope::Case::neighbourhood:
        setModel(m_fullModel->restricted(m_fullModel->neighbourhood(m_scope.root, m_scope.depth)));
        break;
    case ERScope::Case::tables:
        setModel(m_fullModel->restricted(m_scope.ids));
        break;
    case ERScope::Case::all:
        setModel(m_fullModel);
        break;
    }
    // Needed even when the model is unchanged, since load may have brought other positions. While
    // modelChanged is being handled, the frames are still those of the model before.
    relayout();
}

void ERDiagramModel::relayout() {
    if (!m_model) {
        setFrames({});
        return;
    }
    QHash<QString, ERPoint> saved;
    for (const auto& [id, point] : m_saved)
        saved.insert(id, point);
    setFrames(ERLayout::layout(*m_model, m_expanded, m_metrics, saved));
}

void ERDiagramModel::setFrames(QHash<QString, ERRect> frames) {
    if (frames == m_frames) return;
    m_frames = std::move(frames);
    Q_EMIT framesChanged();
}

void ERDiagramModel::setModel(std::optional<ERModel> model) {
    if (model == m_model) return;
    m_model = std::move(model);
    Q_EMIT modelChanged();
}

void ERDiagramModel::setLoading(bool value) {
    if (value == m_isLoading) return;
    m_isLoading = value;
    Q_EMIT isLoadingChanged();
}

void ERDiagramModel::setError(std::optional<QString> value) {
    if (value == m_error) return;
    m_error = std::move(value);
    Q_EMIT errorChanged();
}

QCoro::Task<> ERDiagramModel::load() {
    setLoading(true);
    setError(std::nullopt);
    QPointer<ERDiagramModel> self(this);
    // The copy keeps the function object and its captures alive while the read is suspended, even
    // if the model is destroyed.
    const Loader loader = m_loader;
    std::expected<std::vector<TableDetail>, SQLError> tables = co_await loader();
    if (!self) co_return;
    // A failed read leaves the models and frames of the last good load in place.
    if (!tables) {
        self->setError(userMessage(AppError(tables.error())));
        self->setLoading(false);
        co_return;
    }
    // An unreadable positions file lays the diagram out afresh, without a word.
    auto saved = self->m_store->load(self->m_serverID, self->m_database);
    self->m_saved = saved ? std::move(*saved) : ERPositionStore::Positions{};
    ERModel full(*tables);
    if (self->m_fullModel != full) {
        self->m_fullModel = std::move(full);
        Q_EMIT self->fullModelChanged();
    }
    self->rebuild();
    self->setLoading(false);
}

void ERDiagramModel::save() {
    (void)m_store->save(m_saved, m_serverID, m_database); // a failed save keeps the box where it was put
}

// A table without a frame is ignored. A point at x -12 is placed at 0, and the other boxes stay
// put because nothing is laid out again.
void ERDiagramModel::move(const QString& table, ERPoint point) {
    const auto frame = m_frames.find(table);
    if (frame == m_frames.end()) return;
    const ERPoint placed{std::max(0.0, ERLayout::rounded(point.x)),
                         std::max(0.0, ERLayout::rounded(point.y))};
    if (frame->x != placed.x || frame->y != placed.y) {
        frame->x = placed.x;
        frame->y = placed.y;
        Q_EMIT framesChanged();
    }
    // Saved even when the frame didn't change, so a box dropped where the layout had put it has a
    // saved position from then on.
    m_saved[table] = placed;
    save();
}

void ERDiagramModel::resetLayout() {
    // Positions of tables outside the current scope are kept.
    if (m_model)
        for (const ERTable& t : m_model->tables)
            m_saved.erase(t.id);
    save();
    relayout();
}

void ERDiagramModel::toggleExpanded(const QString& table) {
    if (!m_expanded.remove(table)) m_expanded.insert(table);
    Q_EMIT expandedChanged();
    relayout();
}

QHash<QString, QSet<QString>> ERDiagramModel::highlightedColumns() const {
    QHash<QString, QSet<QString>> out;
    if (!m_hovered || !m_model) return out;
    const auto& relationships = m_model->relationships;
    const auto it = std::find_if(relationships.begin(), relationships.end(),
                                 [&](const ERRelationship& r) { return r.id == *m_hovered; });
    if (it == relationships.end()) return out;
    // Names are lowercased, so lookups have to be as well. For a table that references itself,
    // child and parent are one key: ManagerID to ID gives managerid and id in one set.
    for (const QString& c : it->childColumns)
        out[it->child].insert(c.toLower());
    for (const QString& c : it->parentColumns)
        out[it->parent].insert(c.toLower());
    return out;
}

QString ERDiagramModel::svg() const {
    if (!m_model) return {};
    return ERDiagramSVG::render(*m_model, m_frames, m_expanded, m_metrics);
}

} // namespace orvek
