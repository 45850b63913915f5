/*
 * Drives the Lzfse encoder and decoder with three sorts of stream: what the encoder writes, blocks
 * assembled byte by byte, and valid streams cut short or damaged. Small helpers build headers,
 * payloads and repeatable test data; a test joins blocks with + and closes them with endBlock().
 * The whole-stream decode is the yardstick for decodeByBlocks(), which gathers the pieces handed
 * to a sink so that the two results can be compared. Test data comes from fixed seeds and
 * counters, so a failure repeats from run to run.
 */
#include "LzfseBlockBuilder.h"
#include "Persistence/Lzfse.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <expected>
#include <vector>

using namespace orvek;
using namespace orvek::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Repeats one procedure template, changing the batch number, the name and one constant, so the
// text compresses well without being a plain run. The result depends on size alone, and truncate()
// cuts it to exactly that many bytes, often in the middle of a statement.
QByteArray scriptText(qsizetype size) {
    QByteArray text;
    int n = 0;
    while (text.size() < size) {
        text += "-- refresh the totals of batch " + QByteArray::number(n) + "\n";
        text += "CREATE OR ALTER PROCEDURE dbo.usp_Refresh" + QByteArray::number(n % 97) +
                " @From date, @To date\nAS\nBEGIN\n    SET NOCOUNT ON;\n";
        text += "    DECLARE @sql nvarchar(max) = N'SELECT o.OrderID, o.Total FROM Sales.Orders AS o WHERE "
                "o.Placed >= @f';\n";
        text += "    EXEC sys.sp_executesql @sql, N'@f date', @f = @From;\nretry:\n    UPDATE t SET t.Total "
                "= t.Total + " +
                QByteArray::number(n * 7919 % 10007) +
                " FROM dbo.Totals AS t;\n    IF @@ROWCOUNT = 0 GOTO retry;\nEND\nGO\n";
        ++n;
    }
    text.truncate(size);
    return text;
}

// The same size and seed give the same bytes, so two calls can stand for one buffer. Uniform bytes
// have next to no repeats of their own; tests get a match at a known distance by appending such a
// buffer to itself.
QByteArray randomBytes(qsizetype size, quint32 seed) {
    QRandomGenerator random(seed);
    QByteArray out(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char(random.bounded(256));
    return out;
}

// Writes the magic and then each word with put32. A stored block passes one word, its size; an
// LZVN block passes two; an end block passes none and is four bytes long.
QByteArray header(quint32 magic, std::initializer_list<quint32> words) {
    QByteArray out;
    LzfseBlockBuilder::put32(out, magic);
    for (quint32 w : words)
        LzfseBlockBuilder::put32(out, w);
    return out;
}

// raw is what the block claims to decode to and is not derived from code, so a test can claim too
// much or too little. The payload length always follows code.
QByteArray lzvnBlock(quint32 raw, const QByteArray& code) {
    return header(Lzfse::lzvnMagic, {raw, quint32(code.size())}) + code;
}

QByteArray endBlock() {
    return header(Lzfse::endMagic, {});
}

// Takes ints because a value such as 0xE3 would be a narrowing error in a braced list of signed
// chars; the cast keeps the low eight bits.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// The block-by-block decode's output joined, and the longest piece it handed on at once.
struct ByBlocks {
    // Holds the error instead when the decode failed, whatever pieces had been delivered by then.
    std::expected<QByteArray, LzfseError> out;
    qsizetype longestPiece = 0;
    int pieces = 0;
};

ByBlocks decodeByBlocks(QByteArrayView stream, qsizetype limit = Lzfse::defaultOutputLimit) {
    ByBlocks result;
    QByteArray joined;
    // Output goes to the sink while the decode is still running, so pieces may arrive before a
    // fault is found. On failure joined is dropped and the error alone is kept, since the
    // whole-stream decode returns no bytes with an error either.
    const auto done = Lzfse::decodeBlocks(
        stream,
        [&](QByteArrayView piece) {
            joined += piece;
            result.longestPiece = std::max(result.longestPiece, piece.size());
            ++result.pieces;
            // True asks for the next piece; false would end the decode early and still count as
            // success.
            return true;
        },
        limit);
    if (done)
        result.out = joined;
    else
        result.out = std::unexpected(done.error());
    return result;
}

} // namespace

TEST(Lzfse, BlockByBlockDecodeGivesTheWholeDecodesBytesAndErrors) {
    // Matches reaching into earlier blocks, up to the farthest distance an entropy block can code,
    // over stored, LZVN and entropy blocks; and the faults of each kind at the same offsets.
    const QByteArray far = randomBytes(300000, 5);
    // The match starts at output offset 300,000 and reads from 300,000 - 262,139 = 37,861, well
    // inside the stored block, so its source exists even at the largest distance.
    QByteArray farMatch = header(Lzfse::storedMagic, {quint32(far.size())}) + far;
    farMatch += LzfseBlockBuilder().build(true, 40, {}, {{0, 40, 262139}});
    QByteArray farRepeat = randomBytes(40000, 7);
    farRepeat += farRepeat;
    // One byte too far: 1,000 bytes are out and the distance is 1,001, so the match would start
    // just before the output.
    QByteArray pastHistory = header(Lzfse::storedMagic, {1000}) + far.left(1000);
    pastHistory += LzfseBlockBuilder().build(true, 4, {}, {{0, 4, 1001}});
    const QByteArray tail = bytes({0x06, 0, 0, 0, 0, 0, 0, 0});
    struct Case {
        const char* name;
        QByteArray stream;
        qsizetype limit = Lzfse::defaultOutputLimit;
    };
    // chopped(4) takes off the end marker, which leaves the stream open or lets another block be
    // joined on. chopped(100) takes the marker and 96 bytes of the block before it. With a limit
    // of 2 MB + 1 byte, two full blocks fit and the third goes over, which puts the fault after
    // output has already been delivered.
    const Case cases[] = {
        {"empty stream", endBlock()},
        {"several LZVN blocks", Lzfse::encode(scriptText(3 * 1024 * 1024 + 17))},
        {"stored blocks", Lzfse::encode(scriptText(2 * 1024 * 1024 + 5), Lzfse::Method::stored)},
        {"a long-distance repeat", Lzfse::encode(farRepeat)},
        {"the farthest match, into the block before", farMatch + endBlock()},
        {"a match before the output", pastHistory + endBlock()},
        {"no end marker", Lzfse::encode(scriptText(1 << 20)).chopped(4)},
        {"a block cut short", Lzfse::encode(scriptText(3 << 20)).chopped(100)},
        {"a damaged opcode in the second block",
         Lzfse::encode(scriptText(1 << 20)).chopped(4) + lzvnBlock(1, bytes({0x70}) + tail) + endBlock()},
        {"past the limit in the third block", Lzfse::encode(scriptText(3 << 20)), (2 << 20) + 1},
        {"a claimed huge block", lzvnBlock(0xFFFFFFF0u, bytes({0xE1, 'a', 0xF0, 0xFF})) + endBlock(),
         1 << 20},
    };
    for (const Case& c : cases) {
        const auto whole = Lzfse::decode(c.stream, c.limit);
        const ByBlocks pieces = decodeByBlocks(c.stream, c.limit);
        // Both decodes must agree on success before either result is dereferenced, hence ASSERT
        // here and EXPECT below.
        ASSERT_EQ(pieces.out.has_value(), whole.has_value()) << c.name;
        if (whole) {
            // Compared inside EXPECT_TRUE so that a mismatch prints the case name and not
            // megabytes of data.
            EXPECT_TRUE(*pieces.out == *whole) << c.name;
            // Never more than one block in hand: the writer's blocks are at most 1 MB.
            EXPECT_LE(pieces.longestPiece, qsizetype(1) << 20) << c.name;
        } else {
            EXPECT_EQ(pieces.out.error(), whole.error())
                << c.name << ": " << whole.error().text.toStdString();
        }
    }
    // The loop would also pass if both decoders were wrong in the same way, so the two distance
    // cases are pinned to their outcome here.
    EXPECT_TRUE(Lzfse::decode(farMatch + endBlock()).has_value());
    EXPECT_FALSE(Lzfse::decode(pastHistory + endBlock()).has_value());
    // 3 MB at no more than 1 MB a piece needs at least three calls of the sink.
    EXPECT_GT(decodeByBlocks(Lzfse::encode(scriptText(3 << 20))).pieces, 2);

    // A sink that has seen enough ends the decode there, without a fault.
    const QByteArray stream = Lzfse::encode(scriptText(3 << 20)).chopped(4); // damaged past the first block
    int taken = 0;
    // ++taken < 1 is false on the first call, so the sink refuses more after one piece. The
    // missing end marker would be an error if the decoder went on, so success shows that it
    // stopped.
    const auto stopped = Lzfse::decodeBlocks(stream, [&](QByteArrayView) { return ++taken < 1; });
    EXPECT_TRUE(stopped.has_value());
    EXPECT_EQ(taken, 1);
}

TEST(Lzfse, RoundTripsThroughBothEncodings) {
    QByteArray runs(300000, 'a');
    QByteArray farRepeat = randomBytes(40000, 7);
    farRepeat += farRepeat; // a match 40,000 bytes back: the long-distance opcode
    QByteArray nearRepeat = randomBytes(5000, 9);
    nearRepeat += nearRepeat; // 5,000 back: the medium-distance opcode
    const QByteArray cases[] = {
        {},
        "x",
        "abcabcabcabcabcabcabc",
        scriptText(1000),
        scriptText(3 * 1024 * 1024 + 17), // several blocks
        randomBytes(70000, 3),            // does not compress: stored
        runs,
        farRepeat,
        nearRepeat,
    };
    for (const QByteArray& data : cases) {
        // Stored is asked for as well, so the inputs that compress also pass through plain blocks.
        for (auto method : {Lzfse::Method::lzvn, Lzfse::Method::stored}) {
            const QByteArray packed = Lzfse::encode(data, method);
            const auto back = Lzfse::decode(packed);
            // The text after << is evaluated when the check fails, which is when error() may be
            // read.
            ASSERT_TRUE(back.has_value()) << data.size() << " " << back.error().text.toStdString();
            EXPECT_EQ(*back, data) << data.size();
        }
    }
    // The buffer starts with unrelated text and is reused through sizes that grow and shrink
    // (300,000, then 80,000, then 10,000). decodeInto must replace the content, not add to it: the
    // first case is empty and has to leave the buffer empty.
    QByteArray reused = "left over from before";
    for (const QByteArray& data : cases) {
        ASSERT_TRUE(Lzfse::decodeInto(Lzfse::encode(data), reused).has_value());
        EXPECT_EQ(reused, data);
    }
    const QByteArray text = scriptText(1 << 20);
    EXPECT_LT(Lzfse::encode(text).size(), text.size() / 4);
    // One match opcode covers at most 16 + 255 = 271 bytes and takes two bytes of code, so 300,000
    // equal bytes need about 1,108 opcodes, or 2,216 bytes. The bound leaves room for the headers
    // and the start of the run.
    EXPECT_LT(Lzfse::encode(runs).size(), 3000);
    // Data that does not compress may grow by its framing alone: eight bytes of stored header and
    // four of end marker.
    EXPECT_LE(Lzfse::encode(randomBytes(70000, 3)).size(), 70000 + 12);
}

// A stream made from pieces is the stream of the pieces joined, however they cut its blocks.
TEST(Lzfse, AnEncoderFedPiecesMakesTheStreamOfTheWhole) {
    // The 3,216,033 bytes make three full 1 MB blocks and a last one of 70,305. The third block
    // starts with five bytes of text and is otherwise random; the last starts with 305 random
    // bytes before its text.
    QByteArray data = scriptText(2 * 1024 * 1024 + 5);
    data += randomBytes(1024 * 1024 + 300, 11); // a block that is stored
    data += scriptText(70000);
    // Each list is cycled until the data is used up. {3 << 20} gives one piece of three whole
    // blocks and then a second, clipped to the remaining 70,305 bytes.
    const std::vector<qsizetype> cuts[] = {
        {data.size()},                         // one piece
        {1, 7, 65536, 1 << 20, (1 << 20) + 3}, // pieces across block ends
        {(1 << 20) - 1, 1, 1 << 20},           // ending a block exactly
        {3 << 20},                             // past the data's end
    };
    for (auto method : {Lzfse::Method::lzvn, Lzfse::Method::stored})
        for (const auto& sizes : cuts) {
            Lzfse::Encoder encoder(method);
            qsizetype at = 0;
            for (std::size_t i = 0; at < data.size(); ++i) {
                // The clip keeps sliced() within the data, which is its precondition, and makes
                // the loop end exactly at data.size().
                const qsizetype n = std::min(sizes[i % sizes.size()], data.size() - at);
                encoder.add(QByteArrayView(data).sliced(at, n));
                at += n;
            }
            // Has to be read before finish(), which writes out the pending short block and the end
            // marker.
            const qsizetype blocksSoFar = encoder.size();
            const QByteArray stream = encoder.finish();
            EXPECT_EQ(stream, Lzfse::encode(data, method)) << sizes.size();
            EXPECT_LT(blocksSoFar, stream.size()); // the last short block waited for the end
        }
}

TEST(Lzfse, DecodesHandBuiltLzvnOpcodes) {
    struct Case {
        const char* name;
        QByteArray code;
        QByteArray expected;
    };
    // The end opcode 0x06 and the seven zero bytes that fill it up to eight.
    const QByteArray tail = bytes({0x06, 0, 0, 0, 0, 0, 0, 0});
    QByteArray longLiteral(40, 'q');
    // The short forms keep the count in the low four bits: 0xE3 is three literals, 0xF5 a
    // five-byte match. The long forms 0xE0 and 0xF0 add 16 to the next byte, so 24 stands for 40
    // and 0x04 for 20. The large match case adds up to 24 bytes: one literal, three bytes at
    // distance 1, then twenty at that same distance.
    const Case cases[] = {
        {"small literal", bytes({0xE3, 'a', 'b', 'c'}) + tail, "abc"},
        {"large literal", bytes({0xE0, 40 - 16}) + longLiteral + tail, longLiteral},
        // 01 001 000 and distance 2: the literal "b", then four bytes from two back
        {"small distance", bytes({0xE1, 'a', 0x48, 0x02, 'b'}) + tail, "ababab"},
        // 101 LL=01 MMM=000, word = distance 2 << 2 | 1: match 3+1 = 4
        {"medium distance", bytes({0xE1, 'x', 0xA8, 0x09, 0x00, 'y'}) + tail, "xyxyxy"},
        // LL=00 MMM=001 111: match 4 at distance 3
        {"large distance", bytes({0xE3, 'a', 'b', 'c', 0x0F, 0x03, 0x00}) + tail, "abcabca"},
        // five bytes from two back, then 01 000 110: the literal "z" and three bytes from two back
        {"previous distance", bytes({0xE2, 'a', 'b', 0x10, 0x02, 0x46, 'z'}) + tail, "abababazaza"},
        {"small match", bytes({0xE2, 'a', 'b', 0x00, 0x02, 0xF5}) + tail, "ababababab"},
        {"large match", bytes({0xE1, 'k', 0x00, 0x01, 0xF0, 0x04}) + tail, QByteArray(1 + 3 + 20, 'k')},
        {"no-ops", bytes({0x0E, 0xE1, 'n', 0x16}) + tail, "n"},
    };
    for (const Case& c : cases) {
        // The claimed size comes from the expected text, so a wrong length in a case shows up as a
        // decode error, not as a mismatch.
        const QByteArray stream = lzvnBlock(quint32(c.expected.size()), c.code) + endBlock();
        const auto out = Lzfse::decode(stream);
        ASSERT_TRUE(out.has_value()) << c.name << ": " << out.error().text.toStdString();
        EXPECT_EQ(*out, c.expected) << c.name;
    }
}

TEST(Lzfse, DecodesEntropyBlocksOfBothHeaderForms) {
    const QByteArray expected = "SELECT SELECT SELECT * FROM t; FROM t; F";
    // These 16 bytes are shared out as 7 + 9 literals; with the match lengths 14, 8 and 2 they
    // make the 40 bytes expected.
    const QByteArray literals = "SELECT * FROM t;";
    const std::vector<Lmd> lmds = {
        {7, 14, 7}, // "SELECT ", then 14 bytes from 7 back
        {9, 8, 8},  // "* FROM t;", then " FROM t;" from 8 back
        {0, 2, 0},  // two more bytes at the same distance
    };
    for (bool packed : {false, true}) {
        const QByteArray block = LzfseBlockBuilder().build(packed, quint32(expected.size()), literals, lmds);
        const auto out = Lzfse::decode(block + endBlock());
        ASSERT_TRUE(out.has_value()) << packed << ": " << out.error().text.toStdString();
        EXPECT_EQ(*out, expected) << packed;
    }
}

TEST(Lzfse, DecodesLongEntropyBlocksWithEveryValueRange) {
    // Lengths and distances from each extra-bit range, over text long enough to reach them.
    const QByteArray text = scriptText(300000);
    std::vector<Lmd> lmds;
    QByteArray literals;
    QByteArray expected;
    QRandomGenerator random(11);
    qsizetype at = 0;
    std::uint32_t previous = 0;
    // A pass takes at most 315 bytes of text, so stopping 3,000 short of the end means that mid()
    // returns the full l bytes each time.
    while (at < text.size() - 3000) {
        // The upper bounds are exclusive: the lengths go up to 315 and 2,359, the largest the
        // format can code.
        const std::uint32_t l = random.bounded(1, 316);
        const std::uint32_t m = random.bounded(0, 2360);
        literals += text.mid(at, l);
        expected += text.mid(at, l);
        // Drawn after the literals are appended, because the match starts behind them. The range
        // is 1 to what is out, capped at 250,000, so it never reaches before the output.
        std::uint32_t d =
            std::uint32_t(random.bounded(1, int(std::min<qsizetype>(expected.size(), 250000)) + 1));
        // About a quarter of the records repeat the last distance, which chance would seldom do.
        // previous is 0 until the first record is made, and that value must not be used.
        if (random.bounded(4) == 0 && previous) d = previous;
        // One byte at a time, since a match may overlap what it writes: size() grows with each
        // append, so with d = 2 and m = 4 "ab" becomes "ababab".
        for (std::uint32_t k = 0; k < m; ++k)
            expected.append(expected[expected.size() - d]);
        // Zero stands for the distance of the record before, and is also written when the draw
        // happens to hit the same value. previous moves on even if the match length is 0, so the
        // decoder has to remember the distance of such a record too.
        lmds.push_back({l, m, d == previous ? 0u : d});
        previous = d;
        at += l;
    }
    for (bool packed : {false, true}) {
        const QByteArray block = LzfseBlockBuilder().build(packed, quint32(expected.size()), literals, lmds);
        const auto out = Lzfse::decode(block + endBlock());
        ASSERT_TRUE(out.has_value()) << packed << ": " << out.error().text.toStdString();
        EXPECT_TRUE(*out == expected) << packed;
    }
}

TEST(Lzfse, MixedBlocksShareOneOutputWindow) {
    const QByteArray first = "stored words ";
    QByteArray stream = header(Lzfse::storedMagic, {quint32(first.size())}) + first;
    // An LZVN block whose match reaches into the stored block before it.
    stream += lzvnBlock(6, bytes({3 << 3, 13, 0x06, 0, 0, 0, 0, 0, 0, 0}));
    // The match length is 0, so this record just emits its three literals.
    stream += LzfseBlockBuilder().build(true, 3, "end", {{3, 0, 1}});
    stream += endBlock();
    stream += "trailing bytes after the end marker are not read";
    const auto out = Lzfse::decode(stream);
    ASSERT_TRUE(out.has_value()) << out.error().text.toStdString();
    EXPECT_EQ(*out, "stored words storedend");
    // A lone end marker is a valid stream with no output, whereas input of zero bytes is an error
    // in DamagedInputFailsCleanly.
    const auto empty = Lzfse::decode(endBlock());
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
}

TEST(Lzfse, EntropyBlockWithoutLiteralsCopiesOnlyMatches) {
    // A block of matches alone reaching into the block before it: its literal list is empty, and
    // no literal bytes are copied for any of its matches.
    const QByteArray first = "ab";
    for (bool packed : {false, true}) {
        QByteArray stream = header(Lzfse::storedMagic, {quint32(first.size())}) + first;
        // Four bytes from two back give "abab", then distance 0 repeats the two for "aba". The
        // block claims its own 7 bytes; the stored "ab" brings the output to 9.
        stream += LzfseBlockBuilder().build(packed, 7, {}, {{0, 4, 2}, {0, 3, 0}});
        stream += endBlock();
        const auto out = Lzfse::decode(stream);
        ASSERT_TRUE(out.has_value()) << packed << ": " << out.error().text.toStdString();
        EXPECT_EQ(*out, "ababababa") << packed;
    }
}

TEST(Lzfse, DamagedInputFailsCleanly) {
    const QByteArray tail = bytes({0x06, 0, 0, 0, 0, 0, 0, 0});
    // Built with packed false, whose header has its fields at fixed offsets; the edits at 32, 33
    // and 50 depend on that.
    const QByteArray good = LzfseBlockBuilder().build(false, 4, "abcd", {{4, 0, 1}});
    QByteArray badState = good;
    badState[32] = char(0xFF); // literal state 0 = 0x3FF... high byte set: out of range
    // Read low byte first, the pair is now 0x7FFF, or 32,767, where a literal state has to be
    // below 1,024.
    badState[33] = char(0x7F);
    QByteArray badFrequencies = good;
    badFrequencies[50] = char(0xFF); // L frequency far above its 64 states
    struct Case {
        const char* name;
        QByteArray stream;
    };
    // In the distance cases one byte is out: 5 reaches too far back, 0 reaches nothing, and 0xF3
    // asks for the previous distance when none has been set. The size cases decode three bytes
    // against a claim of two or five, and 0xE9 wants nine literals where one is left.
    const Case cases[] = {
        {"empty input", {}},
        {"no end marker", lzvnBlock(1, bytes({0xE1, 'a'}) + tail)},
        {"unknown magic", header(0x33787662, {0})},
        {"stored block past the input", header(Lzfse::storedMagic, {10}) + "abc" + endBlock()},
        {"undefined opcode", lzvnBlock(1, bytes({0x70}) + tail) + endBlock()},
        {"undefined opcode in row D", lzvnBlock(1, bytes({0xD5}) + tail) + endBlock()},
        {"match before the output", lzvnBlock(4, bytes({0xE1, 'a', 0x00, 0x05}) + tail) + endBlock()},
        {"zero distance", lzvnBlock(4, bytes({0xE1, 'a', 0x00, 0x00}) + tail) + endBlock()},
        {"previous distance unset", lzvnBlock(4, bytes({0xE1, 'a', 0xF3}) + tail) + endBlock()},
        {"more output than claimed", lzvnBlock(2, bytes({0xE3, 'a', 'b', 'c'}) + tail) + endBlock()},
        {"less output than claimed", lzvnBlock(5, bytes({0xE3, 'a', 'b', 'c'}) + tail) + endBlock()},
        {"literals past the payload", lzvnBlock(9, bytes({0xE9, 'a'})) + endBlock()},
        {"literal state out of range", badState + endBlock()},
        {"frequencies over their states", badFrequencies + endBlock()},
        {"entropy payload past the input", good.left(good.size() - 2)},
    };
    for (const Case& c : cases) {
        const auto out = Lzfse::decode(c.stream);
        ASSERT_FALSE(out.has_value()) << c.name;
        EXPECT_TRUE(out.error().text.startsWith(u"The compressed data is damaged"_s)) << c.name;
    }
    // The undamaged block has to decode, or the cases made from it would fail for the wrong
    // reason.
    EXPECT_TRUE(Lzfse::decode(good + endBlock()).has_value());
}

TEST(Lzfse, EveryTruncationAndByteFlipFailsOrDecodesWithoutFault) {
    // Joins blocks with both entropy header forms, the encoder's own output and a stored block, so
    // cuts and flips land in each sort of header and payload. The first block yields 7 + 13 + 9 +
    // 7 + 2 = 38 bytes.
    QByteArray stream =
        LzfseBlockBuilder().build(true, 38, "SELECT * FROM t;", {{7, 13, 7}, {9, 7, 9}, {0, 2, 0}});
    stream += LzfseBlockBuilder().build(false, 4, "abcd", {{4, 0, 1}});
    stream += Lzfse::encode(scriptText(2000)).chopped(4); // without its end marker: one stream
    stream += header(Lzfse::storedMagic, {3}) + "xyz" + endBlock();
    const auto whole = Lzfse::decode(stream);
    ASSERT_TRUE(whole.has_value()) << whole.error().text.toStdString();
    // n stops before the full size, so at least one byte of the end marker is missing; even a cut
    // exactly between two blocks has to fail.
    for (qsizetype n = 0; n < stream.size(); ++n) {
        EXPECT_FALSE(Lzfse::decode(stream.left(n)).has_value()) << n;
        EXPECT_EQ(decodeByBlocks(stream.left(n)).out, Lzfse::decode(stream.left(n))) << n;
    }
    for (qsizetype i = 0; i < stream.size(); ++i) {
        // A low, a middle and the top bit of each byte. A flip inside a literal may still decode,
        // so nothing is demanded beyond the two decoders agreeing.
        for (int bit : {0x01, 0x10, 0x80}) {
            QByteArray damaged = stream;
            // The 1 MB limit bounds the output that a flipped size field can claim.
            damaged[i] = char(damaged[i] ^ bit);
            // ASan and UBSan watch for faults; block by block, the same bytes or the same error.
            EXPECT_EQ(decodeByBlocks(damaged, 1 << 20).out, Lzfse::decode(damaged, 1 << 20)) << i;
        }
    }
}

TEST(Lzfse, OutputLimitStopsAClaimedHugeBlock) {
    // Claims 4,294,967,280 bytes. Its code is bad as well, since 0xF0 comes with no distance set;
    // the wording checked below tells the limit's error from that one.
    const QByteArray stream = lzvnBlock(0xFFFFFFF0u, bytes({0xE1, 'a', 0xF0, 0xFF})) + endBlock();
    const auto out = Lzfse::decode(stream, 1 << 20);
    ASSERT_FALSE(out.has_value());
    EXPECT_TRUE(out.error().text.contains(u"more than"_s));
    const QByteArray text = scriptText(100000);
    EXPECT_FALSE(Lzfse::decode(Lzfse::encode(text), 50000).has_value());
    // The limit is inclusive: 100,000 bytes pass at a limit of 100,000.
    EXPECT_TRUE(Lzfse::decode(Lzfse::encode(text), 100000).has_value());
}
