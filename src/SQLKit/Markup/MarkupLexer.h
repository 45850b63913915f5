#pragma once
#include "SQLKit/Language/MarkupLanguage.h"
#include "SQLKit/Markup/MarkupState.h"
#include "SQLKit/Markup/MarkupToken.h"
#include <QStringView>
#include <vector>

namespace orvek {

struct MarkupLexResult {
    std::vector<MarkupToken> tokens;
    MarkupState end;
    bool operator==(const MarkupLexResult&) const = default;
};

// Colouring lexers for XML and JSON. They only colour: text content, blanks and unknown words get no
// token, and nothing is ever judged well formed or not. Offsets are relative to the given text.
namespace MarkupLexer {
std::vector<MarkupToken> xml(QStringView text);
MarkupLexResult xml(QStringView text, MarkupState from);
std::vector<MarkupToken> json(QStringView text);
MarkupLexResult json(QStringView text, MarkupState from);
MarkupLexResult lex(QStringView text, MarkupLanguage language, MarkupState from);
} // namespace MarkupLexer

} // namespace orvek
