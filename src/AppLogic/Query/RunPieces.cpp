/*
 * Cuts the editor text into the pieces a run sends. A non-empty selection comes first, split into
 * batches or kept whole by mode; without one, script mode splits the full text and the other modes
 * take the statement at the caret. Each piece carries its line in the editor, not in the
 * selection. The parameter check goes through the same cutting, so it asks only about text that
 * would be run.
 */
#include "AppLogic/Query/RunPiece.h"

#include "SQLKit/Lexing/EditorText.h"
#include "SQLKit/Lexing/Lexer.h"
#include "SQLKit/Parameters/QueryParameters.h"
#include "SQLKit/Structure/StatementSplitter.h"

#include <QSet>

namespace orvek::RunPieces {

int lineOf(QStringView text, qsizetype offset) {
    // As the editor and the batch splitter number lines, so that a server's line lands on its line.
    return int(EditorText::line(std::clamp<qsizetype>(offset, 0, text.size()), text));
}

namespace {

// Only the end is trimmed: leading blank lines stay, so that line numbers counted within the piece
// still match its startLine.
QString trimmedEnd(QStringView text) {
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    return text.first(end).toString();
}

std::vector<RunPiece> batchesOf(QStringView text, int lineOffset) {
    std::vector<RunPiece> out;
    const auto tokens = Lexer::tokenize(text);
    for (const Batch& b : StatementSplitter::batches(tokens, text)) {
        // The end is clamped from start upwards, so the length passed to sliced can't be negative.
        const qsizetype start = std::clamp<qsizetype>(b.range.start, 0, text.size());
        const qsizetype end = std::clamp<qsizetype>(b.range.end, start, text.size());
        QString sql = trimmedEnd(text.sliced(start, end - start));
        // Blank batches, such as those between two GO lines, are left out.
        if (sql.trimmed().isEmpty()) continue;
        // A repeat count below 1 is raised to 1, so each batch kept here is sent at least once.
        out.push_back(
            {std::move(sql), int(b.startLine) + lineOffset, std::max<std::int64_t>(1, b.repeatCount)});
    }
    return out;
}

} // namespace

std::vector<RunPiece> pieces(const QString& text, std::optional<TextRange> selection, qsizetype cursor,
                             RunMode mode) {
    if (selection && !selection->isEmpty()) {
        const qsizetype start = std::clamp<qsizetype>(selection->start, 0, text.size());
        const qsizetype end = std::clamp<qsizetype>(selection->end, start, text.size());
        const QStringView selected = QStringView(text).sliced(start, end - start);
        const int line = lineOf(text, start);
        if (mode != RunMode::singleBatch) return batchesOf(selected, line);
        QString sql = trimmedEnd(selected);
        if (sql.trimmed().isEmpty()) return {};
        return {RunPiece{std::move(sql), line, 1}};
    }
    // singleBatch without a selection falls through to the statement at the caret, just like
    // statement mode.
    if (mode == RunMode::script) return batchesOf(text, 0);
    const auto statement = StatementSplitter::statement(cursor, text);
    if (!statement) return {};
    const qsizetype start = std::clamp<qsizetype>(statement->range.start, 0, text.size());
    const qsizetype end = std::clamp<qsizetype>(statement->range.end, start, text.size());
    return {RunPiece{text.sliced(start, end - start), lineOf(text, start), 1}};
}

QStringList undeclaredParameters(const QString& text, std::optional<TextRange> selection, qsizetype cursor,
                                 RunMode mode) {
    QStringList out;
    QSet<QString> seen;
    for (const RunPiece& piece : pieces(text, selection, cursor, mode)) {
        for (const QString& name : QueryParameters::undeclared(piece.sql)) {
            // Compared in lower case over all pieces: @Id in the first and @ID in the second give
            // one entry, spelled @Id.
            const QString key = name.toLower();
            if (seen.contains(key)) continue;
            seen.insert(key);
            out.append(name);
        }
    }
    return out;
}

} // namespace orvek::RunPieces
