#include "SQLKit/Format/Printer.h"

#include "SQLKit/Format/FormatText.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

void Printer::trackNesting(qsizetype k, qsizetype& parens, qsizetype& cases) const {
    const char16_t t = ch(k);
    if (t == u'(') {
        ++parens;
    } else if (t == u')') {
        --parens;
    } else if (isWord(k)) {
        if (word(k) == FormatWord::CASE)
            ++cases;
        else if (word(k) == FormatWord::END && cases > 0)
            --cases;
    }
}

std::vector<Printer::Seq> Printer::splitTopLevel(qsizetype b, qsizetype e, char16_t separator) const {
    std::vector<Seq> runs;
    qsizetype parens = 0, cases = 0;
    qsizetype start = b;
    for (qsizetype k = b; k < e; ++k) {
        trackNesting(k, parens, cases);
        if (charIs(k, separator) && parens == 0 && cases == 0) {
            if (k > start) runs.push_back(Seq{start, k});
            start = k + 1;
        }
    }
    if (e > start) runs.push_back(Seq{start, e});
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

std::vector<Printer::Rendered> Printer::renderedConditions(const Seq& s, int indent) const {
    std::vector<Rendered> out;
    for (const Condition& c : splitConditions(s))
        out.push_back(Rendered{c.op, expression(c.part, indent)});
    return out;
}

QString Printer::joinConditions(const std::vector<Rendered>& conditions, int indent, bool breakLines) const {
    QString out;
    for (size_t n = 0; n < conditions.size(); ++n) {
        const Rendered& c = conditions[n];
        if (c.op >= 0) {
            if (breakLines) {
                out += u'\n';
                out += pad(indent);
            } else {
                out += u' ';
            }
            appendKeywordCased(out, m_options.keywordCase, view(c.op));
            out += u' ';
        } else if (n > 0) {
            out += u' ';
        }
        out += c.text;
    }
    return out;
}

QString Printer::riverKeyword(const QString& keyword, int indent) const {
    const qsizetype space = keyword.indexOf(u' ');
    const qsizetype n = space < 0 ? keyword.size() : space;
    return pad(indent) + QString(std::max<qsizetype>(0, 6 - n), u' ') + keyword + u' ';
}

QString Printer::riverConditions(const Seq& s, int indent) const {
    QString out;
    bool first = true;
    for (const Condition& c : splitConditions(s)) {
        if (c.op >= 0) {
            out += u'\n';
            out += riverKeyword(keywordCased(c.op), indent);
        } else if (!first) {
            out += u' ';
        }
        out += expression(c.part, indent + 1);
        first = false;
    }
    return out;
}

QString Printer::conditionClause(const QString& keyword, const Seq& s, int indent) const {
    using Layout = FormatRules::ConditionLayout;
    if (m_rules.riverAlignment) return riverKeyword(keyword, indent) + riverConditions(s, indent);
    const QString lead = pad(indent) + keyword;
    if (m_rules.conditions == Layout::fitToWidth) {
        const QString line =
            lead + u' ' + joinConditions(renderedConditions(s, indent + 1), indent + 1, false);
        if (!hasLineComment(s) && line.size() <= m_options.maxLineWidth && !line.contains(u'\n')) return line;
    }
    if (m_rules.conditions == Layout::eachOnOwnLine) {
        QString out = lead;
        for (const Condition& c : splitConditions(s)) {
            out += u'\n';
            out += pad(indent + 1);
            if (c.op >= 0) {
                appendKeywordCased(out, m_options.keywordCase, view(c.op));
                out += u' ';
            }
            out += expression(c.part, indent + 1);
        }
        return out;
    }
    return lead + u' ' + joinConditions(renderedConditions(s, indent + 1), indent + 1, true);
}

QString Printer::listClause(const QString& keywordText, std::vector<Seq> items, int indent) const {
    const QString keyword = keywordWithModifiers(keywordText, items, indent);
    moveCommentsAfterCommas(items);
    bool lineComments = false;
    for (const Seq& item : items)
        lineComments = lineComments || hasLineComment(item);
    return layOutList(keyword, listEntries(items, indent), lineComments, indent);
}

// 1. DISTINCT, ALL and TOP ... stay on the keyword's line; a first item left empty is dropped.
QString Printer::keywordWithModifiers(const QString& keywordText, std::vector<Seq>& items, int indent) const {
    QString keyword = keywordText;
    if (items.empty()) return keyword;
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
        keyword += u' ';
        keyword += inlineText(first.b, k, indent);
        first.b = k;
        if (first.isEmpty()) items.erase(items.begin());
    }
    return keyword;
}

// 2. A line comment written after a comma belongs to the item before it.
void Printer::moveCommentsAfterCommas(std::vector<Seq>& items) const {
    auto count = [](const Seq& s) { return s.e - s.b - (s.hb >= 0 ? s.he - s.hb : 0); };
    for (size_t j = items.size(); j-- > 1;) {
        Seq& item = items[j];
        Seq& before = items[j - 1];
        while (count(item) > 1 && isLineComment(item.b)) {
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

// 3.-4. The printed items. The line comments that end an item are its trailing comments: the first
// stays on the item's line, each further one takes a line of its own (two on one line would read as
// one comment, and a comma written after the first would be commented out).
std::vector<Printer::ListEntry> Printer::listEntries(const std::vector<Seq>& items, int indent) const {
    std::vector<ListEntry> entries;
    entries.reserve(items.size());
    for (size_t j = 0; j < items.size(); ++j) {
        Seq item = items[j];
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
        ListEntry entry{expression(item, indent + 1), false, false, {}};
        if (!comments.empty()) {
            const bool isLast = j + 1 == items.size();
            const bool trailing = !isLast && (m_rules.riverAlignment || !m_rules.leadingCommas);
            // A comment written before the item's comma keeps the comma after it: the comma then
            // leads the next line. Otherwise the comma stays code, right after the item.
            const bool beforeComma = std::ranges::any_of(comments, [&](qsizetype c) {
                return size_t(c) + 1 < m_tokens.size() && charIs(c + 1, u',');
            });
            if (trailing && !beforeComma) {
                entry.text += u", ";
                entry.commaWritten = true;
            } else {
                if (!entry.text.isEmpty()) entry.text += u' ';
                entry.commaNext = trailing;
            }
            entry.text += view(comments.front());
            entry.moreComments.assign(comments.begin() + 1, comments.end());
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

// 5. Layout: river, the single item on the keyword line, fit to width, then one item per line with
// trailing or leading commas.
QString Printer::layOutList(const QString& keyword, const std::vector<ListEntry>& entries, bool lineComments,
                            int indent) const {
    using Lists = FormatRules::ListLayout;
    auto joined = [&](const QString& before) {
        QString out;
        for (size_t j = 0; j < entries.size(); ++j) {
            if (j > 0) {
                out += entries[j - 1].commaWritten || entries[j - 1].commaNext ? u"\n"_s : u",\n"_s;
                out += before;
                if (entries[j - 1].commaNext) out += u", ";
            }
            out += entries[j].text;
            for (qsizetype c : entries[j].moreComments) {
                out += u'\n';
                out += before;
                out += view(c);
            }
        }
        return out;
    };
    if (m_rules.riverAlignment) return riverKeyword(keyword, indent) + joined(pad(indent) + QString(7, u' '));
    const QString lead = pad(indent) + keyword;
    if (entries.size() == 1 && m_rules.lists == Lists::onePerLine && m_rules.singleItemOnKeywordLine &&
        !entries[0].text.contains(u'\n') && !lineComments)
        return lead + u' ' + entries[0].text;
    if (m_rules.lists == Lists::fitToWidth && !lineComments) {
        QString line = lead + u' ';
        for (size_t j = 0; j < entries.size(); ++j) {
            if (j > 0) line += u", ";
            line += entries[j].text;
        }
        if (line.size() <= m_options.maxLineWidth && !line.contains(u'\n')) return line;
    }
    QString out = lead + u'\n';
    if (entries.empty()) return out;
    const QString itemPad = pad(indent + 1);
    if (m_rules.leadingCommas) {
        for (size_t j = 0; j < entries.size(); ++j) {
            if (j > 0) out += u'\n';
            out += itemPad;
            out += j == 0 ? u"  " : u", ";
            out += entries[j].text;
            for (qsizetype c : entries[j].moreComments) {
                out += u'\n';
                out += itemPad;
                out += u"  ";
                out += view(c);
            }
        }
        return out;
    }
    return out + itemPad + joined(itemPad);
}

} // namespace orvek
