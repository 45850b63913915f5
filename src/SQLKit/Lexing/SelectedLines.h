#pragma once
#include "SQLKit/Lexing/TextWithSelection.h"
#include <QString>
#include <QStringList>
#include <functional>

namespace orvek::SelectedLines {

// Runs `transform` over the whole lines the selection touches (split at LF, without a final
// empty line after a closing LF), puts the result in their place, and selects the new lines
// without their final line break.
TextWithSelection apply(const QString& text, TextRange selection,
                        const std::function<void(QStringList&)>& transform);

} // namespace orvek::SelectedLines
