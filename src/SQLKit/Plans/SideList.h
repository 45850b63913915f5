// A list kept out of line: one pointer wide while empty. An operator of a plan carries a dozen
// lists (output columns, warnings, the columns a seek or a join compares...) of which most
// operators fill one or two; held in place they took about 300 bytes of every operator, and a plan
// of a long script holds hundreds of thousands of them. Reads as the list does; a change makes the
// list first. Copies share the list until one of them is changed, as Qt's containers do. Copies may
// be read on several threads at once; each copy is changed on one thread at a time.
#pragma once
#include <QSharedData>
#include <QSharedDataPointer>
#include <initializer_list>
#include <type_traits>
#include <utility>

namespace orvek {

template <typename List>
class SideList {
    struct Held : QSharedData {
        explicit Held(List list)
            : list(std::move(list)) {}
        List list;
    };

public:
    using value_type = typename List::value_type;
    using size_type = typename List::size_type;
    using const_iterator = typename List::const_iterator;
    using iterator = typename List::iterator;

    SideList() = default;
    SideList(List list) { *this = std::move(list); }
    SideList(std::initializer_list<value_type> items)
        : SideList(List(items)) {}
    SideList& operator=(List list) {
        if (list.empty())
            m_held.reset();
        else
            m_held = new Held(std::move(list));
        return *this;
    }
    SideList& operator=(std::initializer_list<value_type> items) { return *this = List(items); }

    // The list to read; an empty one while none is held.
    const List& get() const { return m_held ? m_held->list : none(); }
    operator const List&() const { return get(); }
    // The list to change, made (or made this copy's own) first.
    List& mutate() {
        if (!m_held) m_held = new Held(List());
        return m_held->list;
    }

    size_type size() const { return m_held ? size_type(m_held->list.size()) : 0; }
    auto count() const { return get().size(); }
    template <typename... Args>
    auto count(Args&&... args) const {
        return get().count(std::forward<Args>(args)...);
    }
    bool empty() const { return size() == 0; }
    bool isEmpty() const { return empty(); }
    const_iterator begin() const { return get().begin(); }
    const_iterator end() const { return get().end(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }
    // Iterators for changing the items in place; a list with none gives an empty range.
    iterator begin() { return m_held ? m_held->list.begin() : iterator(); }
    iterator end() { return m_held ? m_held->list.end() : iterator(); }
    const value_type& front() const { return get().front(); }
    const value_type& back() const { return get().back(); }
    const value_type& first() const { return get().front(); }
    const value_type& last() const { return get().back(); }
    const value_type& operator[](size_type i) const { return get()[i]; }
    const value_type& at(size_type i) const { return get().at(i); }
    template <typename... Args>
    bool contains(Args&&... args) const {
        return get().contains(std::forward<Args>(args)...);
    }
    template <typename... Args>
    auto indexOf(Args&&... args) const {
        return get().indexOf(std::forward<Args>(args)...);
    }
    template <typename... Args>
    auto join(Args&&... args) const {
        return get().join(std::forward<Args>(args)...);
    }

    void push_back(const value_type& item) { mutate().push_back(item); }
    void push_back(value_type&& item) { mutate().push_back(std::move(item)); }
    template <typename... Args>
    void append(Args&&... args) {
        mutate().append(std::forward<Args>(args)...);
    }
    template <typename... Args>
    decltype(auto) emplace_back(Args&&... args) {
        return mutate().emplace_back(std::forward<Args>(args)...);
    }
    template <typename Item>
    SideList& operator<<(Item&& item) {
        mutate() << std::forward<Item>(item);
        return *this;
    }
    template <typename Items>
    SideList& operator+=(Items&& items) {
        mutate() += std::forward<Items>(items);
        return *this;
    }
    void clear() { m_held.reset(); }

    friend bool operator==(const SideList& a, const SideList& b) {
        return a.m_held.constData() == b.m_held.constData() || a.get() == b.get();
    }
    friend bool operator==(const SideList& a, const List& b) { return a.get() == b; }

private:
    static const List& none() {
        static const List empty;
        return empty;
    }
    QSharedDataPointer<Held> m_held; // none while the list is empty
};

} // namespace orvek
