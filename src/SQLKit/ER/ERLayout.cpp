#include "SQLKit/ER/ERLayout.h"

#include "TextKit/Unicode.h"

#include <QJsonValue>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

void sortIds(QStringList& ids) {
    std::sort(ids.begin(), ids.end(), Unicode::codePointLess);
}

std::optional<double> number(const QJsonObject& o, const QString& key) {
    const QJsonValue v = o.value(key);
    if (!v.isDouble()) return std::nullopt;
    return v.toDouble();
}

struct Block {
    QHash<QString, ERRect> frames; // relative to the block's corner
    double width = 0;
    double height = 0;
};

struct Links {
    QHash<QString, QStringList> parents;
    QHash<QString, QStringList> children;
    QHash<QString, QSet<QString>> neighbours;
};

Block layoutGroup(const QStringList& members, const Links& links, const QHash<QString, ERSize>& sizes,
                  const ERMetrics& m) {
    const QSet<QString> memberSet(members.begin(), members.end());
    auto memberLinks = [&](const QHash<QString, QStringList>& all, const QString& id) {
        QStringList out;
        for (const QString& other : all.value(id))
            if (memberSet.contains(other)) out.append(other);
        return out;
    };

    // Cycle breaking: links back to a node still in progress are ignored.
    QSet<QString> ignored;
    auto linkKey = [](const QString& parent, const QString& child) { return parent + QChar(0x0001) + child; };
    QHash<QString, int> state; // 1 in progress, 2 done
    QStringList starts;
    for (const QString& id : members)
        if (memberLinks(links.parents, id).isEmpty()) starts.append(id);
    starts += members;
    for (const QString& start : starts) {
        if (state.contains(start)) continue;
        struct Frame {
            QString node;
            QStringList children;
            qsizetype next = 0;
        };
        std::vector<Frame> stack;
        state.insert(start, 1);
        stack.push_back(Frame{start, memberLinks(links.children, start)});
        while (!stack.empty()) {
            Frame& top = stack.back();
            if (top.next == top.children.size()) {
                state.insert(top.node, 2);
                stack.pop_back();
                continue;
            }
            const QString child = top.children[top.next++];
            const int s = state.value(child, 0);
            if (s == 1)
                ignored.insert(linkKey(top.node, child));
            else if (s == 0) {
                state.insert(child, 1);
                stack.push_back(Frame{child, memberLinks(links.children, child)});
            }
        }
    }
    auto layerParents = [&](const QString& id) {
        QStringList out;
        for (const QString& p : memberLinks(links.parents, id))
            if (!ignored.contains(linkKey(p, id))) out.append(p);
        return out;
    };
    auto layerChildren = [&](const QString& id) {
        QStringList out;
        for (const QString& c : memberLinks(links.children, id))
            if (!ignored.contains(linkKey(id, c))) out.append(c);
        return out;
    };

    // Longest path from a node without layer parents; the remaining links form no cycle.
    QHash<QString, int> layerOf;
    for (const QString& id : members) {
        std::vector<QString> stack = {id};
        QSet<QString> inProgress = {id};
        while (!stack.empty()) {
            const QString n = stack.back();
            if (layerOf.contains(n)) {
                stack.pop_back();
                continue;
            }
            int best = -1;
            bool ready = true;
            for (const QString& p : layerParents(n)) {
                if (layerOf.contains(p))
                    best = std::max(best, layerOf.value(p));
                else if (inProgress.contains(p))
                    best = std::max(best, 0); // counts as layer 0 while its own layer is computed
                else {
                    inProgress.insert(p);
                    stack.push_back(p);
                    ready = false;
                    break;
                }
            }
            if (!ready) continue;
            layerOf.insert(n, best + 1);
            inProgress.remove(n);
            stack.pop_back();
        }
    }
    int highest = 0;
    for (const QString& id : members)
        highest = std::max(highest, layerOf.value(id));
    std::vector<QStringList> layers(size_t(highest + 1));
    for (const QString& id : members)
        layers[size_t(layerOf.value(id))].append(id);

    QHash<QString, int> position;
    auto renumber = [&] {
        for (const QStringList& layer : layers)
            for (qsizetype i = 0; i < layer.size(); ++i)
                position.insert(layer[i], int(i));
    };
    renumber();
    auto reorder = [&](size_t i, bool downward) {
        struct Keyed {
            double key;
            int index;
            QString id;
        };
        std::vector<Keyed> keyed;
        for (const QString& id : layers[i]) {
            const QStringList near = downward ? layerParents(id) : layerChildren(id);
            double key = position.value(id);
            if (!near.isEmpty()) {
                double sum = 0;
                for (const QString& n : near)
                    sum += position.value(n);
                key = sum / double(near.size());
            }
            keyed.push_back(Keyed{key, position.value(id), id});
        }
        std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            return a.key != b.key ? a.key < b.key : a.index < b.index;
        });
        layers[i].clear();
        for (const Keyed& k : keyed)
            layers[i].append(k.id);
        renumber();
    };
    if (layers.size() >= 2)
        for (int pass = 0; pass < 6; ++pass) {
            for (size_t i = 1; i < layers.size(); ++i)
                reorder(i, true);
            for (size_t i = layers.size() - 1; i-- > 0;)
                reorder(i, false);
        }

    Block block;
    std::vector<double> heights;
    double tallest = 0;
    for (const QStringList& layer : layers) {
        double h = 0;
        for (const QString& id : layer)
            h += sizes.value(id).height;
        h += m.boxGap * double(layer.size() - 1);
        heights.push_back(h);
        tallest = std::max(tallest, h);
    }
    double x = 0;
    for (size_t i = 0; i < layers.size(); ++i) {
        double y = ERLayout::rounded((tallest - heights[i]) / 2);
        double widest = 0;
        for (const QString& id : layers[i]) {
            const ERSize s = sizes.value(id);
            block.frames.insert(id, ERRect{x, y, s.width, s.height});
            y += s.height + m.boxGap;
            widest = std::max(widest, s.width);
        }
        x += widest + m.layerGap;
    }
    block.width = std::max(x - m.layerGap, 0.0);
    block.height = tallest;
    return block;
}

Block grid(const QStringList& ids, const QHash<QString, ERSize>& sizes, const ERMetrics& m) {
    Block block;
    const qsizetype columns = std::max<qsizetype>(qsizetype(std::ceil(std::sqrt(double(ids.size())))), 1);
    double y = 0;
    for (qsizetype start = 0; start < ids.size(); start += columns) {
        double x = 0, rowHeight = 0;
        for (qsizetype i = start; i < std::min(ids.size(), start + columns); ++i) {
            const ERSize s = sizes.value(ids[i]);
            block.frames.insert(ids[i], ERRect{x, y, s.width, s.height});
            rowHeight = std::max(rowHeight, s.height);
            x += s.width + m.boxGap;
        }
        block.width = std::max(block.width, x - m.boxGap);
        y += rowHeight + m.boxGap;
    }
    block.height = std::max(y - m.boxGap, 0.0);
    return block;
}

} // namespace

QJsonObject ERPoint::toJson() const {
    return QJsonObject{{u"x"_s, x}, {u"y"_s, y}};
}

std::optional<ERPoint> ERPoint::fromJson(const QJsonObject& o) {
    const auto x = number(o, u"x"_s), y = number(o, u"y"_s);
    if (!x || !y) return std::nullopt;
    return ERPoint{*x, *y};
}

QJsonObject ERRect::toJson() const {
    return QJsonObject{{u"x"_s, x}, {u"y"_s, y}, {u"width"_s, width}, {u"height"_s, height}};
}

std::optional<ERRect> ERRect::fromJson(const QJsonObject& o) {
    const auto x = number(o, u"x"_s), y = number(o, u"y"_s), w = number(o, u"width"_s),
               h = number(o, u"height"_s);
    if (!x || !y || !w || !h) return std::nullopt;
    return ERRect{*x, *y, *w, *h};
}

double ERLayout::rounded(double value) {
    return std::round(value); // std::round sends halves away from zero
}

QString ERLayout::typeLabel(const ERColumn& column) {
    return column.isNullable ? column.type + u" NULL"_s : column.type;
}

bool ERLayout::isCollapsible(const ERTable& table, const ERMetrics& m) {
    return qsizetype(table.columns.size()) > m.collapseAbove &&
           std::any_of(table.columns.begin(), table.columns.end(),
                       [](const ERColumn& c) { return !c.isKey(); });
}

ERRows ERLayout::rows(const ERTable& table, bool expanded, const ERMetrics& m) {
    if (expanded || !isCollapsible(table, m)) return ERRows{table.columns, 0};
    ERRows out;
    for (const ERColumn& c : table.columns)
        if (c.isKey())
            out.columns.push_back(c);
        else
            ++out.hidden;
    return out;
}

ERSize ERLayout::size(const ERTable& table, bool expanded, const ERMetrics& m) {
    const ERRows shown = rows(table, expanded, m);
    double widest = 0;
    for (const ERColumn& c : shown.columns)
        widest =
            std::max(widest, m.iconWidth + m.charWidth * double(Unicode::graphemeCount(c.name) +
                                                                Unicode::graphemeCount(typeLabel(c)) + 2));
    const double title = (m.charWidth + 0.6) * double(Unicode::graphemeCount(table.displayName())) + 24;
    const double width =
        rounded(std::min(std::max(std::max(widest, title) + 2 * m.padding, m.minWidth), m.maxWidth));
    double height = m.headerHeight + m.rowHeight * double(shown.columns.size()) + 6;
    if (isCollapsible(table, m)) height += m.expanderHeight;
    return ERSize{width, height};
}

QHash<QString, ERRect> ERLayout::layout(const ERModel& model, const QSet<QString>& expanded,
                                        const ERMetrics& m, const QHash<QString, ERPoint>& saved) {
    QHash<QString, ERSize> sizes;
    for (const ERTable& t : model.tables)
        sizes.insert(t.id, size(t, expanded.contains(t.id), m));

    Links links;
    for (const ERRelationship& r : model.relationships) {
        if (r.isSelfReference()) continue;
        QStringList& parents = links.parents[r.child];
        if (!parents.contains(r.parent)) parents.append(r.parent);
        QStringList& children = links.children[r.parent];
        if (!children.contains(r.child)) children.append(r.child);
        links.neighbours[r.child].insert(r.parent);
        links.neighbours[r.parent].insert(r.child);
    }
    for (QStringList& l : links.parents)
        sortIds(l);
    for (QStringList& l : links.children)
        sortIds(l);

    std::vector<QStringList> groups;
    QStringList unrelated;
    QSet<QString> grouped;
    for (const ERTable& t : model.tables) {
        if (grouped.contains(t.id)) continue;
        if (links.neighbours.value(t.id).isEmpty()) {
            unrelated.append(t.id);
            continue;
        }
        QStringList group;
        std::vector<QString> stack = {t.id};
        grouped.insert(t.id);
        while (!stack.empty()) {
            const QString n = stack.back();
            stack.pop_back();
            group.append(n);
            for (const QString& next : links.neighbours.value(n))
                if (!grouped.contains(next)) {
                    grouped.insert(next);
                    stack.push_back(next);
                }
        }
        sortIds(group);
        groups.push_back(group);
    }

    struct Placed {
        Block block;
        qsizetype members;
        int number;
    };
    std::vector<Placed> blocks;
    for (size_t g = 0; g < groups.size(); ++g)
        blocks.push_back(Placed{layoutGroup(groups[g], links, sizes, m), groups[g].size(), int(g)});
    std::stable_sort(blocks.begin(), blocks.end(), [](const Placed& a, const Placed& b) {
        return a.members != b.members ? a.members > b.members : a.number < b.number;
    });
    if (!unrelated.isEmpty())
        blocks.push_back(Placed{grid(unrelated, sizes, m), unrelated.size(), int(groups.size())});

    double area = 0, widest = 0;
    for (const Placed& p : blocks) {
        area += (p.block.width + m.groupGap) * (p.block.height + m.groupGap);
        widest = std::max(widest, p.block.width);
    }
    const double target = std::max(widest, rounded(std::sqrt(area) * 1.6));

    QHash<QString, ERRect> frames;
    double x = 20, y = 20, shelf = 0;
    for (const Placed& p : blocks) {
        if (x > 20 && x + p.block.width > target) {
            y += shelf + m.groupGap;
            x = 20;
            shelf = 0;
        }
        for (auto it = p.block.frames.constBegin(); it != p.block.frames.constEnd(); ++it)
            frames.insert(it.key(), ERRect{x + it->x, y + it->y, it->width, it->height});
        shelf = std::max(shelf, p.block.height);
        x += p.block.width + m.groupGap;
    }
    for (auto it = saved.constBegin(); it != saved.constEnd(); ++it) {
        const auto f = frames.find(it.key());
        if (f == frames.end()) continue;
        f->x = it->x;
        f->y = it->y;
    }
    return frames;
}

ERSize ERLayout::contentSize(const QHash<QString, ERRect>& frames, const ERMetrics& m) {
    if (frames.isEmpty()) return ERSize{2 * m.loopOut + 40, 40};
    double right = 0, bottom = 0;
    for (const ERRect& f : frames) {
        right = std::max(right, f.maxX());
        bottom = std::max(bottom, f.maxY());
    }
    return ERSize{right + 2 * m.loopOut + 40, bottom + 40};
}

namespace {

std::vector<ERPoint> elbow(ERPoint s, double m, ERPoint e) {
    if (s.y == e.y && (s.x - m) * (e.x - m) <= 0) return {s, e};
    return {s, ERPoint{m, s.y}, ERPoint{m, e.y}, e};
}

} // namespace

double ERLayout::rowY(const QString& column, const ERTable& table, const ERRect& frame, bool expanded,
                      const ERMetrics& m) {
    const ERRows shown = rows(table, expanded, m);
    const QString wanted = column.toLower();
    for (size_t i = 0; i < shown.columns.size(); ++i)
        if (!column.isEmpty() && shown.columns[i].name.toLower() == wanted)
            return frame.y + m.headerHeight + (double(i) + 0.5) * m.rowHeight;
    return frame.y + m.headerHeight / 2;
}

std::vector<ERPoint> ERLayout::route(const ERRelationship& r, const ERModel& model,
                                     const QHash<QString, ERRect>& frames, const QSet<QString>& expanded,
                                     const ERMetrics& m) {
    const auto childFrame = frames.constFind(r.child), parentFrame = frames.constFind(r.parent);
    const auto childIndex = model.index.constFind(r.child), parentIndex = model.index.constFind(r.parent);
    if (childFrame == frames.constEnd() || parentFrame == frames.constEnd() ||
        childIndex == model.index.constEnd() || parentIndex == model.index.constEnd())
        return {};
    const ERTable& child = model.tables[size_t(*childIndex)];
    const ERTable& parent = model.tables[size_t(*parentIndex)];
    const ERRect c = *childFrame, p = *parentFrame;
    const double cy = rowY(r.childColumns.value(0), child, c, expanded.contains(r.child), m);
    const double py = rowY(r.parentColumns.value(0), parent, p, expanded.contains(r.parent), m);
    const double cl = c.x, cr = c.maxX(), pl = p.x, pr = p.maxX(), g = m.loopOut;
    if (r.child == r.parent) {
        const double y2 = py == cy ? c.y + m.headerHeight / 2 : py;
        return {ERPoint{cr, cy}, ERPoint{cr + g, cy}, ERPoint{cr + g, y2}, ERPoint{cr, y2}};
    }
    if (cl >= pr + 2 * g) return elbow(ERPoint{cl, cy}, rounded((cl + pr) / 2), ERPoint{pr, py});
    if (pl >= cr + 2 * g) return elbow(ERPoint{cr, cy}, rounded((cr + pl) / 2), ERPoint{pl, py});
    return elbow(ERPoint{cr, cy}, std::max(cr, pr) + g, ERPoint{pr, py});
}

} // namespace orvek
