#pragma once
// The entropy-coded blocks ("bvx1" with plain frequency tables, "bvx2" with packed ones): literals
// and (literal count, match length, distance) triples, each stream finite-state coded and read
// backwards from its end.

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvek::LzfseEntropy {

inline constexpr int literalStates = 1024;
inline constexpr int lStates = 64;
inline constexpr int mStates = 64;
inline constexpr int dStates = 256;
inline constexpr int lSymbols = 20;
inline constexpr int mSymbols = 20;
inline constexpr int dSymbols = 64;
inline constexpr int literalSymbols = 256;
inline constexpr int frequencyCount = lSymbols + mSymbols + dSymbols + literalSymbols; // in this order

// Extra bits and base value of each length and distance symbol.
extern const std::uint8_t lExtraBits[lSymbols];
extern const std::uint32_t lBase[lSymbols];
extern const std::uint8_t mExtraBits[mSymbols];
extern const std::uint32_t mBase[mSymbols];
extern const std::uint8_t dExtraBits[dSymbols];
extern const std::uint32_t dBase[dSymbols];

struct BlockHeader {
    std::uint32_t rawBytes = 0;
    std::uint32_t literals = 0;
    std::uint32_t matches = 0;
    std::uint32_t literalPayloadBytes = 0;
    std::uint32_t lmdPayloadBytes = 0;
    int literalBits = 0; // -7..0: the unused high bits of the last payload byte, negated
    std::uint16_t literalState[4] = {};
    int lmdBits = 0;
    std::uint16_t lState = 0;
    std::uint16_t mState = 0;
    std::uint16_t dState = 0;
    std::uint16_t frequencies[frequencyCount] = {};
};

inline constexpr std::size_t v1HeaderSize = 772;
inline constexpr std::size_t v2FixedSize = 32;

// Reads a header; `size` gets the header's length in bytes. Returns an empty text on success.
std::string readV1(const std::uint8_t* src, std::size_t length, BlockHeader& header, std::size_t& size);
std::string readV2(const std::uint8_t* src, std::size_t length, BlockHeader& header, std::size_t& size);

// Decodes the payload that follows a header into out[start, start + header.rawBytes).
std::string decodePayload(const BlockHeader& header, const std::uint8_t* payload, std::size_t payloadLength,
                          std::uint8_t* out, std::size_t start);

} // namespace orvek::LzfseEntropy
