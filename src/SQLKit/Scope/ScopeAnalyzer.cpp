#include "SQLKit/Scope/ScopeAnalyzer.h"

#include "SQLKit/Schema/SchemaSnapshot.h"
#include "SQLKit/Scope/TokenWalk.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <unordered_map>

namespace orvek {

using enum SqlWord;

namespace {

QStringList outputNames(const TokenWalk& w, qsizetype begin, qsizetype end) {
    QStringList names;
    qsizetype i = begin;
    while (i < end && !w.is(i, SELECT))
        ++i;
    if (i >= end) return names;
    ++i;
    while (i < end && (w.is(i, DISTINCT) || w.is(i, ALL)))
        ++i;
    if (i < end && w.is(i, TOP)) {
        const qsizetype close = i + 1 < end ? w.match(i + 1) : -1;
        if (close >= 0 && close < end)
            i = close + 1;
        else
            i += 2;
    }

    static constexpr SqlWordSet enders{FROM, INTO, WHERE, GROUP, ORDER, UNION};
    std::vector<std::vector<qsizetype>> items(1);
    qint64 depth = 0;
    for (; i < end; ++i) {
        const SqlWord word = w.word(i);
        if (word == openParen) {
            ++depth;
        } else if (word == closeParen) {
            if (--depth < 0) break;
        } else if (depth == 0) {
            if (enders.contains(word)) break;
            if (word == comma) {
                items.emplace_back();
                continue;
            }
        }
        items.back().push_back(i);
    }

    for (const auto& item : items) {
        if (item.empty()) continue;
        std::optional<qsizetype> name;
        qsizetype lastAs = -1;
        for (size_t k = 0; k < item.size(); ++k)
            if (w.is(item[k], AS)) lastAs = qsizetype(k);
        if (lastAs >= 0 && size_t(lastAs) + 1 < item.size()) {
            name = item[size_t(lastAs) + 1];
        } else {
            const Token& first = w.at(item.front());
            const bool aliasFirst = first.kind == TokenKind::identifier ||
                                    first.kind == TokenKind::quotedIdentifier ||
                                    first.kind == TokenKind::string;
            if (item.size() > 2 && aliasFirst && w.is(item[1], equals)) {
                name = item.front();
            } else if (w.isNamePart(item.back())) {
                bool named = item.size() == 1;
                if (!named) {
                    const qsizetype before = item[item.size() - 2];
                    const TokenKind kind = w.at(before).kind;
                    named = w.is(before, dot) || w.isNamePart(before) || w.is(before, closeParen) ||
                            kind == TokenKind::string || kind == TokenKind::number;
                }
                if (named) name = item.back();
            }
        }
        if (name) names.append(SchemaSnapshot::unquote(w.text(*name)));
    }
    return names;
}

qsizetype lastPart(const TokenWalk& w, qsizetype start) {
    if (start < 0 || start >= w.size() || !w.isNamePart(start)) return -1;
    qsizetype i = start;
    while (i + 2 < w.size() && w.is(i + 1, dot) && w.isNamePart(i + 2))
        i += 2;
    return i;
}

std::optional<ScopeAnalyzer::NameEnding> nameEndingAt(const TokenWalk& w, qsizetype end) {
    if (end < 0 || end >= w.size() || !w.isNamePart(end)) return std::nullopt;
    qsizetype start = end;
    while (start >= 2 && w.is(start - 1, dot) && w.isNamePart(start - 2))
        start -= 2;
    // Most names are one token: copied as they are, without a buffer grown for more parts.
    if (start == end) return ScopeAnalyzer::NameEnding{w.text(end).toString(), start};
    QString name;
    name.reserve(w.text(end).size() + 64);
    for (qsizetype i = start; i <= end; ++i)
        name += w.text(i);
    return ScopeAnalyzer::NameEnding{name, start};
}

// A table of the words in a set, one entry per word, for loops that test every token of a statement.
using SqlWordTable = std::array<bool, 256>;
static_assert(sizeof(SqlWord) == 1);

constexpr SqlWordTable tableOf(SqlWordSet set) {
    SqlWordTable table{};
    for (unsigned w = 0; w < unsigned(SqlWord::count_); ++w)
        table[w] = set.contains(SqlWord(w));
    return table;
}

std::vector<TableRef> refsOf(const TokenWalk& w, qsizetype begin, qsizetype end,
                             const std::vector<TableRef>& ctes, bool selectLevel,
                             const TableRefPositions& positions) {
    static constexpr SqlWordSet fullIntroducers{FROM, JOIN, UPDATE, INTO, USING, APPLY};
    static constexpr SqlWordSet levelIntroducers{FROM, JOIN, APPLY};
    static constexpr SqlWordSet listEnders{WHERE, GROUP, ORDER, HAVING, SELECT, SET, ON, UNION, VALUES};
    const SqlWordSet& introducers = selectLevel ? levelIntroducers : fullIntroducers;
    // The words the walk below acts on: the introducers, the list enders, the comma of a FROM list
    // and, at a select's level, the parentheses it steps over. A long procedure is one statement of
    // a hundred thousand tokens, nearly all of them none of these, which are passed over at once.
    static constexpr SqlWordTable fullStops = tableOf({FROM, JOIN, UPDATE, INTO, USING, APPLY, WHERE, GROUP,
                                                       ORDER, HAVING, SELECT, SET, ON, UNION, VALUES, comma});
    static constexpr SqlWordTable levelStops = tableOf(
        {FROM, JOIN, APPLY, WHERE, GROUP, ORDER, HAVING, SELECT, SET, ON, UNION, VALUES, comma, openParen});
    const SqlWordTable& stops = selectLevel ? levelStops : fullStops;
    const SqlWord* const words = w.words().data();
    // Matches found beyond `end` belong to tokens outside the stretch.
    auto matchIn = [&](qsizetype open) {
        const qsizetype close = w.match(open);
        return close >= 0 && close < end ? close : qsizetype(-1);
    };

    // A long procedure names a few hundred tables thousands of times, under a handful of aliases:
    // each way of writing one is made a string once, which its references share. They are found by
    // the standard library's unseeded hash: the names are the script's own, and Qt's seeded hash of
    // a name shorter than eight characters (an alias is a letter or two) costs more than the rest
    // of reading a reference.
    using Made = std::unordered_map<std::u16string_view, QString>;
    Made names, aliases;
    const auto shared = [](Made& made, QStringView written, auto make) {
        const std::u16string_view key(written.utf16(), size_t(written.size()));
        auto it = made.find(key);
        if (it == made.end()) it = made.emplace(key, make(written)).first;
        return it->second;
    };

    // Room for a table after each introducer, made once: a long procedure names thousands, and a
    // list grown to that size moves them a dozen times, each time into fresh memory.
    static constexpr SqlWordTable fullIntroducing = tableOf(fullIntroducers);
    static constexpr SqlWordTable levelIntroducing = tableOf(levelIntroducers);
    const SqlWordTable& introducing = selectLevel ? levelIntroducing : fullIntroducing;
    size_t introducerCount = 0;
    for (qsizetype k = begin; k < end; ++k)
        introducerCount += introducing[size_t(words[k])];
    std::vector<TableRef> refs;
    refs.reserve(introducerCount);
    bool fromList = false;
    qsizetype i = begin;
    while (i < end) {
        while (i < end && !stops[size_t(words[i])])
            ++i;
        if (i >= end) break;
        if (selectLevel && w.is(i, openParen)) {
            if (const qsizetype close = matchIn(i); close >= 0) {
                i = close + 1;
                continue;
            }
        }
        const SqlWord word = w.word(i);
        const bool introduces = introducers.contains(word) || (fromList && word == comma);
        if (word == FROM)
            fromList = true;
        else if (listEnders.contains(word))
            fromList = false;
        if (!introduces || i + 1 >= end) {
            ++i;
            continue;
        }

        qsizetype pos = i + 1;
        TableRef ref;
        bool derived = false;
        std::optional<TokenIndexRange> nameRange;
        if (w.is(pos, openParen) && matchIn(pos) >= 0) {
            const qsizetype close = matchIn(pos);
            if (pos + 1 < close && (w.is(pos + 1, SELECT) || w.is(pos + 1, WITH))) {
                derived = true;
                ref.derivedColumns = outputNames(w, pos + 1, close);
            }
            pos = close + 1;
            if (!derived) {
                i = std::max(pos, i + 1);
                continue;
            }
        } else {
            const qsizetype last = lastPart(w, pos);
            if (last < 0) {
                ++i;
                continue;
            }
            nameRange = TokenIndexRange{pos, last};
            const QString written =
                last == pos ? shared(names, w.text(last), [](QStringView t) { return t.toString(); })
                            : nameEndingAt(w, last)->name;
            pos = last + 1;
            if (w.is(pos, openParen) && matchIn(pos) >= 0) pos = matchIn(pos) + 1;
            ref.name = written;
            // Unquoted only where there are common table expressions to find it among: a long
            // procedure names thousands of tables and has none.
            const QString lastName = ctes.empty() ? QString() : SchemaSnapshot::unquote(w.text(last));
            for (const TableRef& cte : ctes) {
                if (cte.name.compare(lastName, Qt::CaseInsensitive) != 0) continue;
                if (!written.contains(u'.')) {
                    ref.name = cte.name;
                    ref.isCTE = true;
                    ref.derivedColumns = cte.derivedColumns;
                }
                break;
            }
        }

        if (pos < end && w.is(pos, AS)) ++pos;
        std::optional<qsizetype> aliasIndex;
        if (pos < end && w.isNamePart(pos)) {
            ref.alias = shared(aliases, w.text(pos), SchemaSnapshot::unquote);
            aliasIndex = pos;
            ++pos;
        }
        if (positions) positions(nameRange, aliasIndex);
        if (derived) ref.name = ref.alias.value_or(QString());
        if (!ref.name.isEmpty()) refs.push_back(std::move(ref));

        if (pos + 1 < end && w.is(pos, WITH) && w.is(pos + 1, openParen) && matchIn(pos + 1) >= 0)
            pos = matchIn(pos + 1) + 1;
        i = std::max(pos, i + 1);
    }
    return refs;
}

} // namespace

QString TableRef::handle() const {
    if (alias) return *alias;
    const QStringList parts = SchemaSnapshot::splitName(name);
    return SchemaSnapshot::unquote(parts.isEmpty() ? QStringView(name) : QStringView(parts.back()));
}

std::optional<qsizetype> ScopeAnalyzer::matchingParen(std::span<const Token> tokens, QStringView text,
                                                      qsizetype open) {
    if (open < 0) return std::nullopt;
    qint64 depth = 0;
    for (qsizetype i = open; i < qsizetype(tokens.size()); ++i) {
        const QStringView t = tokens[size_t(i)].text(text);
        if (t == u"(") {
            ++depth;
        } else if (t == u")") {
            if (depth == 1) return i;
            --depth;
        }
    }
    return std::nullopt;
}

qsizetype ScopeAnalyzer::lastNamePart(std::span<const Token> tokens, QStringView text, qsizetype start) {
    return lastPart(TokenWalk(tokens, text), start);
}

std::optional<ScopeAnalyzer::NameEnding> ScopeAnalyzer::nameEnding(std::span<const Token> tokens,
                                                                   QStringView text, qsizetype end) {
    return nameEndingAt(TokenWalk(tokens, text), end);
}

std::optional<ScopeAnalyzer::NameEnding> ScopeAnalyzer::nameEnding(const TokenWalk& walk, qsizetype end) {
    return nameEndingAt(walk, end);
}

QStringList ScopeAnalyzer::selectOutputNames(std::span<const Token> tokens, QStringView text) {
    const TokenWalk w(tokens, text);
    return outputNames(w, 0, w.size());
}

std::vector<TableRef> ScopeAnalyzer::parseCTEs(std::span<const Token> tokens, QStringView text) {
    // Only a list that starts with WITH names any: the rest is not read at all.
    if (tokens.empty() || sqlWord(tokens.front(), text) != WITH) return {};
    return parseCTEs(TokenWalk(tokens, text));
}

std::vector<TableRef> ScopeAnalyzer::parseCTEs(const TokenWalk& w) {
    std::vector<TableRef> ctes;
    const qsizetype n = w.size();
    if (n < 2 || !w.is(0, WITH)) return ctes;
    qsizetype i = 1;
    while (i < n && w.isNamePart(i)) {
        TableRef cte;
        cte.name = SchemaSnapshot::unquote(w.text(i));
        cte.isCTE = true;
        ++i;
        std::optional<QStringList> explicitColumns;
        if (w.is(i, openParen) && w.match(i) >= 0) {
            const qsizetype close = w.match(i);
            QStringList columns;
            for (qsizetype k = i + 1; k < close; ++k)
                if (w.isNamePart(k)) columns.append(SchemaSnapshot::unquote(w.text(k)));
            explicitColumns = columns;
            i = close + 1;
        }
        if (!w.is(i, AS) || !w.is(i + 1, openParen) || w.match(i + 1) < 0) break;
        const qsizetype close = w.match(i + 1);
        cte.derivedColumns = explicitColumns ? *explicitColumns : outputNames(w, i + 2, close);
        ctes.push_back(std::move(cte));
        i = close + 1;
        if (!(w.is(i, comma) && i + 1 < n)) break;
        ++i;
    }
    return ctes;
}

std::vector<TableRef> ScopeAnalyzer::tableRefs(std::span<const Token> tokens, QStringView text,
                                               const std::vector<TableRef>& ctes, bool selectLevel,
                                               const TableRefPositions& positions) {
    const TokenWalk w(tokens, text);
    return refsOf(w, 0, w.size(), ctes, selectLevel, positions);
}

std::vector<TableRef> ScopeAnalyzer::tableRefs(const TokenWalk& walk, const std::vector<TableRef>& ctes) {
    return refsOf(walk, 0, walk.size(), ctes, false, {});
}

std::vector<TableRef> ScopeAnalyzer::selectLevelRefs(std::span<const Token> tokens, QStringView text,
                                                     qsizetype star, const std::vector<TableRef>& ctes) {
    const TokenWalk w(tokens, text);
    const qsizetype n = w.size();
    star = std::clamp<qsizetype>(star, 0, n);
    std::vector<qsizetype> open;
    for (qsizetype i = 0; i < star; ++i) {
        if (w.is(i, openParen))
            open.push_back(i);
        else if (w.is(i, closeParen) && !open.empty())
            open.pop_back();
    }
    qsizetype levelStart = 0;
    qsizetype levelEnd = n;
    if (!open.empty()) {
        levelStart = open.back() + 1;
        const qsizetype close = w.match(open.back());
        levelEnd = close >= 0 ? close : n;
    }
    qsizetype selectStart = levelStart;
    qint64 depth = 0;
    for (qsizetype i = levelStart; i < star; ++i) {
        if (w.is(i, openParen))
            ++depth;
        else if (w.is(i, closeParen))
            --depth;
        else if (depth == 0 && w.is(i, SELECT))
            selectStart = i;
    }
    qsizetype selectEnd = levelEnd;
    depth = 0;
    for (qsizetype i = star; i < levelEnd; ++i) {
        if (w.is(i, openParen)) {
            ++depth;
        } else if (w.is(i, closeParen)) {
            --depth;
        } else if (depth == 0 && (w.is(i, UNION) || w.is(i, EXCEPT) || w.is(i, INTERSECT))) {
            selectEnd = i;
            break;
        }
    }
    const auto stretch = tokens.subspan(size_t(selectStart), size_t(selectEnd - selectStart));
    return tableRefs(stretch, text, ctes, true);
}

} // namespace orvek
