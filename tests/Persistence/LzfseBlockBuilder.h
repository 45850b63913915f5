#pragma once
// Builds entropy-coded LZFSE blocks ("bvx1", "bvx2") for tests: a small finite-state encoder over
// the same tables the decoder reads, so hand-made literal and match lists become real blocks.

#include "Persistence/Lzfse.h"
#include "Persistence/LzfseEntropy.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvek::test {

struct Lmd {
    std::uint32_t literals = 0;
    std::uint32_t match = 0;
    std::uint32_t distance = 0; // 0 repeats the previous distance
};

class LzfseBlockBuilder {
public:
    // `literals` is what the triples draw on in order; `rawBytes` their decoded total.
    QByteArray build(bool packed, std::uint32_t rawBytes, QByteArray literals,
                     const std::vector<Lmd>& lmds) const {
        using namespace LzfseEntropy;
        BlockHeader h;
        h.rawBytes = rawBytes;
        h.literals = std::uint32_t(literals.size());
        while (literals.size() % 4)
            literals.append(char(literals.isEmpty() ? 0 : literals.back()));
        h.matches = std::uint32_t(lmds.size());

        std::vector<int> litCount(256), lCount(lSymbols), mCount(mSymbols), dCount(dSymbols);
        for (char c : literals)
            ++litCount[std::uint8_t(c)];
        for (const Lmd& x : lmds) {
            ++lCount[symbolOf(x.literals, lBase, lSymbols)];
            ++mCount[symbolOf(x.match, mBase, mSymbols)];
            ++dCount[symbolOf(x.distance, dBase, dSymbols)];
        }
        std::uint16_t* lf = h.frequencies;
        std::uint16_t* mf = lf + lSymbols;
        std::uint16_t* df = mf + mSymbols;
        std::uint16_t* litf = df + dSymbols;
        normalize(lCount, lStates, lf);
        normalize(mCount, mStates, mf);
        normalize(dCount, dStates, df);
        normalize(litCount, literalStates, litf);

        // Literals: reads happen literal by literal, state i % 4; encode them back to front.
        std::vector<Piece> litReads(std::size_t(literals.size()));
        std::uint32_t state[4] = {0, 0, 0, 0};
        for (qsizetype i = literals.size() - 1; i >= 0; --i) {
            const int s = std::uint8_t(literals[i]);
            litReads[std::size_t(i)] = step(litf, literalStates, 256, s, state[i % 4], 0, 0);
        }
        for (int i = 0; i < 4; ++i)
            h.literalState[i] = std::uint16_t(state[i]);
        QByteArray litPayload = pack(litReads, h.literalBits);

        std::vector<Piece> lmdReads;
        std::uint32_t ls = 0, ms = 0, dsState = 0;
        std::vector<Piece> reversed;
        for (std::size_t i = lmds.size(); i-- > 0;) {
            const Lmd& x = lmds[i];
            const int ds = symbolOf(x.distance, dBase, dSymbols);
            const int msym = symbolOf(x.match, mSymbols == 20 ? mBase : mBase, mSymbols);
            const int lsym = symbolOf(x.literals, lBase, lSymbols);
            // Reads go L, M, D: pushed in reverse.
            reversed.push_back(
                step(df, dStates, dSymbols, ds, dsState, dExtraBits[ds], x.distance - dBase[ds]));
            reversed.push_back(
                step(mf, mStates, mSymbols, msym, ms, mExtraBits[msym], x.match - mBase[msym]));
            reversed.push_back(
                step(lf, lStates, lSymbols, lsym, ls, lExtraBits[lsym], x.literals - lBase[lsym]));
        }
        lmdReads.assign(reversed.rbegin(), reversed.rend());
        h.lState = std::uint16_t(ls);
        h.mState = std::uint16_t(ms);
        h.dState = std::uint16_t(dsState);
        QByteArray lmdPayload = pack(lmdReads, h.lmdBits);
        h.literalPayloadBytes = std::uint32_t(litPayload.size());
        h.lmdPayloadBytes = std::uint32_t(lmdPayload.size());

        QByteArray out = packed ? packedHeader(h) : plainHeader(h);
        out += litPayload;
        out += lmdPayload;
        return out;
    }

    static void put32(QByteArray& out, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.append(char(v >> (8 * i)));
    }
    static void put16(QByteArray& out, std::uint16_t v) {
        out.append(char(v));
        out.append(char(v >> 8));
    }
    static void put64(QByteArray& out, std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            out.append(char(v >> (8 * i)));
    }

private:
    struct Piece {
        std::uint32_t bits = 0;
        int count = 0;
    };

    static int symbolOf(std::uint32_t v, const std::uint32_t* base, int n) {
        for (int s = n - 1; s >= 0; --s)
            if (base[s] <= v) return s;
        return 0;
    }

    static void normalize(const std::vector<int>& counts, int states, std::uint16_t* out) {
        const long total = [&] {
            long t = 0;
            for (int c : counts)
                t += c;
            return t;
        }();
        if (total == 0) return;
        int sum = 0;
        int biggest = 0;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            if (!counts[i]) continue;
            out[i] = std::uint16_t(std::max<long>(1, counts[i] * states / total));
            sum += out[i];
            if (out[i] > out[biggest] || !counts[std::size_t(biggest)]) biggest = int(i);
        }
        out[biggest] = std::uint16_t(out[biggest] + (states - sum));
    }

    // One symbol coded while stepping back from `state` (the state after it) to the state before.
    static Piece step(const std::uint16_t* freq, int states, int symbols, int s, std::uint32_t& state,
                      int extra, std::uint32_t value) {
        int start = 0;
        for (int i = 0; i < s; ++i)
            start += freq[i];
        const int f = freq[s];
        const int k = __builtin_clz(std::uint32_t(f)) - __builtin_clz(std::uint32_t(states));
        const int j0 = ((2 * states) >> k) - f;
        for (int j = 0; j < f; ++j) {
            const int bits = j < j0 ? k : k - 1;
            const int delta = j < j0 ? ((f + j) << k) - states : (j - j0) << (k - 1);
            if (int(state) >= delta && int(state) < delta + (1 << bits)) {
                Piece p{(std::uint32_t(state) - std::uint32_t(delta)) << extra | value, bits + extra};
                state = std::uint32_t(start + j);
                return p;
            }
        }
        (void)symbols;
        return {};
    }

    // Writes the reads so the last one sits lowest; eight zero bytes first so a reader may always
    // load ahead.
    static QByteArray pack(const std::vector<Piece>& reads, int& lastBits) {
        QByteArray out(8, '\0');
        std::uint64_t acc = 0;
        int count = 0;
        for (auto it = reads.rbegin(); it != reads.rend(); ++it) {
            acc |= std::uint64_t(it->bits) << count;
            count += it->count;
            while (count >= 8) {
                out.append(char(acc));
                acc >>= 8;
                count -= 8;
            }
        }
        if (count > 0) {
            out.append(char(acc));
            lastBits = count - 8;
        } else {
            lastBits = 0;
        }
        return out;
    }

    static QByteArray plainHeader(const LzfseEntropy::BlockHeader& h) {
        QByteArray out;
        put32(out, Lzfse::entropyV1Magic);
        put32(out, h.rawBytes);
        put32(out, h.literalPayloadBytes + h.lmdPayloadBytes);
        put32(out, h.literals);
        put32(out, h.matches);
        put32(out, h.literalPayloadBytes);
        put32(out, h.lmdPayloadBytes);
        put32(out, std::uint32_t(h.literalBits));
        for (auto s : h.literalState)
            put16(out, s);
        put32(out, std::uint32_t(h.lmdBits));
        put16(out, h.lState);
        put16(out, h.mState);
        put16(out, h.dState);
        for (auto f : h.frequencies)
            put16(out, f);
        out.append(2, '\0');
        return out;
    }

    static QByteArray packedHeader(const LzfseEntropy::BlockHeader& h) {
        QByteArray table;
        std::uint64_t acc = 0;
        int count = 0;
        for (std::uint16_t v : h.frequencies) {
            std::uint32_t code;
            int n;
            if (v < 2)
                code = v << 1, n = 2;
            else if (v < 4)
                code = 1 | (v - 2) << 2, n = 3;
            else if (v < 8)
                code = 3 | (v - 4) << 3, n = 5;
            else if (v < 24)
                code = 7 | (v - 8) << 4, n = 8;
            else
                code = 15 | (v - 24) << 4, n = 14;
            acc |= std::uint64_t(code) << count;
            count += n;
            while (count >= 8) {
                table.append(char(acc));
                acc >>= 8;
                count -= 8;
            }
        }
        if (count > 0) table.append(char(acc));
        const std::uint64_t headerSize = 32 + std::uint64_t(table.size());
        auto f = [](std::uint64_t v, int at) { return v << at; };
        QByteArray out;
        put32(out, Lzfse::entropyV2Magic);
        put32(out, h.rawBytes);
        put64(out, f(h.literals, 0) | f(h.literalPayloadBytes, 20) | f(h.matches, 40) |
                       f(std::uint64_t(h.literalBits + 7), 60));
        put64(out, f(h.literalState[0], 0) | f(h.literalState[1], 10) | f(h.literalState[2], 20) |
                       f(h.literalState[3], 30) | f(h.lmdPayloadBytes, 40) |
                       f(std::uint64_t(h.lmdBits + 7), 60));
        put64(out, headerSize | f(h.lState, 32) | f(h.mState, 42) | f(h.dState, 52));
        out += table;
        return out;
    }
};

} // namespace orvek::test
