#include "SQLKit/Completion/CompletionList.h"

#include "SQLKit/Completion/LabelMatch.h"

#include <QHash>
#include <QString>
#include <algorithm>
#include <unordered_map>

namespace orvek {

void CompletionList::push(Segment s) {
    if (s.count == 0) return;
    s.start = m_size;
    m_size += s.count;
    m_segments.push_back(s);
}

void CompletionList::append(std::vector<CompletionItem> items) {
    if (items.empty()) return;
    auto owned = std::make_shared<const std::vector<CompletionItem>>(std::move(items));
    push({owned->data(), nullptr, owned->size(), 0, false, {}});
    m_owners.push_back(std::move(owned));
}

void CompletionList::appendShared(std::shared_ptr<const std::vector<CompletionItem>> items,
                                  std::shared_ptr<const std::vector<quint32>> picks, TextRange replaces) {
    if (!items) return;
    const size_t count = picks ? picks->size() : items->size();
    if (count == 0) return;
    push({items->data(), picks ? picks->data() : nullptr, count, 0, true, replaces});
    // The same items are appended once per table naming them: each owner is kept once in a row.
    if (m_owners.empty() || m_owners.back() != items) m_owners.push_back(std::move(items));
    if (picks) m_owners.push_back(std::move(picks));
}

CompletionItem CompletionList::itemOf(const Segment& s, size_t i) const {
    CompletionItem item = s.items[s.picks ? s.picks[i] : i];
    if (s.replaced) item.replaces = s.replaces;
    return item;
}

CompletionItem CompletionList::at(size_t index) const {
    const auto s = std::partition_point(m_segments.begin(), m_segments.end(),
                                        [&](const Segment& seg) { return seg.start + seg.count <= index; });
    return itemOf(*s, index - s->start);
}

std::vector<CompletionItem> CompletionList::first(size_t limit,
                                                  const std::function<bool(CompletionKind)>& keep) const {
    std::vector<CompletionItem> out;
    out.reserve(std::min(limit, m_size));
    for (const Segment& s : m_segments)
        for (size_t i = 0; i < s.count; ++i) {
            if (out.size() >= limit) return out;
            const CompletionItem& source = s.items[s.picks ? s.picks[i] : i];
            if (!keep || keep(source.kind)) out.push_back(itemOf(s, i));
        }
    return out;
}

std::vector<CompletionItem> CompletionList::toVector() const {
    return first(m_size);
}

CompletionList CompletionList::ranked(QStringView prefix) const {
    if (prefix.isEmpty()) return *this;
    const QString p = prefix.toString().toLower();
    // Each item's group (0 exact, 1 prefix, 2 holding the word, 3 dropped), worked out once per item
    // of the shared arrays, however many segments refer to it.
    QHash<const CompletionItem*, std::vector<qint8>> groups;
    const auto groupOf = [&](const Segment& s, size_t i) {
        std::vector<qint8>& known = groups[s.items];
        const size_t at = s.picks ? s.picks[i] : i;
        if (known.size() <= at) known.resize(at + 1, -1);
        if (known[at] < 0) known[at] = qint8(labelMatch(s.items[at].label, p));
        return known[at];
    };
    // The picks of one segment's items in one group, made once per distinct segment and group.
    struct Key {
        const CompletionItem* items;
        const quint32* picks;
        size_t count;
        int group;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const {
            return qHashMulti(0, quintptr(k.items), quintptr(k.picks), k.count, k.group);
        }
    };
    auto made = std::make_shared<std::vector<std::unique_ptr<std::vector<quint32>>>>();
    std::unordered_map<Key, const std::vector<quint32>*, KeyHash> picked;
    CompletionList out;
    out.m_owners = m_owners;
    for (int group = 0; group < 3; ++group) {
        for (const Segment& s : m_segments) {
            const Key key{s.items, s.picks, s.count, group};
            auto found = picked.find(key);
            if (found == picked.end()) {
                auto picks = std::make_unique<std::vector<quint32>>();
                for (size_t i = 0; i < s.count; ++i)
                    if (groupOf(s, i) == group) picks->push_back(s.picks ? s.picks[i] : quint32(i));
                found = picked.emplace(key, picks.get()).first;
                made->push_back(std::move(picks));
            }
            const std::vector<quint32>& picks = *found->second;
            out.push({s.items, picks.data(), picks.size(), 0, s.replaced, s.replaces});
        }
    }
    out.m_owners.push_back(std::move(made));
    return out;
}

} // namespace orvek
