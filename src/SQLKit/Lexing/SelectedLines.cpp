#include "SQLKit/Lexing/SelectedLines.h"

#include "SQLKit/Lexing/EditorText.h"

#include <QStringView>

#include <algorithm>
#include <vector>

namespace orvek {

namespace {

// The lines the selection touches, each with the break after it as the text has them: a script of
// mixed endings keeps every line's own.
struct Lines {
    TextRange range;
    std::vector<QStringView> parts;
    std::vector<QStringView> breaks;
};

Lines selectedLines(const QString& text, TextRange selection) {
    Lines found{EditorText::lines(selection, text), {}, {}};
    const QStringView block = QStringView(text).sliced(found.range.start, found.range.length());
    for (qsizetype from = 0;;) {
        const qsizetype at = EditorText::nextBreak(block, from);
        found.parts.push_back(block.sliced(from, at - from));
        if (at >= block.size()) {
            found.breaks.emplace_back();
            break;
        }
        const qsizetype end = EditorText::breakEnd(block, at);
        found.breaks.push_back(block.sliced(at, end - at));
        from = end;
        if (from == block.size()) break;
    }
    return found;
}

// The new lines' selection, `units` long with the last line's break.
TextRange newSelection(const QString& text, TextRange selection, const Lines& lines, qsizetype units) {
    // A selection that ended at a line start, after the last line's break, still does: otherwise
    // the next command (Duplicate Line, another toggle) takes the lines without their break and
    // glues its copy onto the last one.
    const bool endedAtLineStart = !selection.isEmpty() &&
                                  std::min(selection.end, text.size()) == lines.range.end &&
                                  !lines.breaks.back().isEmpty();
    const qsizetype end = lines.range.start + units - (endedAtLineStart ? 0 : lines.breaks.back().size());
    return {lines.range.start, end};
}

} // namespace

TextEdit SelectedLines::apply(const QString& text, TextRange selection,
                              const std::function<LineWriter(const std::vector<QStringView>& lines)>& plan) {
    const Lines lines = selectedLines(text, selection);
    const LineWriter write = plan(lines.parts);
    QString replaced;
    replaced.reserve(lines.range.length() + qsizetype(lines.parts.size()) * 4);
    for (size_t i = 0; i < lines.parts.size(); ++i) {
        write(lines.parts[i], replaced);
        replaced += lines.breaks[i];
    }
    const TextRange selected = newSelection(text, selection, lines, replaced.size());
    return {lines.range, std::move(replaced), selected};
}

PiecedEdit
SelectedLines::applyInPieces(const QString& text, TextRange selection,
                             const std::function<LineWriter(const std::vector<QStringView>& lines)>& plan,
                             qsizetype pieceUnits) {
    const Lines lines = selectedLines(text, selection);
    const LineWriter write = plan(lines.parts);
    PiecedEdit edit{lines.range, PiecedText(pieceUnits), {}, false};
    // One line at a time in a buffer of its own, as the writer makes it.
    QString line;
    for (size_t i = 0; i < lines.parts.size(); ++i) {
        line.clear();
        write(lines.parts[i], line);
        edit.changes = edit.changes || line != lines.parts[i];
        edit.text += line;
        edit.text += lines.breaks[i];
    }
    edit.text.finish();
    edit.selection = newSelection(text, selection, lines, edit.text.units());
    return edit;
}

} // namespace orvek
