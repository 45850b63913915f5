#include "AppLogic/ServerState/StatementText.h"

#include <algorithm>

namespace orvek::StatementText {

QString extract(const QString& text, std::optional<std::int64_t> startOffset,
                std::optional<std::int64_t> endOffset) {
    const std::int64_t n = text.size();
    const std::int64_t end =
        (!endOffset || *endOffset < 0) ? n : std::min<std::int64_t>(*endOffset / 2 + 1, n);
    const std::int64_t start = startOffset ? *startOffset / 2 : 0;
    if (start < 0 || start >= end) return text;
    QString cut = text.mid(start, end - start);
    // A lone half of a pair at either edge is no character of its own.
    if (!cut.isEmpty() && cut.front().isLowSurrogate()) cut[0] = QChar(QChar::ReplacementCharacter);
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut[cut.size() - 1] = QChar(QChar::ReplacementCharacter);
    return cut;
}

} // namespace orvek::StatementText
