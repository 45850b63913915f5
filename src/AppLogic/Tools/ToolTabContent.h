#pragma once
// What a tool tab shows: the window keeps one per tool tab, keyed by the tab's identifier.

#include <QString>

namespace orvek {

struct ToolTabContent {
    QString title;
    QString systemImage; // icon name
    QString reuseKey;    // a second open of the same tool selects the tab holding this key
    bool operator==(const ToolTabContent&) const = default;
};

} // namespace orvek
