#include "SQLKit/Lexing/SelectedLines.h"

#include "SQLKit/Lexing/EditorText.h"

namespace orvek {

TextWithSelection SelectedLines::apply(const QString& text, TextRange selection,
                                       const std::function<void(QStringList&)>& transform) {
    const TextRange lines = EditorText::lineRange(selection, text);
    const QString block = text.mid(lines.start, lines.length());
    QStringList parts = block.split(u'\n');
    const bool endedWithBreak = block.endsWith(u'\n');
    if (endedWithBreak) parts.removeLast();
    transform(parts);
    QString replaced = parts.join(u'\n');
    if (endedWithBreak) replaced += u'\n';
    QString result = text;
    result.replace(lines.start, lines.length(), replaced);
    const qsizetype end = lines.start + replaced.size() - (endedWithBreak ? 1 : 0);
    return {std::move(result), {lines.start, end}};
}

} // namespace orvek
