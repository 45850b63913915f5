#pragma once
#include "SQLKit/Text/TextRange.h"

#include <QString>
#include <optional>

namespace orvek {

// The one change a quick fix makes: `range` is replaced by `replacement` (an empty range inserts).
struct QuickFixEdit {
    TextRange range;
    QString replacement;
};

// One small named edit offered at the caret. The title is also its identity.
struct QuickFix {
    QString title;
    QuickFixEdit edit;
    std::optional<QString> disabledReason; // offered but not applicable, and why
    bool lightsBulb = false;
    std::optional<qsizetype> caret; // where the caret goes after the edit, when the fix cares

    // A disabled fix: no edit, and the reason shown to the user.
    static QuickFix disabled(QString title, QString reason) {
        return QuickFix{std::move(title), {}, std::move(reason), false, std::nullopt};
    }
};

} // namespace orvek
