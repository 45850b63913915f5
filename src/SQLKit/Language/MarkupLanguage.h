#pragma once
#include <cstdint>

namespace orvek {

// The two document languages the markup lexers, cache and checks know.
enum class MarkupLanguage : std::uint8_t { xml, json };

} // namespace orvek
