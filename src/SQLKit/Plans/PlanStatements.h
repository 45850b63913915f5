// A plan's statements, held like a vector but shared between copies: a saved plan of a long script
// holds hundreds of thousands of them, and its document is copied into a tab, a pane, the pane's
// views and the work they hand to the pool. Each of those copies takes constant time on the
// thread that makes it; `mutate` first gives the copy statements of its own, so copies never see
// each other's changes. Copies may be read on several threads at once; each copy is changed on one
// thread at a time, as any value.
#pragma once
#include "SQLKit/Plans/PlanStatement.h"
#include <initializer_list>
#include <memory>
#include <vector>

namespace orvek {

class PlanStatements {
public:
    using value_type = PlanStatement;
    using size_type = std::vector<PlanStatement>::size_type;
    using difference_type = std::vector<PlanStatement>::difference_type;
    using const_reference = const PlanStatement&;
    using reference = const PlanStatement&;
    using const_iterator = std::vector<PlanStatement>::const_iterator;
    using iterator = const_iterator;

    PlanStatements() = default;
    PlanStatements(std::vector<PlanStatement> statements)
        : m_all(statements.empty() ? nullptr
                                   : std::make_shared<std::vector<PlanStatement>>(std::move(statements))) {}
    PlanStatements(std::initializer_list<PlanStatement> statements)
        : PlanStatements(std::vector<PlanStatement>(statements)) {}

    const std::vector<PlanStatement>& all() const { return m_all ? *m_all : none(); }
    operator const std::vector<PlanStatement>&() const { return all(); }

    size_type size() const { return m_all ? m_all->size() : 0; }
    bool empty() const { return size() == 0; }
    const PlanStatement& operator[](size_type i) const { return (*m_all)[i]; }
    const PlanStatement& front() const { return m_all->front(); }
    const PlanStatement& back() const { return m_all->back(); }
    const_iterator begin() const { return all().begin(); }
    const_iterator end() const { return all().end(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    // The statements to change, this copy's own from now on.
    std::vector<PlanStatement>& mutate() {
        // Only this copy holds them when the count is one: no other thread can be copying them.
        if (!m_all || m_all.use_count() > 1) m_all = std::make_shared<std::vector<PlanStatement>>(all());
        return *m_all;
    }
    // Whether two copies share the same statements (without looking at them).
    bool sharesWith(const PlanStatements& other) const { return m_all == other.m_all; }

    friend bool operator==(const PlanStatements& a, const PlanStatements& b) {
        return a.m_all == b.m_all || a.all() == b.all();
    }
    friend bool operator==(const PlanStatements& a, const std::vector<PlanStatement>& b) {
        return a.all() == b;
    }

private:
    static const std::vector<PlanStatement>& none() {
        static const std::vector<PlanStatement> empty;
        return empty;
    }
    // Changed only through `mutate`, while this copy is its only holder; none while empty.
    std::shared_ptr<std::vector<PlanStatement>> m_all;
};

} // namespace orvek
