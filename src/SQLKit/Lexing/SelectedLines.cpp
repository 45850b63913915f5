#include "SQLKit/Lexing/SelectedLines.h"

#include "SQLKit/Lexing/EditorText.h"

#include <QStringView>

#include <algorithm>
#include <vector>

namespace orvek {

TextEdit SelectedLines::apply(const QString& text, TextRange selection,
                              const std::function<LineWriter(const std::vector<QStringView>& lines)>& plan) {
    const TextRange lines = EditorText::lines(selection, text);
    const QStringView block = QStringView(text).sliced(lines.start, lines.length());
    // Each line and the break after it, as the text has them: a script of mixed endings keeps
    // every line's own.
    std::vector<QStringView> parts;
    std::vector<QStringView> breaks;
    for (qsizetype from = 0;;) {
        const qsizetype at = EditorText::nextBreak(block, from);
        parts.push_back(block.sliced(from, at - from));
        if (at >= block.size()) {
            breaks.emplace_back();
            break;
        }
        const qsizetype end = EditorText::breakEnd(block, at);
        breaks.push_back(block.sliced(at, end - at));
        from = end;
        if (from == block.size()) break;
    }
    const LineWriter write = plan(parts);
    QString replaced;
    replaced.reserve(block.size() + qsizetype(parts.size()) * 4);
    for (size_t i = 0; i < parts.size(); ++i) {
        write(parts[i], replaced);
        replaced += breaks[i];
    }
    // A selection that ended at a line start, after the last line's break, still does: otherwise
    // the next command (Duplicate Line, another toggle) takes the lines without their break and
    // glues its copy onto the last one.
    const bool endedAtLineStart =
        !selection.isEmpty() && std::min(selection.end, text.size()) == lines.end && !breaks.back().isEmpty();
    const qsizetype end = lines.start + replaced.size() - (endedAtLineStart ? 0 : breaks.back().size());
    return {lines, std::move(replaced), {lines.start, end}};
}

} // namespace orvek
