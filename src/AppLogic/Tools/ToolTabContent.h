#pragma once
// What a tool tab shows: the window keeps one per tool tab, keyed by the tab's identifier.

#include <QString>

#include <memory>

class QObject;

namespace orvek {

struct ToolTabContent {
    QString title;
    QString systemImage; // icon name
    QString reuseKey;    // a second open of the same tool selects the tab holding this key
    // The model the tab shows (an AI chat, a tool's model); the window's entry keeps it alive.
    std::shared_ptr<QObject> model{};
    bool operator==(const ToolTabContent&) const = default;
};

} // namespace orvek
