#pragma once
// The tree filter applied to a row tree built without it, as a pure function of immutable values, so
// a view can narrow a very large tree on a worker thread while the user types on. The result holds
// the same rows, in the same order, as the explorer builds with the filter set: items whose folded
// name contains the filter, items above a match anywhere in the loaded lists (collapsed or not),
// every folder, schema groups that keep an item, and "empty" rows where a loaded list kept nothing.
// Segments in which the filter hides nothing are the unfiltered tree's own objects.

#include "AppLogic/Explorer/ExplorerNode.h"
#include "AppLogic/Explorer/ExplorerRowSegment.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace orvek {

// An id hashed by its code units with the standard library's hash. The explorer's ids are long (a
// server's UUID, then every name above the node), and Qt's keyed hash of one costs several times
// the rest of a lookup: a filter that asks for tens of thousands of them each keystroke hashes them
// this way.
struct ExplorerIdHash {
    std::size_t operator()(const QString& id) const noexcept;
};

// The item names of every loaded list side by side, and the ids each list has above it, made once
// for a state of the lists, so finding the ancestors of a filter's matches reads one text instead
// of every node of tens of thousands of lists. Any thread.
struct ExplorerListKeys {
    std::vector<std::uint32_t> at; // where each list's names begin in `keys`; one more than the lists
    std::vector<int> list;         // each list's own id, in `ids`
    std::vector<QString> ids;      // the lists' ids and every id above them
    std::vector<int> up;           // the id right above each id; -1 for a server's
    std::unordered_map<QString, int, ExplorerIdHash> position; // each id's position in `ids`
    QString keys;                  // each item's folded name, then U+0000
    static std::shared_ptr<const ExplorerListKeys> make(const QHash<QString, NodeState>& states);
    // The loaded lists of the explorer's states, in the states' order, held without the states: a
    // worker making the names of a state long gone holds only these, so the explorer changing its
    // states meanwhile copies no hash of tens of thousands of entries.
    using Loaded = std::vector<std::pair<QString, std::shared_ptr<const NodeState::List>>>;
    static Loaded loaded(const QHash<QString, NodeState>& states);
    // None when `stop` is set meanwhile: a tree overtaken by a later one is not read to the end.
    static std::shared_ptr<const ExplorerListKeys> make(const Loaded& loaded,
                                                        const std::atomic<bool>* stop = nullptr);

    // The position of `id` in `ids`, or -1.
    int find(const QString& id) const;

    // The items of the loaded lists that are in `ids` (a table above its loaded Columns), found by
    // where their id's text lives: the explorer's rows and lists share their nodes' ids, so the
    // tens of thousands of items a filter or a folder's count asks about each keystroke are found
    // without reading or hashing their text. Their ids are held, so no other text takes the same
    // address meanwhile. Open addressing over a power of two of slots; a free slot has no data.
    struct Held {
        const QChar* data = nullptr;
        int size = 0;
        int at = -1;
    };
    std::vector<Held> held;
    std::vector<QString> heldIds;
    // The lengths of the ids in `ids`: an id of another length is none of them, unhashed.
    std::vector<bool> lengths;
};

// The ids above a filter's matches. Read from a lists' names made once, they are marks over those
// lists' ids: a filter that matches in tens of thousands of lists makes no set of their ids each
// keystroke. Read node by node, a set. Any thread; copies share the marks.
class ExplorerAncestorIds {
public:
    ExplorerAncestorIds() = default;
    ExplorerAncestorIds(QSet<QString> ids)
        : m_set(std::move(ids)) {}
    ExplorerAncestorIds(std::shared_ptr<const ExplorerListKeys> lists, std::vector<char> marked);

    bool contains(const QString& id) const;
    // Whether the id at `position` in the lists' ids is marked; only for marks over lists.
    bool containsAt(int position) const { return (*m_marked)[std::size_t(position)]; }
    bool isOverLists(const ExplorerListKeys* lists) const { return m_lists && m_lists.get() == lists; }
    qsizetype size() const { return m_lists ? m_count : m_set.size(); }
    bool isEmpty() const { return size() == 0; }
    QSet<QString> toSet() const;
    // Calls `f` with each id, in no given order.
    template <typename F>
    void forEach(F&& f) const {
        if (!m_lists) {
            for (const QString& id : m_set)
                f(id);
            return;
        }
        for (std::size_t k = 0; k < m_marked->size(); ++k)
            if ((*m_marked)[k]) f(m_lists->ids[k]);
    }
    friend bool operator==(const ExplorerAncestorIds& a, const QSet<QString>& b) { return a.toSet() == b; }
    friend bool operator==(const ExplorerAncestorIds& a, const ExplorerAncestorIds& b) {
        return a.toSet() == b.toSet();
    }

private:
    QSet<QString> m_set;
    std::shared_ptr<const ExplorerListKeys> m_lists;
    std::shared_ptr<const std::vector<char>> m_marked; // one per id of the lists
    qsizetype m_count = 0;
};

struct ExplorerTreeFilterInput {
    std::shared_ptr<const ExplorerRowSegment> unfiltered; // built with an empty tree filter
    QHash<QString, NodeState> states;                     // every loaded list, as loaded (ungrouped)
    QHash<QString, QString> folderFilters;                // folder id → the text as typed
    QString folded;                                       // the tree filter, folded; not empty
    quint64 statesRevision = 0;                           // of `states`, for the explorer's own cache
    std::shared_ptr<const ExplorerListKeys> lists;        // made from `states`, when at hand
};

struct ExplorerTreeFiltered {
    std::shared_ptr<const ExplorerRowSegment> tree;
    QSet<QString> ancestors; // the ids above a match
};

// The unfiltered tree's rows in order, made once per tree, so a filter's result can name its rows by
// position instead of copying them. Keeps the tree alive.
struct ExplorerFlatRows {
    enum class Kind : std::uint8_t { other, item, schemaGroup };
    std::shared_ptr<const ExplorerRowSegment> tree;
    std::vector<const ExplorerRow*> rows;
    std::vector<int> parent; // position of each row's parent row; -1 for the servers' rows
    // What a filter reads of each row, side by side, so narrowing hundreds of thousands of rows
    // walks arrays instead of the nodes: the position after the row's own rows, its kind, and for
    // items where their folded name begins in `keys` (the next row's position ends it).
    std::vector<std::uint32_t> end;
    std::vector<Kind> kind;
    std::vector<std::uint32_t> keyAt; // one more than the rows
    QString keys;
    // Each row's kind as a row, so the rows a filter keeps are told apart without reading them.
    std::vector<ExplorerRow::Kind> rowKind;
    // When made with the loaded lists' names: each item's position in their ids (-1 for none and for
    // other rows), so a filter finds the items above its matches by position, not by id.
    std::shared_ptr<const ExplorerListKeys> lists;
    std::vector<int> listed;
    // The row with the most rows right below it (a database's Tables folder), -1 for none, and where
    // each of those rows begins: a filter walks that list in parts on several threads.
    int widest = -1;
    std::vector<std::uint32_t> widestChildren;
    // Any thread. None when `stop` is set meanwhile.
    static std::shared_ptr<const ExplorerFlatRows> make(std::shared_ptr<const ExplorerRowSegment> tree,
                                                        std::shared_ptr<const ExplorerListKeys> lists = {},
                                                        const std::atomic<bool>* stop = nullptr);
};

// A filter's rows named by position in the unfiltered rows: key 2·i is row i, key 2·i + 1 the "empty"
// row shown right below row i where the filter left nothing of its loaded list. Sorted; the rows in
// key order are the rows `apply` gives, so two results compare by a merge of their keys.
struct ExplorerNarrowedRows {
    std::vector<std::uint32_t> keys;
    std::vector<ExplorerRow> empties; // one per odd key, in key order
    ExplorerAncestorIds ancestors;    // the ids above a match
};

namespace ExplorerTreeFilter {
// Whether a name's match key holds `folded`, code unit for code unit, as QString::contains does. Asked
// once per child of a large folder at each keystroke: a plain scan for the first unit, without the
// setup of Qt's general search, which costs more than the search itself on names this short.
inline bool keyContains(QStringView key, QStringView folded) {
    const qsizetype n = folded.size();
    if (n == 0) return true;
    if (n > key.size()) return false;
    const char16_t* const k = key.utf16();
    const char16_t* const f = folded.utf16();
    const char16_t first = f[0];
    const qsizetype last = key.size() - n;
    for (qsizetype i = 0; i <= last; ++i)
        if (k[i] == first && std::equal(f + 1, f + n, k + i + 1)) return true;
    return false;
}
// The ids of every node above an item whose name contains `folded`, over all loaded lists.
QSet<QString> ancestorsOfMatches(const QHash<QString, NodeState>& states, const QString& folded);
// A large tree's rows and lists are read in parts of at least this many rows (or lists' names), on
// several threads at once; the parts' results are joined in order, so they are those of one walk.
inline constexpr std::size_t partRows = 32'768;
// The same, read from the lists' names made once; `folded` holds no U+0000.
ExplorerAncestorIds ancestorsOfMatches(const std::shared_ptr<const ExplorerListKeys>& lists,
                                       const QString& folded, std::size_t part = partRows);
// Any thread.
ExplorerTreeFiltered apply(const ExplorerTreeFilterInput& input);
// The same rows as `apply`, named in `flat` (made from `input.unfiltered`); copies no rows. Any thread.
ExplorerNarrowedRows narrow(const ExplorerTreeFilterInput& input, const ExplorerFlatRows& flat,
                            std::size_t part = partRows);
} // namespace ExplorerTreeFilter

} // namespace orvek
