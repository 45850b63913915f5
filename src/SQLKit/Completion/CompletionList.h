#pragma once
#include "SQLKit/Completion/CompletionItem.h"
#include "SQLKit/Text/TextRange.h"

#include <QStringView>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <vector>

namespace orvek {

// Completion proposals that share the items they are made of instead of holding copies. A long
// statement (a procedure is one) offers tens of thousands of column items, the same few hundred for
// each time a table is named, while a pop-up shows a few hundred: the list refers to the shared
// items, and an item is made only when it is asked for. Copies of a list share everything.
class CompletionList {
public:
    CompletionList() = default;

    // Appends items of the list's own, as they are.
    void append(std::vector<CompletionItem> items);
    // Appends the items of `items` at `picks` (all of them, in order, when null), each offered with
    // `replaces` in place of its own range. The list keeps both alive.
    void appendShared(std::shared_ptr<const std::vector<CompletionItem>> items,
                      std::shared_ptr<const std::vector<quint32>> picks, TextRange replaces);

    // Room for `more` appended parts, made once.
    void reserve(size_t more) { m_segments.reserve(m_segments.size() + more); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    CompletionItem at(size_t index) const;
    // The first `limit` items, in order, of those whose kind `keep` accepts (every item without it).
    std::vector<CompletionItem> first(size_t limit,
                                      const std::function<bool(CompletionKind)>& keep = {}) const;
    std::vector<CompletionItem> toVector() const;

    // The list CompletionEngine::rank makes of these items: those whose label holds the prefix
    // (ignoring case), exact matches, then prefix matches, then the rest, each group in this order.
    CompletionList ranked(QStringView prefix) const;

private:
    struct Segment {
        const CompletionItem* items = nullptr;
        const quint32* picks = nullptr; // which items, in order; the first `count` when null
        size_t count = 0;
        size_t start = 0; // the index of the segment's first item in the list
        bool replaced = false;
        TextRange replaces;
    };
    CompletionItem itemOf(const Segment& s, size_t i) const;
    void push(Segment s);

    std::vector<Segment> m_segments;
    std::vector<std::shared_ptr<const void>> m_owners;
    size_t m_size = 0;
};

} // namespace orvek
