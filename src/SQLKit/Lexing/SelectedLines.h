#pragma once
#include "SQLKit/Text/PiecedText.h"
#include "SQLKit/Text/TextEdit.h"
#include "SQLKit/Text/TextRange.h"
#include <QString>
#include <QStringView>
#include <functional>
#include <vector>

namespace orvek::SelectedLines {

// Appends one line's new text (the line as given, without its break) to the replacement.
using LineWriter = std::function<void(QStringView line, QString& out)>;

// Rewrites the whole lines the selection touches (split at CR LF, CR or LF, without a final empty
// line after a closing break): `plan` sees them all first, as views of the text, and gives the
// writer each line goes through. The result takes their place with each line's break as it was,
// and the new lines are selected: without their final line break, but with it when the selection
// ended right after that break (at the next line's start). The edit replaces those lines only.
// No line is copied on its own: over a whole long script (a comment toggled over Select All), a
// copy of each line beside the text and the replacement was more than the text again.
TextEdit apply(const QString& text, TextRange selection,
               const std::function<LineWriter(const std::vector<QStringView>& lines)>& plan);
// The same edit with its new lines kept as UTF-8 pieces of about `pieceUnits` units (PiecedText), and
// whether any line comes out other than it was.
PiecedEdit applyInPieces(const QString& text, TextRange selection,
                         const std::function<LineWriter(const std::vector<QStringView>& lines)>& plan,
                         qsizetype pieceUnits);

} // namespace orvek::SelectedLines
