#include "SQLKit/Format/FormatWord.h"
#include "SQLKit/Format/HugePages.h"

#include "SQLKit/Format/KeywordCasingWindow.h"
#include "SQLKit/Lexing/Keywords.h"
#include "SQLKit/Structure/BlockJumpReader.h"
#include "SQLKit/Text/PackedWord.h"
#include "SQLKit/Text/WordTable.h"

#include <QByteArray>
#include <array>
#include <deque>
#include <optional>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

namespace orvek {

namespace {

constexpr std::pair<std::string_view, FormatWord> entries[] = {
#define ORVEK_FORMAT_WORD_ENTRY(w) {#w, FormatWord::w},
    ORVEK_FORMAT_WORDS(ORVEK_FORMAT_WORD_ENTRY)
#undef ORVEK_FORMAT_WORD_ENTRY
};

constexpr bool sorted() {
    for (size_t i = 1; i < std::size(entries); ++i)
        if (!(entries[i - 1].first < entries[i].first)) return false;
    return true;
}
static_assert(sorted(), "the word list is kept in order for binary search");

constexpr size_t longest() {
    size_t n = 0;
    for (const auto& e : entries)
        n = std::max(n, e.first.size());
    return n;
}

FormatWord find(std::string_view upper) {
    static const WordTable<FormatWord> table(entries, FormatWord::other);
    return table.find(upper);
}

// The words a long line is best broken before (TokenShape::goodBreakFlag).
constexpr auto breaksWellBefore = [] {
    std::array<bool, 256> good{};
    for (FormatWord w :
         {FormatWord::AND, FormatWord::OR, FormatWord::WHEN, FormatWord::ELSE, FormatWord::FROM,
          FormatWord::WHERE, FormatWord::GROUP, FormatWord::ORDER, FormatWord::HAVING, FormatWord::UNION,
          FormatWord::EXCEPT, FormatWord::INTERSECT, FormatWord::JOIN, FormatWord::INNER, FormatWord::LEFT,
          FormatWord::RIGHT, FormatWord::FULL, FormatWord::CROSS, FormatWord::OUTER})
        good[size_t(w)] = true;
    return good;
}();

// A token's shape as the walk builds it in one machine word: the shape's six bytes as they lie in
// memory (character, word, flags, kind, upperSpelled) and the word's classes above them, which is
// also the casing window's Code of the token. Each branch of the walk adds its fields to the one word,
// where six separate values, merged after the branches, kept more registers than the walk has. A
// word's lookup gives its part of the word with the splitter's word in the top byte, which neither
// the shape nor the window reads.
constexpr int shapeWordShift = 16, shapeFlagsShift = 24, shapeKindShift = 32, shapeUpperShift = 40,
              shapeClassesShift = 48, shapeSqlShift = 56;

// Every word of the formatter's table and of the keyword sets, each with its facts: one hash and,
// mostly, one compare per word token.
class FactsTable {
public:
    FactsTable() {
        for (const auto& [text, word] : entries)
            slot(text).facts.word = word;
        add(Keywords::reserved(), WordFacts::reservedClass);
        add(Keywords::contextual(), WordFacts::contextualClass);
        add(Keywords::functions(), WordFacts::functionClass);
        add(Keywords::dataTypes(), WordFacts::dataTypeClass);
        for (const auto& [text, word] : sqlWordSpellings())
            slot(text).facts.sql = word;
        for (const Slot& s : m_slots)
            if (!s.text.empty() && qsizetype(s.text.size()) <= PackedWord::longest)
                packedSlot(PackedWord::of(s.text)).meta |= found(s.facts, false);
        // The word GO, in any case, is marked where a line must not break before it (at a line start
        // the tools read it as a batch separator): the walk takes the mark with the word's facts.
        packedSlot(PackedWord::of("GO")).meta |= found({}, false) | std::uint64_t(TokenShape::noBreakFlag)
                                                                        << shapeFlagsShift;
    }

    // An ASCII word of up to twelve units, read four units at a time into three machine words and
    // upper-cased in them: one multiply and, mostly, one compare find its facts. Any other word takes
    // the path below.
    WordFacts find(QStringView text) const {
        const qsizetype n = text.size();
        if (n == 0 || n > PackedWord::longest) return findText(text);
        const PackedWord written = PackedWord::load(text.utf16(), n);
        if (!written.isAscii()) return findSlow(text);
        const PackedWord k = written.upperCased();
        for (size_t at = k.hash() & (slotCount - 1);; at = (at + 1) & (slotCount - 1)) {
            const PackedSlot& slot = m_packed[at];
            if (slot.holds(k)) return factsIn(slot.meta);
            if (slot.meta == 0) return {};
        }
    }

    // find, noting whether the text is an ASCII word of at most twelve units that upper-casing
    // leaves as it is (false for any other), in their places of the walk's shape word: one integer
    // from every path, where a record of both was put together on the stack.
    // The word's shape flags (a word, and where a long line breaks well) come with them.
    static std::uint64_t found(WordFacts facts, bool upperSpelled) {
        const std::uint64_t flags =
            TokenShape::wordFlag | (breaksWellBefore[size_t(facts.word)] ? TokenShape::goodBreakFlag : 0);
        return std::uint64_t(facts.word) << shapeWordShift | flags << shapeFlagsShift |
               std::uint64_t(upperSpelled) << shapeUpperShift |
               std::uint64_t(facts.classes) << shapeClassesShift | std::uint64_t(facts.sql) << shapeSqlShift;
    }
    // The facts in a word found() made.
    static WordFacts factsIn(std::uint64_t found) {
        return {FormatWord(found >> shapeWordShift & 0xFF), std::uint8_t(found >> shapeClassesShift & 0xFF),
                SqlWord(found >> shapeSqlShift)};
    }
    [[gnu::always_inline]] std::uint64_t findNoting(QStringView text) const {
        const qsizetype n = text.size();
        if (n == 0 || n > PackedWord::longest) return found(findText(text), false);
        const char16_t* s = text.utf16();
        // Words of up to four units (AS, ON, SET, an alias) fill the first machine word alone: read on
        // their own path, the other two are known zeros and drop out of the casing, hash and compares.
        if (n <= 4) {
            std::uint64_t w0 = s[0];
            if (n == 4) {
                std::memcpy(&w0, s, sizeof w0);
            } else {
                if (n > 1) w0 |= std::uint64_t(s[1]) << 16;
                if (n > 2) w0 |= std::uint64_t(s[2]) << 32;
            }
            return findPacked(PackedWord{{w0, 0, 0}, std::uint64_t(n)}, text);
        }
        return findPacked(PackedWord::load(s, n), text);
    }

    // findNoting of the units of `text` as `written` holds them.
    [[gnu::always_inline]] std::uint64_t findPacked(const PackedWord& written, QStringView text) const {
        if (!written.isAscii()) return found(findSlow(text), false);
        const PackedWord k = written.upperCased();
        const bool upperSpelled = written.equals(k);
        for (size_t at = k.hash() & (slotCount - 1);; at = (at + 1) & (slotCount - 1)) {
            const PackedSlot& slot = m_packed[at];
            if (slot.holds(k))
                return (slot.meta & ~lengthMask) | std::uint64_t(upperSpelled) << shapeUpperShift;
            if (slot.meta == 0) return found({}, upperSpelled);
        }
    }

    // `text` upper-cased and hashed in one pass when it is ASCII; otherwise upper-cased in full.
    // Out of line: the common path above keeps its registers for itself.
    [[gnu::noinline]] WordFacts findText(QStringView text) const {
        if (text.isEmpty() || text.size() > qsizetype(maxLength)) return {};
        char buffer[maxLength];
        std::uint32_t h = 2166136261u;
        for (qsizetype i = 0; i < text.size(); ++i) {
            char16_t c = text[i].unicode();
            if (c >= 0x80) return findSlow(text);
            if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
            buffer[i] = char(c);
            h = (h ^ std::uint8_t(c)) * 16777619u;
        }
        return lookup(std::string_view(buffer, size_t(text.size())), h);
    }

private:
    static constexpr size_t maxLength = 32;
    static constexpr size_t slotCount = 1024; // a power of two, well above the ~300 words
    struct Slot {
        std::string_view text;
        WordFacts facts;
    };
    // A key's units, its length and its facts in half a cache line: the table is read at random, a
    // slot a word, and at forty bytes a slot the slots of the words looked up filled more of the
    // first-level cache than the walk could spare, and one slot in four straddled two lines. The
    // facts are kept as found() gives them, with the key's length in the low byte that leaves free,
    // so that the walk takes them with one load and one mask.
    static constexpr std::uint64_t lengthMask = 0xFF;
    struct alignas(32) PackedSlot {
        std::uint64_t units[3] = {0, 0, 0};
        std::uint64_t meta = 0; // the length and found(facts, false); 0: an empty slot
        // All at once, as PackedWord::equals.
        bool holds(const PackedWord& k) const {
            return ((units[0] ^ k.units[0]) | (units[1] ^ k.units[1]) | (units[2] ^ k.units[2]) |
                    ((meta & lengthMask) ^ k.length)) == 0;
        }
    };
    static_assert(sizeof(PackedSlot) == 32);

    PackedSlot& packedSlot(const PackedWord& k) {
        for (size_t i = k.hash() & (slotCount - 1);; i = (i + 1) & (slotCount - 1)) {
            PackedSlot& s = m_packed[i];
            if (s.meta == 0) {
                std::copy(std::begin(k.units), std::end(k.units), s.units);
                s.meta = k.length;
            }
            if (s.holds(k)) return s;
        }
    }

    static std::uint32_t hash(std::string_view s) {
        std::uint32_t h = 2166136261u;
        for (char c : s)
            h = (h ^ std::uint8_t(c)) * 16777619u;
        return h;
    }
    static size_t index(std::uint32_t h) { return (h ^ (h >> 15)) & (slotCount - 1); }

    WordFacts lookup(std::string_view upper, std::uint32_t h) const {
        for (size_t i = index(h);; i = (i + 1) & (slotCount - 1)) {
            const Slot& s = m_slots[i];
            if (s.text.empty()) return {};
            if (s.text == upper) return s.facts;
        }
    }
    [[gnu::noinline]] WordFacts findSlow(QStringView text) const {
        char buffer[maxLength];
        const auto upper = asciiUpperCased(text, buffer);
        return upper && !upper->empty() ? lookup(*upper, hash(*upper)) : WordFacts{};
    }

    Slot& slot(std::string_view text) {
        for (size_t i = index(hash(text));; i = (i + 1) & (slotCount - 1)) {
            Slot& s = m_slots[i];
            if (s.text.empty()) s.text = text;
            if (s.text == text) return s;
        }
    }
    void add(const QSet<QString>& words, std::uint8_t wordClass) {
        for (const QString& w : words) {
            if (w.size() > qsizetype(maxLength)) continue;
            const QByteArray& latin1 = m_spellings.emplace_back(w.toLatin1());
            slot(std::string_view(latin1.constData(), size_t(latin1.size()))).facts.classes |= wordClass;
        }
    }

    std::deque<QByteArray> m_spellings; // the keyword sets' spellings the slots point into
    std::array<Slot, slotCount> m_slots{};
    std::array<PackedSlot, slotCount> m_packed{};
};

const FactsTable& factsTable() {
    static const FactsTable table;
    return table;
}

} // namespace

WordFacts wordFacts(QStringView text) {
    return factsTable().find(text);
}

void wordFactsOf(const std::vector<Token>& tokens, QStringView text, std::vector<WordFacts>& facts) {
    const FactsTable& table = factsTable();
    const size_t count = tokens.size();
    for (size_t i = 0; i < count; ++i) {
        const Token& t = tokens[i];
        if (t.kind == TokenKind::keyword || t.kind == TokenKind::identifier)
            facts[i] = table.find(QStringView(text.data() + t.range.start, t.range.end - t.range.start));
    }
}

namespace {

// sqlWord of an operator's or punctuation's one character, by table: the walk asks it of every
// symbol, and a switch of thirteen cases cost it a call and a chain of compares.
constexpr auto singleSymbolWords = [] {
    using enum SqlWord;
    std::array<SqlWord, 128> words{};
    words[u'('] = openParen;
    words[u')'] = closeParen;
    words[u','] = comma;
    words[u';'] = semicolon;
    words[u'.'] = dot;
    words[u'*'] = star;
    words[u'='] = equals;
    words[u'<'] = less;
    words[u'>'] = greater;
    words[u'+'] = plus;
    words[u'-'] = minus;
    words[u'/'] = slash;
    words[u'%'] = percent;
    return words;
}();

// sqlWord of an operator's or punctuation's text, without the upper-casing and hashing a word needs:
// the symbols are the table's one- and two-character spellings.
SqlWord symbolWord(QStringView t) {
    using enum SqlWord;
    if (t.size() == 1) {
        const char16_t c = t[0].unicode();
        return c < singleSymbolWords.size() ? singleSymbolWords[c] : other;
    }
    if (t.size() == 2) {
        const char16_t a = t[0].unicode(), b = t[1].unicode();
        if (a == u'<' && b == u'=') return lessEqual;
        if (a == u'>' && b == u'=') return greaterEqual;
        if (a == u'<' && b == u'>') return notEqual;
        if (a == u'!' && b == u'=') return bangEqual;
    }
    return other;
}

bool isTranWordAfterBegin(FormatWord w) {
    return w == FormatWord::TRAN || w == FormatWord::TRANSACTION || w == FormatWord::DISTRIBUTED;
}

// Whether the word after a BEGIN makes it no block: BEGIN TRAN, and Service Broker's BEGIN DIALOG
// and BEGIN CONVERSATION TIMER, as the statement cut reads them.
bool opensNoBlock(FormatWord w, SqlWord sql) {
    return isTranWordAfterBegin(w) || sql == SqlWord::DIALOG || sql == SqlWord::CONVERSATION;
}

} // namespace

namespace {

// One walk: the lists were made by a pass each, and on a long script each pass spent more time reading
// the tokens back from memory than deciding anything about them. Without `keepFacts` the facts are
// used in the walk and not kept: the printer asks nothing of them that the shapes and the casing
// flags do not answer.
// The words of the tokens the nesting and matching stacks and the blocks' reader act on: "(" and ")",
// CASE, BEGIN and END, and VALUES, UPDATE and SET (StatementSplitter's words, which a word token's
// FormatWord agrees with for the first five).
constexpr auto countedWords = [] {
    std::array<bool, size_t(SqlWord::count_)> counted{};
    for (SqlWord w : {SqlWord::openParen, SqlWord::closeParen, SqlWord::CASE, SqlWord::BEGIN, SqlWord::END,
                      SqlWord::VALUES, SqlWord::UPDATE, SqlWord::SET})
        counted[size_t(w)] = true;
    return counted;
}();

// Writes a token's shape, from its shape word, with two stores of words built in registers. A shape made
// field by field on the stack and copied whole was read back wider than it was written there, which the
// processor cannot forward from the narrower writes: the stall cost more than the rest of the walk.
[[gnu::always_inline]] inline void storeShape(TokenShape* out, std::uint64_t shape) {
    static_assert(sizeof(TokenShape) == 6 && offsetof(TokenShape, ch) == 0 &&
                  offsetof(TokenShape, word) == shapeWordShift / 8 &&
                  offsetof(TokenShape, flags) == shapeFlagsShift / 8 &&
                  offsetof(TokenShape, kind) == shapeKindShift / 8 &&
                  offsetof(TokenShape, upperSpelled) == shapeUpperShift / 8);
    const auto low = std::uint32_t(shape);
    const auto high = std::uint16_t(shape >> shapeKindShift);
    auto* const bytes = reinterpret_cast<unsigned char*>(out);
    std::memcpy(bytes, &low, sizeof low);
    std::memcpy(bytes + sizeof low, &high, sizeof high);
}

// `n` entries of -1, set as bytes (-1 is every bit set): a fill of the value, out of line where the
// value is not seen, stored the entries one at a time.
std::vector<std::int32_t> noneFor(size_t n) {
    std::vector<std::int32_t> out;
    reserveWithHugePages(out, n);
    out.resize(n);
    if (n > 0) // an empty vector's data() may be null, which memset may not be given
        std::memset(out.data(), 0xFF, n * sizeof(std::int32_t));
    return out;
}

template <bool keepFacts>
void readTokensKeeping(const std::vector<Token>& tokens, QStringView text, TokenReading& r,
                       BatchWatch watch) {
    const FactsTable& table = factsTable();
    const size_t n = tokens.size();
    // Every entry is written once below, through a plain pointer: appended one at a time, each entry
    // cost a test of the room and a store of the list's end, which cost more than the fill.
    if constexpr (keepFacts) r.facts.resize(n);
    // Filled with a value rather than value-initialised by resize(): a byte-wide fill becomes one
    // memset, where resize() set the entries one at a time. The shapes are left unset until then.
    reserveWithHugePages(r.words, n);
    r.words.assign(n, SqlWord::other);
    reserveWithHugePages(r.shapes, n);
    r.shapes.resize(n);
    // The blocks' reader sets its entries in this room.
    reserveWithHugePages(r.jumps.slot, n);
    WordFacts* const factsOut = r.facts.data();
    SqlWord* const wordsOut = r.words.data();
    TokenShape* const shapesOut = r.shapes.data();
    r.match = noneFor(n);
    std::vector<std::int32_t> parens;
    std::vector<std::int32_t> blocks;
    // A BEGIN opens a block unless the token after it makes it BEGIN TRAN: it waits for that token.
    std::int32_t pendingBegin = -1;
    // An END closes the innermost block, in the depth and the matching, unless the next code token
    // makes it END CONVERSATION: it waits for that token.
    std::int32_t pendingEnd = -1;

    // The nesting depth: a stack of parenthesis, CASE and BEGIN markers, kept as two stacks of
    // insertion numbers, parentheses and the others, so that a ")" (which drops the topmost parenthesis
    // and everything above it) and an END (which drops the topmost other) are each amortised O(1).
    struct Block {
        qsizetype order;
        bool isBegin;
    };
    std::vector<qsizetype> depthParens;
    std::vector<Block> depthOthers;
    qsizetype order = 0;
    int openBlocks = 0;
    size_t maxDepth = 0;
    // Here a BEGIN waits for the next code token, comments passed over.
    bool depthBegin = false;
    auto deepen = [&] {
        maxDepth = std::max(maxDepth, depthParens.size() + depthOthers.size());
        r.deepestBlocks = std::max(r.deepestBlocks, openBlocks);
    };
    // The deepest nesting so far, as TokenReading::deepest holds it.
    const auto deepest = [&] { return int(std::min<size_t>(maxDepth, size_t(1) << 30)); };
    auto settleBegin = [&](FormatWord next, SqlWord nextSql) {
        depthBegin = false;
        if (!opensNoBlock(next, nextSql)) {
            depthOthers.push_back({order++, true});
            ++openBlocks;
        }
        deepen();
    };
    // The END at `end` closes the innermost CASE or BEGIN in the depth, and its opener in the matching.
    auto closeEnd = [&](std::int32_t end) {
        if (!depthOthers.empty()) {
            if (depthOthers.back().isBegin) --openBlocks;
            depthOthers.pop_back();
        }
        if (!blocks.empty()) {
            r.match[size_t(blocks.back())] = end;
            blocks.pop_back();
        }
    };

    // blockJumps answers nothing for a list too long for its indices.
    std::optional<BlockJumpReader> jumps;
    if (n < size_t(INT32_MAX)) jumps.emplace(r.jumps, n);
    // The reader is handed only the tokens it acts on and those it waits for; the last code token
    // before each, which it reads back, is passed to it just before. That token is found then, back
    // past any comments, rather than noted at every code token: the walk has no register to spare
    // for it, and the notes were two stores to the stack a token.
    bool jumpsWaiting = false;
    // Whether the reader or a BEGIN waits for a token: jumpsWaiting, depthBegin or pendingBegin.
    bool waiting = false;

    reserveWithHugePages(r.cased, n);
    r.cased.assign(n, 0);
    keyword_casing::CasingWindow casingWindow;
    keyword_casing::CasingStream casing(casingWindow, r.cased.data());

    const char16_t* const source = text.utf16();
    // The list's start read once: the byte-wide stores below may alias the vector, which would have it
    // read again through the vector at every token.
    const Token* const list = tokens.data();
    for (size_t k = 0; k < n; ++k) {
        const Token& t = list[k];
        const QStringView s(source + t.range.start, t.range.end - t.range.start);
        const qsizetype length = s.size();
        const char16_t ch = length == 1 ? s[0].unicode() : char16_t(0);
        // Held as wide as a register: a byte kept on the stack was read back as four bytes, a load the
        // processor cannot forward from the one-byte write, and that stall was a quarter of the walk.
        std::uint64_t shape = std::uint64_t(ch) | std::uint64_t(t.kind) << shapeKindShift;
        SqlWord sql = SqlWord::other;
        if (t.kind == TokenKind::keyword || t.kind == TokenKind::identifier) {
            const std::uint64_t found = table.findNoting(s);
            if constexpr (keepFacts) factsOut[k] = FactsTable::factsIn(found);
            sql = SqlWord(found >> shapeSqlShift);
            shape |= found;
            // Of words, only GO (ASCII letters in any case) comes marked so.
            if (found & std::uint64_t(TokenShape::noBreakFlag) << shapeFlagsShift) [[unlikely]]
                r.goTokens.push_back(std::int32_t(k));
        } else if (t.isTrivia()) [[unlikely]] {
            // A comment (or a blank, in a list that keeps them) is no code token: the casing window,
            // the depth and the blocks' reader pass over it, and only the matching's BEGIN, waiting
            // for the very next token, takes it. Settled here, the tokens below are all code.
            if (t.kind == TokenKind::comment) {
                r.comments.push_back(std::int32_t(k));
                std::uint64_t flags = TokenShape::noBreakFlag;
                if (length >= 2 && s[0] == u'-' && s[1] == u'-') flags |= TokenShape::lineCommentFlag;
                shape |= flags << shapeFlagsShift;
            }
            wordsOut[k] = SqlWord::other;
            storeShape(shapesOut + k, shape);
            if (pendingBegin >= 0) {
                blocks.push_back(pendingBegin);
                pendingBegin = -1;
                waiting = jumpsWaiting || depthBegin || pendingEnd >= 0;
            }
            continue;
        } else {
            std::uint64_t flags = 0;
            if (t.kind == TokenKind::operatorSymbol || t.kind == TokenKind::punctuation) {
                if (length == 1) {
                    sql = ch < singleSymbolWords.size() ? singleSymbolWords[ch] : SqlWord::other;
                    // A label: a word with its colon right after it. Asked here, of the symbols of
                    // one character (the lexer's ":" is one), rather than of every token.
                    if (ch == u':') [[unlikely]] {
                        if (k > 0 && (shapesOut[k - 1].flags & TokenShape::wordFlag) &&
                            list[k - 1].range.end == t.range.start) {
                            flags = TokenShape::labelColonFlag;
                            shapesOut[k - 1].flags |= TokenShape::labelNameFlag;
                        }
                    }
                } else {
                    sql = symbolWord(s);
                    // "::" is an operator: asked only of the few symbols of two characters.
                    if (length == 2 && s[0] == u':' && s[1] == u':') flags = TokenShape::doubleColonFlag;
                }
            } else if (t.kind == TokenKind::batchSeparator) {
                flags = TokenShape::separatorFlag;
                r.separators.push_back(std::int32_t(k));
                r.goTokens.push_back(std::int32_t(k));
                // Taken by the slower path below, which tells the watch once a token that waits
                // for this one has had it.
                waiting = true;
            }
            shape |= flags << shapeFlagsShift;
        }
        wordsOut[k] = sql;
        storeShape(shapesOut + k, shape);

        // Most tokens are none of the openers and closers the stacks below count, nor a word the
        // blocks' reader notes: for them one test stands for all of these.
        const bool counted = countedWords[size_t(sql)];
        casing.push(keyword_casing::Code::ofShape(shape), k);
        // Nor does anything wait for most tokens: a BEGIN for the token after it (in the depth, the
        // matching and the blocks' reader) or the reader for a token it reads past. One test of both
        // stands for all the tests below.
        if (!(counted || waiting)) continue;

        const auto w = FormatWord(shape >> shapeWordShift & 0xFF);
        if (pendingEnd >= 0) [[unlikely]] {
            if (sql != SqlWord::CONVERSATION) closeEnd(pendingEnd);
            pendingEnd = -1;
        }

        // Without a reader nothing waits.
        if ((counted || jumpsWaiting) && jumps) {
            std::ptrdiff_t lastCode = std::ptrdiff_t(k) - 1;
            while (lastCode >= 0 && list[lastCode].isTrivia())
                --lastCode;
            if (lastCode >= 0) jumps->pass(std::int32_t(lastCode), wordsOut[lastCode]);
            jumps->read(std::int32_t(k), t.kind, sql);
            jumpsWaiting = jumps->waiting();
        }
        if (counted || depthBegin) {
            if (depthBegin) settleBegin(w, sql);
            if (sql == SqlWord::openParen) {
                depthParens.push_back(order++);
                deepen();
            } else if (sql == SqlWord::closeParen) {
                if (!depthParens.empty()) {
                    const qsizetype paren = depthParens.back();
                    depthParens.pop_back();
                    while (!depthOthers.empty() && depthOthers.back().order > paren) {
                        if (depthOthers.back().isBegin) --openBlocks;
                        depthOthers.pop_back();
                    }
                }
            } else if (w == FormatWord::CASE) {
                depthOthers.push_back({order++, false});
                deepen();
            } else if (w == FormatWord::BEGIN) {
                depthBegin = true;
            }
        }

        // Matches by stack: the same answers as counting forward from each opener.
        if (pendingBegin >= 0) {
            if (!opensNoBlock(w, sql)) blocks.push_back(pendingBegin);
            pendingBegin = -1;
        }
        if (counted) {
            if (ch == u'(') {
                parens.push_back(std::int32_t(k));
            } else if (ch == u')') {
                if (!parens.empty()) {
                    r.match[size_t(parens.back())] = std::int32_t(k);
                    parens.pop_back();
                }
            } else if (w == FormatWord::BEGIN) {
                pendingBegin = std::int32_t(k);
            } else if (w == FormatWord::CASE) {
                blocks.push_back(std::int32_t(k));
            } else if (w == FormatWord::END) {
                pendingEnd = std::int32_t(k);
            }
        }
        waiting = jumpsWaiting || depthBegin || pendingBegin >= 0 || pendingEnd >= 0;
        if (t.kind == TokenKind::batchSeparator && watch.read) [[unlikely]]
            watch.read(watch.context, std::int32_t(k), deepest(), r.deepestBlocks);
    }
    casing.finish();
    if (depthBegin) settleBegin(FormatWord::other, SqlWord::other);
    if (pendingEnd >= 0) closeEnd(pendingEnd);
    if (jumps) jumps->finish();
    r.deepest = deepest();
}

} // namespace

TokenReading readTokens(const std::vector<Token>& tokens, QStringView text) {
    TokenReading r;
    readTokensKeeping<true>(tokens, text, r, {});
    return r;
}

TokenReading readTokensForPrinting(const std::vector<Token>& tokens, QStringView text) {
    TokenReading r;
    readTokensKeeping<false>(tokens, text, r, {});
    return r;
}

void readTokensForPrinting(const std::vector<Token>& tokens, QStringView text, TokenReading& into,
                           BatchWatch watch) {
    readTokensKeeping<false>(tokens, text, into, watch);
}

FormatWord formatWord(QStringView text) {
    char buffer[longest()];
    const auto upper = asciiUpperCased(text, buffer);
    return upper && !upper->empty() ? find(*upper) : FormatWord::other;
}

} // namespace orvek
