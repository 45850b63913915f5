#pragma once
// A tab handed back by an asynchronous operation; a null tab means none.

namespace orvek {

class EditorTabModel;

// The constructor is explicit so that a null pointer never turns into a result of its own accord.
struct TabRef {
    TabRef() = default;
    explicit TabRef(EditorTabModel* tab)
        : tab(tab) {}
    EditorTabModel* tab = nullptr;
    bool operator==(const TabRef&) const = default;
};

} // namespace orvek
