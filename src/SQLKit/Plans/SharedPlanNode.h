// A statement's operator tree, held like an optional root but shared between copies: a plan of
// fifty thousand operators is copied with its statement (into a tab, a pane, a run's history) in
// constant time. It is read in place; `mutate` first gives the copy a tree of its own, so copies
// never see each other's changes and a pointer into a tree stays valid while its copy lives. Copies
// may be read on several threads at once; each copy is changed on one thread at a time, as any value.
#pragma once
#include "SQLKit/Plans/PlanNode.h"
#include <memory>
#include <optional>
#include <utility>

namespace orvek {

class SharedPlanNode {
public:
    SharedPlanNode() = default;
    SharedPlanNode(std::nullopt_t) {}
    SharedPlanNode(PlanNode root)
        : m_root(std::make_shared<PlanNode>(std::move(root))) {}
    SharedPlanNode& operator=(PlanNode root) {
        m_root = std::make_shared<PlanNode>(std::move(root));
        return *this;
    }
    SharedPlanNode(std::optional<PlanNode> root) {
        if (root) m_root = std::make_shared<PlanNode>(std::move(*root));
    }
    SharedPlanNode& operator=(std::optional<PlanNode> root) {
        return *this = SharedPlanNode(std::move(root));
    }
    SharedPlanNode& operator=(std::nullopt_t) {
        m_root.reset();
        return *this;
    }

    bool has_value() const { return m_root != nullptr; }
    explicit operator bool() const { return has_value(); }
    void reset() { m_root.reset(); }

    const PlanNode& operator*() const { return *m_root; }
    const PlanNode* operator->() const { return m_root.get(); }
    // The root to change, this copy's own from now on.
    PlanNode& mutate() {
        // Only this copy holds the tree when the count is one: no other thread can be copying it.
        if (m_root.use_count() > 1) m_root = std::make_shared<PlanNode>(*m_root);
        return *m_root;
    }
    // The root moved out, copied when another copy shares it; this copy is left empty.
    PlanNode take() {
        PlanNode root = m_root.use_count() > 1 ? PlanNode(*m_root) : std::move(*m_root);
        m_root.reset();
        return root;
    }

    // Equal trees; the same tree without looking at its operators.
    friend bool operator==(const SharedPlanNode& a, const SharedPlanNode& b) {
        if (a.m_root == b.m_root) return true;
        if (!a.m_root || !b.m_root) return false;
        return *a.m_root == *b.m_root;
    }
    friend bool operator==(const SharedPlanNode& a, std::nullopt_t) { return !a.m_root; }

private:
    std::shared_ptr<PlanNode> m_root;
};

} // namespace orvek
