#pragma once
// A recently closed query tab, as the window remembers it for reopening.

#include "SQLKit/Language/EditorLanguage.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace orvek {

// What reopening a closed query tab needs.
struct ClosedTab {
    QString title;
    QString text; // unsaved edits included
    std::optional<QString> fileURL;
    EditorLanguage language = EditorLanguage::sql;
    std::optional<QUuid> connectionID;
    std::optional<QString> database;
    std::optional<QString> baselineText; // the query baseline of a tab without a file
    bool operator==(const ClosedTab&) const = default;
};

} // namespace orvek
