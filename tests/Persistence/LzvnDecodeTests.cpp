// The LZVN decoder copies in whole chunks where a block has room and dispatches on opcode kinds; these
// tests hold it to a plain decoder that reads the format one byte at a time, over encoded texts,
// generated code with every opcode kind, and damaged code.
#include "Persistence/Lzfse.h"
#include "Persistence/Lzvn.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

using namespace orvek;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The format as written down, one output byte at a time, with the fast decoder's messages and the
// order in which it checks them.
std::string plainDecode(const Bytes& src, Bytes& out, std::size_t start, std::size_t end) {
    // s walks the code and d the output. d begins at start, not at 0, and distances are checked
    // against d, so a match may reach into output from before this block.
    std::size_t s = 0;
    std::size_t d = start;
    // Zero means that no distance has been set yet. The value lasts across opcodes until another
    // one replaces it.
    std::size_t distance = 0;
    const std::size_t n = src.size();
    for (;;) {
        if (s >= n) return "the LZVN code ends without its end opcode";
        const unsigned op = src[s];
        std::size_t literals = 0;
        std::size_t match = 0;
        // Both long forms are tested first: 0xF0 would otherwise pass the op > 0xE0 test and read
        // as 16 literals. The next byte counts from 16, which gives lengths of 16 to 271.
        if (op == 0xF0 || op == 0xE0) {
            // s < n holds here, so n - s cannot wrap.
            if (n - s < 2) return "an LZVN opcode is cut short";
            (op == 0xF0 ? match : literals) = std::size_t(src[s + 1]) + 16;
            s += 2;
        } else if (op > 0xF0) {
            match = op - 0xF0;
            s += 1;
        } else if (op > 0xE0) {
            literals = op - 0xE0;
            s += 1;
        } else if (op >> 4 == 0x7 || op >> 4 == 0xD) {
            // Rows 7 and D must be refused before the general form at the end, which would read
            // them as literals and a match.
            return "an LZVN opcode is undefined";
        } else if (op >> 5 == 0x5) {
            if (n - s < 3) return "an LZVN opcode is cut short";
            // The match length is split, three bits in the opcode and two at the bottom of the
            // next byte. For example A4 A1 0F has no literals, match (4 << 2 | 1) + 3 = 20 and
            // distance 0xA1 >> 2 | 0x0F << 6 = 40 + 960 = 1,000.
            literals = (op >> 3) & 3;
            match = ((op & 7) << 2 | (src[s + 1] & 3)) + 3;
            distance = std::size_t(src[s + 1] >> 2) | std::size_t(src[s + 2]) << 6;
            s += 3;
        } else if (op == 0x06) {
            // The empty string is success. The code may end only when the block is exactly full;
            // the zero bytes behind the end opcode are not looked at.
            return d == end ? std::string() : "the LZVN code ends before its block is complete";
        } else if (op == 0x0E || op == 0x16) {
            s += 1;
            continue;
        } else if ((op & 7) == 6 && op < 0x40) {
            // What gets here is 0x1E, 0x26, 0x2E, 0x36 and 0x3E, as 0x06, 0x0E and 0x16 were taken
            // above. From 0x40 up the same low bits mean the previous distance.
            return "an LZVN opcode is undefined";
        } else {
            literals = op >> 6;
            match = ((op >> 3) & 7) + 3;
            if ((op & 7) == 6) {
                s += 1;
            } else if ((op & 7) == 7) {
                if (n - s < 3) return "an LZVN opcode is cut short";
                distance = std::size_t(src[s + 1]) | std::size_t(src[s + 2]) << 8;
                s += 3;
            } else {
                if (n - s < 2) return "an LZVN opcode is cut short";
                // The low three bits are 0 to 5 here, since 6 and 7 pick the other forms, so the
                // largest distance is 5 << 8 | 255 = 0x5FF.
                distance = std::size_t(op & 7) << 8 | src[s + 1];
                s += 2;
            }
        }
        // Literals go out before the match, whose distance counts back from behind them. The input
        // bound is checked before the output bound, so code that breaks both gets the first
        // message, and the fast decoder has to agree.
        if (literals) {
            if (n - s < literals) return "LZVN literals run past the block";
            if (end - d < literals) return "LZVN output runs past the block's size";
            for (std::size_t i = 0; i < literals; ++i)
                out[d++] = src[s++];
        }
        if (match) {
            // d counts from the start of the buffer, so a distance equal to d reaches its first
            // byte and is allowed.
            if (distance == 0 || distance > d) return "an LZVN match reaches before the start of the output";
            if (end - d < match) return "LZVN output runs past the block's size";
            // Reading back bytes that this loop has just written is what makes a short distance
            // repeat: distance 1 fills the match with one value.
            for (std::size_t i = 0; i < match; ++i, ++d)
                out[d] = out[d - distance];
        }
    }
}

struct Outcome {
    // Empty when the decode succeeded.
    std::string fault;
    // Earlier output followed by the block, so comparing two of these also catches a write into
    // the earlier part.
    Bytes out;
};

// Both decoders into buffers of exactly the block's size behind `before`, so the sanitizer sees any
// write past the block and any read past the code.
Outcome fast(const Bytes& code, const Bytes& before, std::size_t size) {
    Outcome o{{}, Bytes(before.size() + size)};
    std::copy(before.begin(), before.end(), o.out.begin());
    // A vector that grew by push_back may own spare room past its end. The copy is allocated for
    // the size alone, so a read past the last byte leaves the allocation.
    const Bytes exact(code);
    o.fault = Lzvn::decode(exact.data(), exact.size(), o.out.data(), before.size(), o.out.size());
    return o;
}

Outcome plain(const Bytes& code, const Bytes& before, std::size_t size) {
    Outcome o{{}, before};
    o.out.resize(before.size() + size);
    o.fault = plainDecode(code, o.out, before.size(), o.out.size());
    return o;
}

// Writes valid LZVN code with every opcode kind, keeping each distance inside what is already out.
class CodeWriter {
public:
    explicit CodeWriter(std::size_t before)
        : produced(before) {}

    void literals(const Bytes& text) {
        // Takes 1 to 271 bytes. An empty list would write 0xE0, which announces a length byte, and
        // 271 - 16 = 255 is the most that byte holds.
        const std::size_t n = text.size();
        if (n < 16) {
            put(0xE0 | unsigned(n));
        } else {
            put(0xE0);
            put(unsigned(n - 16));
        }
        code.insert(code.end(), text.begin(), text.end());
        produced += n;
    }
    // LLMMMDDD DDDDDDDD: distance under 0x600, match up to the cap its literal count leaves.
    void small(const Bytes& lits, unsigned match, unsigned distance) {
        // Without literals, match 5 at distance 0x123 gives 2 << 3 | 1 = 0x11 and then 0x23.
        put(unsigned(lits.size()) << 6 | (match - 3) << 3 | distance >> 8);
        put(distance & 0xFF);
        finish(lits, match);
    }
    // LLMMM111 DDDDDDDD DDDDDDDD
    void large(const Bytes& lits, unsigned match, unsigned distance) {
        put(unsigned(lits.size()) << 6 | (match - 3) << 3 | 7);
        put(distance & 0xFF);
        put(distance >> 8);
        finish(lits, match);
    }
    // 101LLMMM DDDDDDMM DDDDDDDD: match 3 to 34, distance under 0x4000.
    void medium(const Bytes& lits, unsigned match, unsigned distance) {
        // The reverse of the split in plainDecode: match 20 gives m = 17, so 4 goes into the
        // opcode and 1 below the distance.
        const unsigned m = match - 3;
        put(0xA0 | unsigned(lits.size()) << 3 | m >> 2);
        const unsigned word = distance << 2 | (m & 3);
        put(word & 0xFF);
        put(word >> 8);
        finish(lits, match);
    }
    // LLMMM110 with one to three literals, at the previous distance.
    void previous(const Bytes& lits, unsigned match) {
        // Without literals this would collide with other opcodes: match 3 would come out as 0x06,
        // the end opcode, and match 4 as 0x0E, a no-op.
        put(unsigned(lits.size()) << 6 | (match - 3) << 3 | 6);
        finish(lits, match);
    }
    // 1111MMMM or 11110000 MMMMMMMM, at the previous distance.
    void match(unsigned length) {
        // Takes 1 to 271. A length of 0 would write 0xF0, the long form, without its second byte.
        if (length < 16) {
            put(0xF0 | length);
        } else {
            put(0xF0);
            put(length - 16);
        }
        produced += length;
    }
    void nop(bool first) { put(first ? 0x0E : 0x16); }
    void end() {
        put(0x06);
        code.insert(code.end(), 7, 0);
    }

    Bytes code;
    // Total output so far with the earlier output counted in; distances are drawn against it.
    std::size_t produced;

private:
    void put(unsigned b) { code.push_back(std::uint8_t(b)); }
    // Has to follow the opcode's own bytes, as the format puts the literals right behind them.
    // Literals and match are then counted together.
    void finish(const Bytes& lits, unsigned match) {
        code.insert(code.end(), lits.begin(), lits.end());
        produced += lits.size() + match;
    }
};

// Longest match by literal count in the small, large and previous-distance forms. A longer one
// would run into another row: with one literal a length field of 6 gives 0x70, which is undefined;
// with two, 4 gives 0xA0, the medium form; with three, 2 gives 0xD0. Without literals the whole
// field is free, hence 3 + 7 = 10.
constexpr unsigned cap[4] = {10, 8, 6, 4};

Bytes someText(QRandomGenerator& random, std::size_t n) {
    static const char alphabet[] = "SELECT o.OrderID FROM Sales.Orders WHERE @v = 1;\n-- retry_7: GOTO [x]";
    Bytes out(n);
    // sizeof counts the terminating NUL, which the - 1 keeps out of the draw.
    for (auto& b : out)
        b = std::uint8_t(alphabet[random.bounded(int(sizeof alphabet - 1))]);
    return out;
}

// A distance that reaches inside what is out, weighted toward the overlapping ones under a chunk.
unsigned someDistance(QRandomGenerator& random, std::size_t produced, unsigned limit) {
    // limit is exclusive, and at least one byte must be out, or there is no distance to draw. With
    // 5 bytes out, the first three cases all draw from 1 to 5.
    const unsigned most = unsigned(std::min<std::size_t>(produced, limit - 1));
    switch (random.bounded(4)) {
    case 0:
        return 1 + random.bounded(std::min(7u, most));
    case 1:
        return 1 + random.bounded(std::min(15u, most));
    case 2:
        return 1 + random.bounded(std::min(64u, most));
    default:
        return 1 + random.bounded(most);
    }
}

struct Block {
    Bytes code;
    Bytes before; // earlier output matches may reach into
    // Bytes that the code itself yields, without before.
    std::size_t size = 0;
};

// Generated code of `ops` opcodes after `before` bytes of earlier output; kinds drawn at random.
Block generatedCode(quint32 seed, int ops, std::size_t before, bool endOnMatch) {
    QRandomGenerator random(seed);
    CodeWriter w(before);
    // With nothing out yet a match would have no byte to copy, so the code opens with 1 to 20
    // literals.
    if (before == 0) w.literals(someText(random, 1 + random.bounded(20)));
    // Earlier output supplies bytes but no distance, so opcodes that reuse the previous one must
    // wait until a match has set it. A draw that comes too early writes nothing, and fewer than
    // ops opcodes may come out.
    bool distanceSet = false;
    for (int i = 0; i < ops; ++i) {
        const Bytes lits = someText(random, random.bounded(4));
        const unsigned l = unsigned(lits.size());
        switch (random.bounded(9)) {
        case 0:
            // Half the draws stay at 1 to 15 bytes, the short form; the others go up to 271 and so
            // cross into the long one.
            w.literals(someText(random, 1 + random.bounded(random.bounded(2) ? 15 : 271)));
            break;
        case 1:
            // The length runs from 3 to cap[l], which is 3 to 8 with one literal. The distance is
            // drawn from produced + l, because the literals are out before the match copies.
            w.small(lits, 3 + random.bounded(cap[l] - 2), someDistance(random, w.produced + l, 0x600));
            distanceSet = true;
            break;
        case 2:
            w.large(lits, 3 + random.bounded(cap[l] - 2), someDistance(random, w.produced + l, 0x10000));
            distanceSet = true;
            break;
        case 3:
            // The medium form has five length bits whatever the literal count, so cap does not
            // apply and the match goes up to 34.
            w.medium(lits, 3 + random.bounded(32), someDistance(random, w.produced + l, 0x4000));
            distanceSet = true;
            break;
        case 4:
            if (distanceSet && l > 0) w.previous(lits, 3 + random.bounded(cap[l] - 2));
            break;
        case 5:
        case 6:
            if (distanceSet) w.match(1 + random.bounded(random.bounded(2) ? 15 : 271));
            break;
        case 7:
            w.nop(random.bounded(2) == 0);
            break;
        default:
            // Adds more matches at distances 1 to 7, which often overlap their own output.
            w.small({}, 3 + random.bounded(8), someDistance(random, w.produced, 8));
            distanceSet = true;
            break;
        }
    }
    if (endOnMatch) { // a run closer than a chunk, reaching the block's last byte
        w.small({}, 10, someDistance(random, w.produced, 8));
        w.match(1 + random.bounded(15));
    }
    w.end();
    // before stays empty in the result. A caller that asked for earlier output has to supply that
    // many bytes itself when it decodes.
    return {w.code, {}, w.produced - before};
}

Bytes toBytes(const QByteArray& a) {
    return Bytes(a.begin(), a.end());
}

QByteArray scripts(qsizetype size) {
    QByteArray text;
    for (int n = 0; text.size() < size; ++n) {
        text += "-- Procedure " + QByteArray::number(n) + "\nCREATE OR ALTER PROCEDURE dbo.usp_Job" +
                QByteArray::number(n % 13) + "\n    @Limit int = " + QByteArray::number(n * 7919 % 100000) +
                "\nAS\nBEGIN\n    SET NOCOUNT ON;\n    DECLARE @sql nvarchar(max) = N'UPDATE dbo.T SET c = c "
                "+ 1';\n"
                "    EXEC sys.sp_executesql @sql;\nretry_" +
                QByteArray::number(n) + ":\n    IF @@ROWCOUNT = 0 GOTO retry_" + QByteArray::number(n) +
                ";\nEND\nGO\n\n";
    }
    text.truncate(size);
    return text;
}

// Gives bare LZVN code without the Lzfse block header, so the decoded size has to travel beside
// it.
Block encoded(const QByteArray& text) {
    QByteArray code;
    Lzvn::encode(reinterpret_cast<const std::uint8_t*>(text.constData()), std::size_t(text.size()), code);
    return {toBytes(code), {}, std::size_t(text.size())};
}

} // namespace

TEST(Lzvn, ChunkedDecodingMatchesThePlainDecoderOnEncodedTexts) {
    QByteArray spaces(5000, ' ');
    QByteArray pairs;
    for (int i = 0; i < 3000; ++i)
        pairs += i % 500 < 250 ? "ab" : "abcdefg"; // distances two and seven, long runs of them
    QByteArray periods;
    // Period p fills 40 * p bytes, so the pattern holds for 39 repeats after its first appearance
    // before the next one starts.
    for (int period = 1; period <= 17; ++period)
        for (int i = 0; i < 40 * period; ++i)
            periods += char('a' + i % period); // every overlapping distance, then a few over a chunk
    const QByteArray cases[] = {
        "SELECT 1;",
        "GO\nGO\nGO\nGO\nGO\nGO\n",
        scripts(300),
        scripts(70000),
        scripts((1 << 20) + 4099), // two blocks: matches reach into the first
        spaces,
        spaces + "x",
        "x" + spaces,
        pairs,
        periods,
        periods + periods.right(16), // a match right at the end of the output
    };
    for (const QByteArray& data : cases) {
        const Block b = encoded(data);
        const Outcome f = fast(b.code, b.before, b.size);
        EXPECT_EQ(f.fault, "") << data.left(40).toStdString();
        EXPECT_TRUE(f.out == toBytes(data)) << data.left(40).toStdString();
        // The text itself was the first yardstick. Holding the plain decoder to the same bytes
        // shows it to be right where the answer is known, before other tests rely on it.
        EXPECT_TRUE(f.out == plain(b.code, b.before, b.size).out) << data.left(40).toStdString();
        // The same data again through the container, which splits the text over 1 MB into blocks
        // where the calls above used one.
        const auto back = Lzfse::decode(Lzfse::encode(data));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, data);
    }
}

TEST(Lzvn, ChunkedDecodingMatchesThePlainDecoderOnEveryOpcodeKind) {
    struct Case {
        quint32 seed;
        int ops;
        std::size_t before; // earlier output matches may reach into
        bool endOnMatch;
    };
    // The 70,000 bytes of earlier output let two-byte distances take their full range, up to
    // 65,535, from the first opcode on.
    const Case cases[] = {
        {1, 1, 0, false},  {2, 3, 0, true},    {3, 40, 0, false},       {4, 40, 0, true},
        {5, 400, 0, true}, {6, 2000, 0, true}, {7, 2000, 70000, false}, {8, 300, 20, true},
    };
    for (const Case& c : cases) {
        QRandomGenerator random(c.seed + 100);
        // Must be as long as the before given to generatedCode, which drew its distances on that
        // promise.
        const Bytes before = someText(random, c.before);
        const Block b = generatedCode(c.seed, c.ops, c.before, c.endOnMatch);
        const Outcome p = plain(b.code, before, b.size);
        // A fault here means that the generator wrote invalid code, so the test stops before the
        // fast decoder is judged on it.
        ASSERT_EQ(p.fault, "") << c.seed;
        const Outcome f = fast(b.code, before, b.size);
        EXPECT_EQ(f.fault, "") << c.seed;
        EXPECT_TRUE(f.out == p.out) << c.seed;
    }
}

TEST(Lzvn, DamagedCodeFailsAsThePlainDecoderDoes) {
    std::vector<Block> blocks = {encoded(scripts(3000)), encoded(QByteArray(300, '-'))};
    for (quint32 seed : {11u, 12u, 13u})
        blocks.push_back(generatedCode(seed, 60, 0, seed != 12));
    for (const Block& b : blocks) {
        auto same = [&](const Bytes& code, std::size_t size, const char* what, std::size_t at) {
            const Outcome f = fast(code, b.before, size);
            const Outcome p = plain(code, b.before, size);
            EXPECT_EQ(f.fault, p.fault) << what << " " << at;
            // After a fault the two may have written different amounts, so the output is compared
            // only when the plain decoder succeeded.
            if (p.fault.empty()) {
                EXPECT_TRUE(f.out == p.out) << what << " " << at;
            }
        };
        // Each length from nothing to one byte short. A cut inside the zeros behind the end opcode
        // is no fault to the plain decoder, so the fast one must accept it as well.
        for (std::size_t n = 0; n < b.code.size(); ++n)
            same(Bytes(b.code.begin(), b.code.begin() + std::ptrdiff_t(n)), b.size, "cut at", n);
        for (std::size_t i = 0; i < b.code.size(); ++i) {
            // In most opcodes the bits fall into different fields: the low three, the match
            // length, and the literal count or row. In an operand byte they change a distance, a
            // length or a literal.
            for (unsigned bit : {0x01u, 0x08u, 0x40u, 0x80u}) {
                Bytes damaged = b.code;
                damaged[i] ^= std::uint8_t(bit);
                same(damaged, b.size, "flipped", i);
            }
        }
        // Claims below the true size must stop the output at its bound; those above it meet the
        // end opcode too early. These blocks hold at least one byte, so b.size - 1 does not wrap.
        for (std::size_t size : {std::size_t(0), b.size / 2, b.size - 1, b.size + 1, b.size + 40})
            same(b.code, size, "claimed size", size);
    }
}
