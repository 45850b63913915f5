#pragma once
// The five text forms a result grid copies in; the values are the tags of its copy menu items.

#include <optional>

namespace orvek {

enum class CopyFormat { tsv = 0, tsvHeader = 1, csv = 2, json = 3, insert = 4 };

inline std::optional<CopyFormat> copyFormat(int raw) {
    if (raw < 0 || raw > 4) return std::nullopt;
    return CopyFormat(raw);
}

} // namespace orvek
