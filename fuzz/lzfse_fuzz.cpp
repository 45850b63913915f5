// Feeds arbitrary bytes to the LZFSE decoder. Checks that decoding never faults, that it never
// produces more than the limit, that decoding block by block gives the same bytes or the same error,
// and that whatever decodes survives a round trip through both encodings.
#include "Persistence/Lzfse.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace orvek;

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "lzfse_fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr qsizetype limit = 4 << 20;
    const QByteArrayView stream(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto decoded = Lzfse::decode(stream, limit);
    QByteArray joined;
    const auto byBlocks = Lzfse::decodeBlocks(
        stream,
        [&joined](QByteArrayView piece) {
            joined += piece;
            return true;
        },
        limit);
    check(byBlocks.has_value() == decoded.has_value(), "block by block, a different outcome");
    if (!decoded) {
        check(byBlocks.error() == decoded.error(), "block by block, a different error");
        return 0;
    }
    check(joined == *decoded, "block by block, different bytes");
    check(decoded->size() <= limit, "output past the limit");
    for (auto method : {Lzfse::Method::lzvn, Lzfse::Method::stored}) {
        const auto again = Lzfse::decode(Lzfse::encode(*decoded, method), limit);
        check(again.has_value() && *again == *decoded, "a decoded text does not round-trip");
    }
    // The bytes themselves as plain data, so the encoder sees the fuzzer's shapes too.
    const QByteArray raw(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto back = Lzfse::decode(Lzfse::encode(raw), limit);
    check(back.has_value() && *back == raw, "input bytes do not round-trip");
    return 0;
}
