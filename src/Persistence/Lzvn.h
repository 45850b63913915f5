#pragma once
// The LZVN byte code inside "bvxn" blocks: one-byte opcodes carrying literal counts, match lengths
// and distances, ended by the end-of-stream opcode and seven zero bytes.

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <string>

namespace orvek::Lzvn {

// Decodes `src` into out[start, end), matches reaching back as far as out[0]. Returns an empty text
// on success, else what was wrong; `end` must be reached exactly when the end opcode comes.
std::string decode(const std::uint8_t* src, std::size_t srcLength, std::uint8_t* out, std::size_t start,
                   std::size_t end);

// Appends the code for data[0, length) (matches inside it only) to `sink`, end opcode included.
void encode(const std::uint8_t* data, std::size_t length, QByteArray& sink);

} // namespace orvek::Lzvn
