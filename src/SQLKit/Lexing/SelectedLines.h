#pragma once
#include "SQLKit/Text/TextEdit.h"
#include "SQLKit/Text/TextRange.h"
#include <QString>
#include <QStringList>
#include <functional>

namespace orvek::SelectedLines {

// Runs `transform` over the whole lines the selection touches (split at CR LF, CR or LF, without a
// final empty line after a closing break), puts the result in their place with each line's break
// as it was, and selects the new lines: without their final line break, but with it when the
// selection ended right after that break (at the next line's start). The edit replaces those lines
// only.
TextEdit apply(const QString& text, TextRange selection, const std::function<void(QStringList&)>& transform);

} // namespace orvek::SelectedLines
