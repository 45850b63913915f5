#pragma once
// The rules for a tab's new name and for the file name offered when a tab is first saved. Pure.

#include "SQLKit/Language/EditorLanguage.h"

#include <QString>

#include <optional>

namespace orvek::TabNaming {

// Without white space and line breaks at either end; none when nothing is left.
std::optional<QString> cleaned(const QString& name);
// The new name of the file at `path`: its extension is kept when the name brings none.
QString fileName(const QString& name, const QString& keepingExtensionOf);
// The title made a file name ("/" and ":" become "-") ending with the language's extension.
QString suggestedFileName(const QString& title, EditorLanguage language);

} // namespace orvek::TabNaming
