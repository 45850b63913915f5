#pragma once
#include "SQLKit/Schema/JsonDecodeError.h"
#include "SQLKit/Text/TextRange.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <expected>
#include <vector>

namespace orvek {

// A T-SQL template inserted by its trigger word; identified by `id`, the trigger.
struct Snippet {
    QString id;
    QString body; // may hold $CURSOR$, $SELECTEDTEXT$, $DATE$, $USER$ and ${n:default}
    QString description;
    bool isBuiltIn = false;

    bool operator==(const Snippet&) const = default;
    // The snippets.json record: "id", "body", "description", "isBuiltIn", all required.
    QJsonObject toJson() const;
    static std::expected<Snippet, JsonDecodeError> fromJson(const QJsonValue& value);
};

// A snippet body with its placeholders filled in, ready to insert.
struct ExpandedSnippet {
    QString text;
    qsizetype cursor = 0; // UTF-16 offset in text
    // One list per placeholder number, ascending; ranges of equal numbers mirror one another.
    std::vector<std::vector<TextRange>> tabStops;

    bool operator==(const ExpandedSnippet&) const = default;
};

namespace Snippets {
// The built-in snippets, in menu order.
const std::vector<Snippet>& builtIn();
} // namespace Snippets

} // namespace orvek
