#include "SQLKit/Format/Printer.h"

#include "SQLKit/Format/FormatText.h"

#include <algorithm>

namespace orvek {

std::vector<Printer::Seq> Printer::splitTopLevel(qsizetype b, qsizetype e, char16_t separator,
                                                 bool* emptyRun) const {
    std::vector<Seq> runs;
    // Room for a list of some length at once: grown from nothing, a list of eight items was moved
    // three times.
    runs.reserve(8);
    qsizetype parens = 0, cases = 0;
    qsizetype start = b;
    for (qsizetype k = b; k < e; ++k) {
        trackNesting(k, parens, cases);
        if (charIs(k, separator) && parens == 0 && cases == 0) {
            if (k > start)
                runs.push_back(Seq{start, k});
            else if (emptyRun)
                *emptyRun = true;
            start = k + 1;
        }
    }
    if (e > start)
        runs.push_back(Seq{start, e});
    else if (emptyRun && start > b)
        *emptyRun = true;
    return runs;
}

std::vector<Printer::Condition> Printer::splitConditions(const Seq& s) const {
    std::vector<Condition> out;
    out.push_back(Condition{-1, Seq{s.b, s.b}});
    qsizetype parens = 0, cases = 0;
    bool between = false;
    for (qsizetype k = s.b; k < s.e; ++k) {
        const char16_t t = ch(k);
        if (t == u'(') {
            ++parens;
        } else if (t == u')') {
            --parens;
        } else if (isWord(k)) {
            FormatWord w = word(k);
            if (parens == 0 && cases == 0) {
                if (w == FormatWord::BETWEEN) {
                    between = true;
                } else if (w == FormatWord::AND && between) {
                    between = false;
                } else if (w == FormatWord::AND || w == FormatWord::OR) {
                    out.push_back(Condition{k, Seq{k + 1, k + 1}});
                    continue;
                }
            }
            if (w == FormatWord::CASE)
                ++cases;
            else if (w == FormatWord::END && cases > 0)
                --cases;
        }
        out.back().part.e = k + 1;
    }
    return out;
}

void Printer::joinConditionsInto(FormatBuffer& out, const Seq& s, int indent, bool breakLines,
                                 qsizetype* firstEnd) const {
    bool first = true;
    for (const Condition& c : splitConditions(s)) {
        if (c.op >= 0) {
            if (breakLines) {
                appendChar(out, u'\n');
                appendPad(out, indent);
            } else {
                appendChar(out, u' ');
            }
            appendCased(out, c.op);
            appendChar(out, u' ');
        } else if (!first) {
            appendChar(out, u' ');
        }
        expressionInto(out, c.part, indent);
        if (first && firstEnd) *firstEnd = out.size();
        first = false;
    }
}

void Printer::appendKeyword(FormatBuffer& out, const Keyword& keyword, int indent) const {
    appendWords(out, keyword.kb, keyword.ke);
    if (keyword.mb >= 0) {
        appendChar(out, u' ');
        inlineInto(out, keyword.mb, keyword.me, indent);
    }
}

void Printer::riverConditionsInto(FormatBuffer& out, const Seq& s, int indent) const {
    bool first = true;
    for (const Condition& c : splitConditions(s)) {
        if (c.op >= 0) {
            appendChar(out, u'\n');
            riverKeywordInto(out, indent, [&] { appendCased(out, c.op); });
        } else if (!first) {
            appendChar(out, u' ');
        }
        expressionInto(out, c.part, indent + 1);
        first = false;
    }
}

// Fit to width writes the one-line layout and takes it back when it is too long or broken.
void Printer::conditionClauseInto(FormatBuffer& out, const Keyword& keyword, const Seq& s, int indent) const {
    using Layout = FormatRules::ConditionLayout;
    if (m_rules.riverAlignment) {
        riverKeywordInto(out, indent, [&] { appendKeyword(out, keyword, indent); });
        riverConditionsInto(out, s, indent);
        return;
    }
    const qsizetype start = out.size();
    appendPad(out, indent);
    appendKeyword(out, keyword, indent);
    const qsizetype leadEnd = out.size();
    if (m_rules.conditions == Layout::fitToWidth) {
        appendChar(out, u' ');
        joinConditionsInto(out, s, indent + 1, false);
        if (!hasLineComment(s) && out.size() - start <= m_options.maxLineWidth &&
            !out.view().sliced(start).contains(u'\n'))
            return;
        out.truncate(leadEnd);
    }
    if (m_rules.conditions == Layout::eachOnOwnLine) {
        for (const Condition& c : splitConditions(s)) {
            appendChar(out, u'\n');
            appendPad(out, indent + 1);
            if (c.op >= 0) {
                appendCased(out, c.op);
                appendChar(out, u' ');
            }
            expressionInto(out, c.part, indent + 1);
        }
        return;
    }
    appendChar(out, u' ');
    joinConditionsInto(out, s, indent + 1, true);
}

void Printer::listClauseInto(FormatBuffer& out, Keyword keyword, std::vector<Seq> items, int indent,
                             bool rows) const {
    if (!rows) keywordModifiers(keyword, items);
    moveCommentsAfterCommas(items);
    bool lineComments = false;
    for (const Seq& item : items)
        lineComments = lineComments || hasLineComment(item);
    layOutListInto(out, keyword, listEntries(items), lineComments, indent, rows);
}

// 1. DISTINCT, ALL and TOP ... stay on the keyword's line; a first item left empty is dropped.
void Printer::keywordModifiers(Keyword& keyword, std::vector<Seq>& items) const {
    if (items.empty()) return;
    Seq& first = items.front();
    qsizetype k = first.b;
    while (k < first.e && (wordIs(k, FormatWord::DISTINCT) || wordIs(k, FormatWord::ALL)))
        ++k;
    if (k < first.e && wordIs(k, FormatWord::TOP)) {
        ++k;
        if (k < first.e && charIs(k, u'(') && matchingParen(k, first.e) >= 0)
            k = matchingParen(k, first.e) + 1;
        else if (k < first.e)
            ++k;
        while (k < first.e &&
               (wordIs(k, FormatWord::PERCENT) || wordIs(k, FormatWord::WITH) || wordIs(k, FormatWord::TIES)))
            ++k;
    }
    if (k > first.b) {
        keyword.mb = first.b;
        keyword.me = k;
        first.b = k;
        if (first.isEmpty()) items.erase(items.begin());
    }
}

// 2. A line comment written after a comma, on the comma's line, belongs to the item before it. One on
// a line of its own speaks of what follows it and stays there.
void Printer::moveCommentsAfterCommas(std::vector<Seq>& items) const {
    auto count = [](const Seq& s) { return s.e - s.b - (s.hb >= 0 ? s.he - s.hb : 0); };
    for (size_t j = items.size(); j-- > 1;) {
        Seq& item = items[j];
        Seq& before = items[j - 1];
        while (count(item) > 1 && isLineComment(item.b) && !lineBreakBefore(item.b)) {
            if (before.hb < 0 && item.b > before.e) {
                before.hb = before.e;
                before.he = item.b;
            }
            before.e = item.b + 1;
            ++item.b;
            if (item.b == item.hb) {
                item.b = item.he;
                item.hb = item.he = -1;
            }
        }
    }
}

// 3.-4. The items and their comments. The line comments that end an item are its trailing comments:
// one on the item's own line stays there, and each on a line of its own keeps a line of its own, where
// it stood: after the last item, or in front of the item it was written above (two comments on one
// line would read as one, and a comma written after the first would be commented out).
std::vector<Printer::ListEntry> Printer::listEntries(const std::vector<Seq>& items) const {
    std::vector<ListEntry> entries;
    entries.reserve(items.size());
    std::vector<qsizetype> above; // own-line comments that end an item, for the next one
    for (size_t j = 0; j < items.size(); ++j) {
        // An item that neither starts nor ends in a line comment, with none waiting above it, as most
        // are: itself alone.
        const Seq& plain = items[j];
        if (above.empty() && (plain.isEmpty() || (!isLineComment(plain.b) && !isLineComment(plain.e - 1)))) {
            entries.emplace_back().item = plain;
            continue;
        }
        ListEntry entry;
        entry.item = items[j];
        entry.leading = std::move(above);
        above.clear();
        Seq& item = entry.item;
        // The line comments an item begins with, when code follows them.
        while (!item.isEmpty() && isLineComment(item.b)) {
            const qsizetype after = next(item, item.b);
            if (after >= item.e) break;
            entry.leading.push_back(item.b);
            item.b = after;
            if (item.hb >= 0 && item.b >= item.hb) item.hb = item.he = -1;
        }
        std::vector<qsizetype> comments;
        while (!item.isEmpty() && isLineComment(item.e - 1)) {
            comments.push_back(item.e - 1);
            --item.e;
            if (item.hb >= 0 && item.e <= item.he) {
                item.e = item.hb;
                item.hb = item.he = -1;
            }
        }
        std::reverse(comments.begin(), comments.end());
        const bool isLast = j + 1 == items.size();
        const bool trailing = !isLast && (m_rules.riverAlignment || !m_rules.leadingCommas);
        auto ownLine = std::ranges::find_if(comments, [&](qsizetype c) { return lineBreakBefore(c); });
        if (!isLast) {
            above.assign(ownLine, comments.end());
            comments.erase(ownLine, comments.end());
        }
        if (comments.empty() || lineBreakBefore(comments.front())) {
            // Comments written on lines of their own before the item's comma keep the comma after
            // them: it then leads the next item's line. After the last item they stay below it.
            entry.commaNext = trailing && !above.empty();
            entry.moreComments = std::move(comments);
            entries.push_back(std::move(entry));
            continue;
        }
        // A comment written before the item's comma keeps the comma after it: the comma then leads
        // the next line. Otherwise the comma stays code, right after the item.
        qsizetype after = comments.front() + 1;
        while (size_t(after) < m_tokens.size() && isComment(after))
            ++after;
        const bool beforeComma = size_t(after) < m_tokens.size() && charIs(after, u',');
        if (trailing && !beforeComma)
            entry.commaWritten = true;
        else
            entry.commaNext = trailing;
        entry.comment = comments.front();
        entry.moreComments.assign(comments.begin() + 1, comments.end());
        entries.push_back(std::move(entry));
    }
    return entries;
}

// One item as printed: its expression and its first trailing comment (after its comma when that
// was written), without its further comments.
void Printer::appendEntry(FormatBuffer& out, const ListEntry& entry, int indent, bool comma) const {
    const qsizetype start = out.size();
    expressionInto(out, entry.item, indent + 1, comma && entry.comment < 0 ? 1 : 0);
    if (entry.comment < 0) return;
    if (entry.commaWritten)
        appendView(out, u", ");
    else if (out.size() != start)
        appendChar(out, u' ');
    appendView(out, view(entry.comment));
}

// 5. Layout: river, the single item on the keyword line, fit to width, then one item per line with
// trailing or leading commas. The single-item and fit-to-width layouts are written and taken back
// when they do not hold. Rows of VALUES come here only when they did not fit the keyword's line.
void Printer::layOutListInto(FormatBuffer& out, const Keyword& keyword, const std::vector<ListEntry>& entries,
                             bool lineComments, int indent, bool rows) const {
    using Lists = FormatRules::ListLayout;
    // The comments that stood on their own lines before an item, each on a line of its own where the
    // item's line starts.
    auto leading = [&](const ListEntry& entry, auto&& before) {
        for (qsizetype c : entry.leading) {
            appendView(out, view(c));
            appendChar(out, u'\n');
            before();
        }
    };
    auto joined = [&](auto&& before) {
        for (size_t j = 0; j < entries.size(); ++j) {
            if (j > 0) {
                // The line break appended alone, so that the buffer knows where the item's line starts.
                if (!(entries[j - 1].commaWritten || entries[j - 1].commaNext)) appendChar(out, u',');
                appendChar(out, u'\n');
                before();
            }
            leading(entries[j], before);
            if (j > 0 && entries[j - 1].commaNext) appendView(out, u", ");
            appendEntry(out, entries[j], indent, j + 1 < entries.size() && !entries[j].commaNext);
            for (qsizetype c : entries[j].moreComments) {
                appendChar(out, u'\n');
                before();
                appendView(out, view(c));
            }
        }
    };
    auto writeKeyword = [&] { appendKeyword(out, keyword, indent); };
    if (m_rules.riverAlignment) {
        riverKeywordInto(out, indent, writeKeyword);
        joined([&] {
            appendPad(out, indent);
            appendView(out, u"       ");
        });
        return;
    }
    const qsizetype start = out.size();
    appendPad(out, indent);
    writeKeyword();
    const qsizetype leadEnd = out.size();
    if (!rows && entries.size() == 1 && m_rules.lists == Lists::onePerLine &&
        m_rules.singleItemOnKeywordLine && !lineComments) {
        appendChar(out, u' ');
        const qsizetype itemStart = out.size();
        appendEntry(out, entries[0], indent);
        if (!out.view().sliced(itemStart).contains(u'\n')) return;
        out.truncate(leadEnd);
    }
    if (!rows && m_rules.lists == Lists::fitToWidth && !lineComments) {
        appendChar(out, u' ');
        for (size_t j = 0; j < entries.size(); ++j) {
            if (j > 0) appendView(out, u", ");
            appendEntry(out, entries[j], indent);
        }
        if (out.size() - start <= m_options.maxLineWidth && !out.view().sliced(start).contains(u'\n')) return;
        out.truncate(leadEnd);
    }
    appendChar(out, u'\n');
    if (entries.empty()) return;
    auto itemPad = [&] { appendPad(out, indent + 1); };
    if (m_rules.leadingCommas) {
        auto commentPad = [&] {
            itemPad();
            appendView(out, u"  ");
        };
        for (size_t j = 0; j < entries.size(); ++j) {
            if (j > 0) appendChar(out, u'\n');
            for (qsizetype c : entries[j].leading) {
                commentPad();
                appendView(out, view(c));
                appendChar(out, u'\n');
            }
            itemPad();
            appendView(out, j == 0 ? u"  " : u", ");
            appendEntry(out, entries[j], indent);
            for (qsizetype c : entries[j].moreComments) {
                appendChar(out, u'\n');
                commentPad();
                appendView(out, view(c));
            }
        }
        return;
    }
    itemPad();
    joined(itemPad);
}

} // namespace orvek
