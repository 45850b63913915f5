#pragma once
// The batches one run sends, cut from the editor text, selection, caret and run mode.

#include "AppLogic/Query/RunMessage.h"
#include "SQLKit/Text/TextRange.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <optional>

namespace orvek {

struct RunPiece {
    QString sql;
    int startLine = 0;            // 0-based editor line where the piece begins
    std::int64_t repeatCount = 1; // the count after its GO; 1 for a piece that is no batch
    bool operator==(const RunPiece&) const = default;
};

namespace RunPieces {
// In execution order; empty when there is nothing to run. Selection and caret are UTF-16 offsets;
// an empty selection counts as none.
std::vector<RunPiece> pieces(const QString& text, std::optional<TextRange> selection, qsizetype cursor,
                             RunMode mode);
// Names the pieces use without declaring them, first spelling of each (caseless) name kept.
QStringList undeclaredParameters(const QString& text, std::optional<TextRange> selection, qsizetype cursor,
                                 RunMode mode);
// 0-based line of an offset: a CR LF pair counts once, a lone CR or LF once each.
int lineOf(QStringView text, qsizetype offset);
} // namespace RunPieces

} // namespace orvek
