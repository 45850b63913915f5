#include "SQLKit/Format/Printer.h"

#include "SQLKit/Format/FormatText.h"

#include <array>
#include <cstdint>

namespace orvek {

namespace {

// A join's or clause's opening words.
struct Start {
    std::array<FormatWord, 3> words{};
    std::uint8_t length = 0;
    bool join = false;
};

constexpr Start join(FormatWord a, FormatWord b = FormatWord::other, FormatWord c = FormatWord::other) {
    return Start{{a, b, c}, std::uint8_t(b == FormatWord::other ? 1 : c == FormatWord::other ? 2 : 3), true};
}
constexpr Start clause(FormatWord a, FormatWord b = FormatWord::other, FormatWord c = FormatWord::other) {
    Start s = join(a, b, c);
    s.join = false;
    return s;
}

// The joins, then the clauses, each tried in this order: the first that matches is taken.
constexpr std::array<Start, 39> starts{{
    join(FormatWord::INNER, FormatWord::JOIN),
    join(FormatWord::LEFT, FormatWord::OUTER, FormatWord::JOIN),
    join(FormatWord::LEFT, FormatWord::JOIN),
    join(FormatWord::RIGHT, FormatWord::OUTER, FormatWord::JOIN),
    join(FormatWord::RIGHT, FormatWord::JOIN),
    join(FormatWord::FULL, FormatWord::OUTER, FormatWord::JOIN),
    join(FormatWord::FULL, FormatWord::JOIN),
    join(FormatWord::CROSS, FormatWord::JOIN),
    join(FormatWord::CROSS, FormatWord::APPLY),
    join(FormatWord::OUTER, FormatWord::APPLY),
    join(FormatWord::JOIN),
    clause(FormatWord::SELECT),
    clause(FormatWord::FROM),
    clause(FormatWord::WHERE),
    clause(FormatWord::GROUP, FormatWord::BY),
    clause(FormatWord::HAVING),
    clause(FormatWord::ORDER, FormatWord::BY),
    clause(FormatWord::UNION, FormatWord::ALL),
    clause(FormatWord::UNION),
    clause(FormatWord::EXCEPT),
    clause(FormatWord::INTERSECT),
    clause(FormatWord::INSERT, FormatWord::INTO),
    clause(FormatWord::INSERT),
    clause(FormatWord::VALUES),
    clause(FormatWord::UPDATE),
    clause(FormatWord::SET),
    clause(FormatWord::DELETE, FormatWord::FROM),
    clause(FormatWord::DELETE),
    clause(FormatWord::OUTPUT),
    clause(FormatWord::OPTION),
    clause(FormatWord::INTO),
    clause(FormatWord::WITH),
    clause(FormatWord::MERGE, FormatWord::INTO),
    clause(FormatWord::MERGE),
    clause(FormatWord::USING),
    clause(FormatWord::OFFSET),
    clause(FormatWord::FETCH),
    clause(FormatWord::WHEN, FormatWord::MATCHED),
    clause(FormatWord::WHEN, FormatWord::NOT, FormatWord::MATCHED),
}};

// The entries of `starts` that begin with each word, as [first, last): those of one word stand
// together, so a token tries only the few that can match it, in the same order as the whole list.
struct StartRange {
    std::uint8_t first = 0, last = 0;
};
constexpr auto startsByWord = [] {
    std::array<StartRange, 256> byWord{};
    for (size_t i = starts.size(); i-- > 0;) {
        StartRange& r = byWord[size_t(starts[i].words[0])];
        if (r.first == r.last) r.last = std::uint8_t(i + 1);
        r.first = std::uint8_t(i);
    }
    return byWord;
}();
// Whether the entries of each word stand together, as startsByWord needs: a word whose run has
// ended never starts another.
constexpr bool startsGrouped() {
    for (size_t i = 1; i < starts.size(); ++i)
        for (size_t j = 0; j + 1 < i; ++j)
            if (starts[j].words[0] == starts[i].words[0] && starts[i - 1].words[0] != starts[i].words[0])
                return false;
    return true;
}
static_assert(startsGrouped());

// Whether a word can begin a join or a clause: the only tokens worth trying the sequences on.
bool mayStartClause(FormatWord w) {
    switch (w) {
    case FormatWord::INNER:
    case FormatWord::LEFT:
    case FormatWord::RIGHT:
    case FormatWord::FULL:
    case FormatWord::CROSS:
    case FormatWord::OUTER:
    case FormatWord::JOIN:
    case FormatWord::SELECT:
    case FormatWord::FROM:
    case FormatWord::WHERE:
    case FormatWord::GROUP:
    case FormatWord::HAVING:
    case FormatWord::ORDER:
    case FormatWord::UNION:
    case FormatWord::EXCEPT:
    case FormatWord::INTERSECT:
    case FormatWord::INSERT:
    case FormatWord::VALUES:
    case FormatWord::UPDATE:
    case FormatWord::SET:
    case FormatWord::DELETE:
    case FormatWord::OUTPUT:
    case FormatWord::OPTION:
    case FormatWord::INTO:
    case FormatWord::WITH:
    case FormatWord::MERGE:
    case FormatWord::USING:
    case FormatWord::OFFSET:
    case FormatWord::FETCH:
    case FormatWord::WHEN:
        return true;
    default:
        return false;
    }
}

bool isListClause(FormatWord w) {
    return w == FormatWord::SELECT || w == FormatWord::GROUP || w == FormatWord::ORDER ||
           w == FormatWord::SET || w == FormatWord::OUTPUT;
}

bool bodyMayBreak(FormatWord w) {
    return w == FormatWord::FROM || w == FormatWord::INTO || w == FormatWord::VALUES ||
           w == FormatWord::UPDATE || w == FormatWord::USING;
}

} // namespace

std::vector<Printer::Clause> Printer::clauses(qsizetype b, qsizetype e) const {
    std::vector<Clause> out;
    out.reserve(8); // a statement's clauses at once, as a list's items
    qsizetype parens = 0, cases = 0;
    // Whether the words of `start` after its first (which token k is) follow k; its length when so.
    auto matches = [&](qsizetype k, const Start& start) -> qsizetype {
        for (qsizetype j = 1; j < start.length; ++j) {
            const qsizetype at = k + j;
            if (at >= e || !isWord(at) || word(at) != start.words[size_t(j)]) return 0;
        }
        return start.length;
    };
    // The tokens [from, k) joined to the last clause's body (to a clause without keyword words when
    // there is none yet).
    auto appendToBody = [&](qsizetype from, qsizetype k, bool update) {
        if (out.empty()) out.push_back(Clause{from, from, from, from, false, false});
        Clause& c = out.back();
        c.be = k;
        if (update) c.bodyHasUpdate = true;
    };
    for (qsizetype k = b; k < e;) {
        // The tokens that cannot start a clause, most of a statement (all inside parentheses or a
        // CASE), taken as one run: the clause list is touched once for the run.
        const qsizetype from = k;
        bool update = false;
        for (; k < e; ++k) {
            trackNesting(k, parens, cases);
            const char16_t t = ch(k);
            if (!(parens > 0 || cases > 0 || t == u'(' || t == u')' || !isWord(k) ||
                  !mayStartClause(word(k))))
                break;
            update = update || wordIs(k, FormatWord::UPDATE);
        }
        if (k > from) appendToBody(from, k, update);
        if (k >= e) break;
        qsizetype length = 0;
        bool isJoin = false;
        const StartRange range = startsByWord[size_t(word(k))];
        for (size_t i = range.first; i < range.last; ++i) {
            const Start& start = starts[i];
            const qsizetype n = matches(k, start);
            if (n == 0) continue;
            if (start.join) {
                length = n;
                isJoin = true;
                break;
            }
            // The action of a MERGE branch (WHEN MATCHED THEN UPDATE ...) stays in its branch.
            const FormatWord head = start.words[0];
            if ((head == FormatWord::UPDATE || head == FormatWord::INSERT || head == FormatWord::DELETE) &&
                k > b && wordIs(k - 1, FormatWord::THEN))
                continue;
            if (n == 1) {
                const FormatWord w = word(k);
                const Clause* last = out.empty() ? nullptr : &out.back();
                if (w == FormatWord::INTO &&
                    !(last && last->ke > last->kb && word(last->kb) == FormatWord::SELECT))
                    continue;
                if (w == FormatWord::WITH && last) continue;
                if (w == FormatWord::SET &&
                    !(last && ((last->ke > last->kb && (word(last->kb) == FormatWord::UPDATE ||
                                                        word(last->ke - 1) == FormatWord::MATCHED)) ||
                               last->bodyHasUpdate)))
                    continue;
            }
            length = n;
            break;
        }
        if (length == 0) {
            appendToBody(k, k + 1, wordIs(k, FormatWord::UPDATE));
            ++k;
            continue;
        }
        out.push_back(Clause{k, k + length, k + length, k + length, isJoin, false});
        k += length;
    }
    return out;
}

void Printer::cteInto(FormatBuffer& out, const Seq& part, int indent) const {
    qsizetype open = -1;
    for (qsizetype k = part.b; k < part.e; ++k) {
        if (charIs(k, u'(')) {
            open = k;
            break;
        }
    }
    const qsizetype close = open >= 0 ? matchingParen(open, part.e) : -1;
    if (close < 0 || open + 1 >= part.e ||
        !(wordIs(open + 1, FormatWord::SELECT) || wordIs(open + 1, FormatWord::WITH))) {
        inlineInto(out, part.b, part.e, indent);
        return;
    }
    inlineInto(out, part.b, open + 1, indent);
    appendChar(out, u'\n');
    dmlInto(out, open + 1, close, indent + 1);
    appendChar(out, u'\n');
    appendPad(out, indent);
    inlineInto(out, close, part.e, indent);
}

void Printer::renderInto(FormatBuffer& out, const Clause& c, int indent) const {
    const Seq body{c.bb, c.be};
    if (c.kb == c.ke) {
        appendPad(out, indent);
        expressionInto(out, body, indent);
        return;
    }

    const Keyword keyword{c.kb, c.ke};
    auto writeKeyword = [&] { appendWords(out, c.kb, c.ke); };
    const FormatWord first = word(c.kb);

    if (first == FormatWord::WITH) {
        appendPad(out, indent);
        writeKeyword();
        appendChar(out, u' ');
        bool firstPart = true;
        bool commentEnds = false;
        for (Seq part : splitTopLevel(c.bb, c.be, u',')) {
            if (!firstPart) listComma(out, part, commentEnds, indent);
            firstPart = false;
            cteInto(out, part, indent);
            commentEnds = isLineComment(part.e - 1);
        }
        return;
    }

    if (c.isJoin) {
        // The join's own ON: one inside a derived table's parentheses belongs to a join of its query.
        qsizetype on = -1;
        for (qsizetype k = c.bb; k < c.be; ++k) {
            if (charIs(k, u'(')) {
                const qsizetype close = matchingParen(k, c.be);
                if (close >= 0) k = close;
            } else if (wordIs(k, FormatWord::ON)) {
                on = k;
                break;
            }
        }
        const Seq source{c.bb, on >= 0 ? on : c.be};
        const Seq conditions{on >= 0 ? on + 1 : c.be, c.be};
        if (m_rules.riverAlignment) {
            riverKeywordInto(out, indent, writeKeyword);
            expressionInto(out, source, indent);
            if (on >= 0) {
                appendChar(out, u'\n');
                riverKeywordInto(out, indent, [&] { appendCased(out, on); });
                riverConditionsInto(out, conditions, indent);
            }
            return;
        }
        const int j = m_rules.indentJoins ? indent + 1 : indent;
        const qsizetype clauseStart = out.size();
        appendPad(out, j);
        writeKeyword();
        appendChar(out, u' ');
        expressionInto(out, source, j);
        if (on >= 0) {
            const bool breakLines = !(m_rules.conditions == FormatRules::ConditionLayout::fitToWidth &&
                                      !hasLineComment(conditions));
            auto onNewLine = [&] {
                appendChar(out, u'\n');
                appendPad(out, j + 1);
                appendCased(out, on);
                appendChar(out, u' ');
                joinConditionsInto(out, conditions, j + 2, breakLines);
            };
            // A line comment after the joined table puts ON on the next line.
            if (m_rules.onOnNewLine || (!source.isEmpty() && isLineComment(source.e - 1))) {
                onNewLine();
            } else {
                const qsizetype at = out.size();
                appendChar(out, u' ');
                appendCased(out, on);
                appendChar(out, u' ');
                qsizetype firstEnd = -1;
                joinConditionsInto(out, conditions, j + 1, breakLines, &firstEnd);
                // A join whose first condition does not fit on the join's line is broken before its
                // ON, as it would be written by hand, not inside the comparison; so is one whose table
                // the width broke over lines (a derived table's query, closed by a ")" at the start of
                // the line, keeps ON after it).
                if (m_options.maxLineWidth > 0 && firstEnd > at) {
                    const QStringView written = out.view();
                    const qsizetype lineStart = written.first(at).lastIndexOf(u'\n') + 1;
                    const qsizetype lineCode = lineStart + padLength(j);
                    const bool sourceBroken =
                        lineStart > clauseStart && lineCode < at && written[lineCode] != u')';
                    if (sourceBroken || firstEnd - lineStart > m_options.maxLineWidth ||
                        written.sliced(at, firstEnd - at).contains(u'\n')) {
                        out.truncate(at);
                        onNewLine();
                    }
                }
            }
        }
        return;
    }

    if (isListClause(first)) {
        bool emptyItem = false;
        std::vector<Seq> items = splitTopLevel(c.bb, c.be, u',', &emptyItem);
        // A list with an empty item (SET OFFSETS SELECT, FROM ON cut at its SELECT) has no items to
        // lay out one by one: it is written as it stands, every comma kept.
        if (!emptyItem) {
            listClauseInto(out, keyword, std::move(items), indent);
            return;
        }
    }
    if (first == FormatWord::WHERE || first == FormatWord::HAVING) {
        conditionClauseInto(out, keyword, body, indent);
        return;
    }

    if (first == FormatWord::INSERT) {
        qsizetype open = -1;
        for (qsizetype k = c.bb; k < c.be; ++k) {
            if (charIs(k, u'(')) {
                open = k;
                break;
            }
        }
        if (open > c.bb) {
            const Seq target{c.bb, open};
            const Seq rest{open, c.be};
            // A line comment after the target puts the column list on the next line.
            auto gap = [&] {
                if (isLineComment(open - 1)) {
                    appendChar(out, u'\n');
                    appendPad(out, indent + 1);
                } else {
                    appendChar(out, u' ');
                }
            };
            // The target's level: a column list too long for the line goes on one level deeper.
            int level = indent;
            if (m_rules.riverAlignment) {
                riverKeywordInto(out, indent, writeKeyword);
            } else {
                appendPad(out, indent);
                writeKeyword();
                if (m_rules.clauseBodyOnNewLine) {
                    appendChar(out, u'\n');
                    appendPad(out, ++level);
                } else {
                    appendChar(out, u' ');
                }
            }
            expressionInto(out, target, level);
            gap();
            expressionInto(out, rest, level);
            return;
        }
    }

    if (first == FormatWord::VALUES) {
        valuesClauseInto(out, c, indent);
        return;
    }
    if (m_rules.riverAlignment) {
        riverKeywordInto(out, indent, writeKeyword);
        expressionInto(out, body, indent + 1);
        return;
    }
    if (m_rules.clauseBodyOnNewLine && !body.isEmpty() && bodyMayBreak(first)) {
        appendPad(out, indent);
        writeKeyword();
        appendChar(out, u'\n');
        appendPad(out, indent + 1);
        expressionInto(out, body, indent + 1);
        return;
    }
    appendPad(out, indent);
    writeKeyword();
    if (!body.isEmpty()) {
        appendChar(out, u' ');
        expressionInto(out, body, indent);
    }
}

void Printer::valuesClauseInto(FormatBuffer& out, const Clause& c, int indent) const {
    const Seq body{c.bb, c.be};
    // The rows as one expression after the keyword, as every other clause is written: a single row
    // longer than the width is broken inside, at its commas.
    auto oneLine = [&] {
        if (m_rules.riverAlignment) {
            riverKeywordInto(out, indent, [&] { appendWords(out, c.kb, c.ke); });
            const qsizetype bodyStart = out.size();
            expressionInto(out, body, indent + 1);
            return bodyStart;
        }
        appendPad(out, indent);
        appendWords(out, c.kb, c.ke);
        if (body.isEmpty()) return out.size();
        int bodyIndent = indent;
        if (m_rules.clauseBodyOnNewLine) {
            appendChar(out, u'\n');
            appendPad(out, ++bodyIndent);
        } else {
            appendChar(out, u' ');
        }
        const qsizetype bodyStart = out.size();
        expressionInto(out, body, bodyIndent);
        return bodyStart;
    };
    std::vector<Seq> rows = splitTopLevel(c.bb, c.be, u',');
    if (rows.size() < 2) {
        oneLine();
        return;
    }
    // Several rows stay on one line when they fit it; a row takes at least a unit per token.
    const qsizetype start = out.size();
    if (c.be - c.bb <= m_options.maxLineWidth && !hasLineComment(body)) {
        const qsizetype bodyStart = oneLine();
        if (!out.view().sliced(bodyStart).contains(u'\n') &&
            out.size() - out.lineStart() <= m_options.maxLineWidth)
            return;
        out.truncate(start);
    }
    listClauseInto(out, Keyword{c.kb, c.ke}, std::move(rows), indent, true);
}

} // namespace orvek
