// A number kept for each operator id of a statement: its position in a list, its step. Showplan
// numbers a statement's operators 0, 1, 2 ... so the numbers sit in an array indexed by the id, four
// bytes an operator where a hash spends some thirty; an id far outside that range (a hand-written or
// merged plan) goes to a hash beside it. The first number set for an id is the one kept.
#pragma once
#include <QHash>
#include <QtGlobal>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

namespace orvek {

class PlanIdIndex {
public:
    PlanIdIndex() = default;
    PlanIdIndex(std::initializer_list<std::pair<qint64, qint64>> items) {
        for (const auto& [id, value] : items)
            insert(id, value);
    }

    // Room for ids up to a few times this many operators in the array.
    void reserve(size_t operators) {
        m_denseLimit = std::max(m_denseLimit, qint64(operators) * 2 + 64);
        m_dense.reserve(operators);
    }

    // Sets the id's number unless it has one.
    void insert(qint64 id, qint64 value) {
        if (contains(id)) return;
        // A number an array slot cannot hold is kept whole beside it.
        if (id >= 0 && id < m_denseLimit && fits(value)) {
            if (size_t(id) >= m_dense.size()) m_dense.resize(size_t(id) + 1, none);
            m_dense[size_t(id)] = qint32(value);
            return;
        }
        m_sparse.insert(id, value);
    }

    std::optional<qint64> find(qint64 id) const {
        if (id >= 0 && size_t(id) < m_dense.size() && m_dense[size_t(id)] != none) return m_dense[size_t(id)];
        const auto found = m_sparse.constFind(id);
        if (found == m_sparse.constEnd()) return std::nullopt;
        return *found;
    }
    bool contains(qint64 id) const { return find(id).has_value(); }
    qint64 value(qint64 id, qint64 fallback = 0) const { return find(id).value_or(fallback); }

    // The same numbers for the same ids, however they are held.
    friend bool operator==(const PlanIdIndex& a, const PlanIdIndex& b) {
        if (a.count() != b.count()) return false;
        for (size_t id = 0; id < a.m_dense.size(); ++id)
            if (a.m_dense[id] != none && b.find(qint64(id)) != a.m_dense[id]) return false;
        for (auto it = a.m_sparse.constBegin(); it != a.m_sparse.constEnd(); ++it)
            if (b.find(it.key()) != it.value()) return false;
        return true;
    }

private:
    static constexpr qint32 none = std::numeric_limits<qint32>::min();
    static bool fits(qint64 value) {
        return value > qint64(none) && value <= qint64(std::numeric_limits<qint32>::max());
    }
    size_t count() const {
        size_t n = size_t(m_sparse.size());
        for (const qint32 v : m_dense)
            n += v != none;
        return n;
    }

    std::vector<qint32> m_dense; // by id; `none` where unset
    QHash<qint64, qint64> m_sparse;
    qint64 m_denseLimit = 64;
};

} // namespace orvek
