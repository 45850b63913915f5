#pragma once
// The statement a request runs, cut out of its batch by the server's byte offsets.

#include <QString>

#include <cstdint>
#include <optional>

namespace orvek::StatementText {
// The offsets count bytes of the UTF-16 batch, so they are halved; an end of -1 (or none) is the
// end of the batch. Offsets that select nothing give the text unchanged; a surrogate pair the cut
// splits becomes U+FFFD.
QString extract(const QString& text, std::optional<std::int64_t> startOffset,
                std::optional<std::int64_t> endOffset);
} // namespace orvek::StatementText
