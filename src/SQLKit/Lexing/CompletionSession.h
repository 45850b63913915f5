#pragma once
#include "SQLKit/Text/TextRange.h"
#include <QStringView>
#include <optional>

namespace orvek {

// Which range an accepted completion replaces while the user keeps typing.
namespace CompletionSession {

// `anchor` is the word range taken when the list opened; the selection is the editor's location
// and length. None means the list should close.
std::optional<TextRange> replaceRange(TextRange anchor, qsizetype location, qsizetype length,
                                      QStringView text);
// Letters, digits, "_", "#", "$", "@" and every unit above U+007F.
bool isWordChar(char16_t c);

} // namespace CompletionSession
} // namespace orvek
