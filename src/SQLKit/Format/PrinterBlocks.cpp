#include "SQLKit/Format/Printer.h"

#include "SQLKit/Format/FormatText.h"

#include "SQLKit/Structure/StatementSplitter.h"

#include <algorithm>

namespace orvek {

void Printer::innerStatements(FormatBuffer& out, qsizetype b, qsizetype e, int indent) const {
    if (b >= e) return;
    printStatements(out, cut(b, e), b, e, indent);
}

void Printer::printStatements(FormatBuffer& out, const std::vector<TokenSpan>& statements, qsizetype b,
                              qsizetype e, int indent) const {
    qsizetype running = b;
    qsizetype lead = -1;  // comments and a lone ";" that wait to lead the next statement (";WITH")
    bool printed = false; // a statement ends `out`, before its line break
    for (const TokenSpan& s : statements) {
        const qsizetype first = running;
        running = s.end;
        if (lead < 0 && printed && trailingSemicolons(first, running)) {
            out.chop(1);
            out.appendRepeated(u';', running - first);
            appendChar(out, u'\n');
            continue;
        }
        const qsizetype run = running < e ? leadingRun(first, running) : -1;
        if (run == first) {
            if (lead < 0) lead = first;
            continue;
        }
        printed = true;
        ledStatementInto(out, lead, first, run >= 0 ? run : running, indent);
        lead = run;
        appendChar(out, u'\n');
    }
    // Comments after the last statement stay inside the block, before its END.
    for (; running < e; ++running) {
        appendPad(out, indent);
        appendView(out, view(running));
        appendChar(out, u'\n');
    }
}

qsizetype Printer::leadingRun(qsizetype begin, qsizetype end) const {
    const qsizetype k = end - 1;
    const size_t n = m_tokens.size();
    if (k < begin || size_t(k) + 1 >= n || !charIs(k, u';') || isComment(k + 1) || lineBreakBefore(k + 1))
        return -1;
    qsizetype first = k;
    while (first > begin && isComment(first - 1))
        --first;
    // A statement's own ";" on the line of its code stays with it; one written at the start of the
    // next statement's line (";WITH") goes with that statement.
    return first == k && first > begin && !lineBreakBefore(k) ? -1 : first;
}

void Printer::ledStatementInto(FormatBuffer& out, qsizetype lead, qsizetype b, qsizetype e,
                               int indent) const {
    if (lead < 0) {
        statementInto(out, b, e, indent);
        return;
    }
    // The comments before the ";" stand on their own lines; the ";" goes after the indentation of
    // the statement's first line, which no leading comment precedes (the ";" shares its line). The
    // ";" of a run of them stay together: those before a comment on a line before it, the others
    // with the last.
    qsizetype semicolons = 0;
    for (qsizetype k = lead; k < b - 1; ++k) {
        if (!isComment(k)) {
            ++semicolons;
            continue;
        }
        appendPad(out, indent);
        if (semicolons > 0) {
            out.appendRepeated(u';', semicolons);
            appendChar(out, u'\n');
            appendPad(out, indent);
            semicolons = 0;
        }
        appendView(out, view(k));
        appendChar(out, u'\n');
    }
    const qsizetype at = out.size() + padLength(indent);
    statementInto(out, b, e, indent);
    if (semicolons == 0)
        out.insert(at, u";");
    else
        out.insert(at, QString(semicolons + 1, u';'));
}

void Printer::createTableInto(FormatBuffer& out, qsizetype b, qsizetype e, int indent) const {
    qsizetype open = -1;
    for (qsizetype k = b; k < e; ++k) {
        if (charIs(k, u'(')) {
            open = k;
            break;
        }
    }
    const qsizetype close = open >= 0 ? matchingParen(open, e) : -1;
    appendPad(out, indent);
    if (close < 0) {
        inlineInto(out, b, e, indent);
        return;
    }
    inlineInto(out, b, open + 1, indent);
    appendChar(out, u'\n');
    std::vector<Seq> definitions = splitTopLevel(open + 1, close, u',');
    for (size_t n = 0; n < definitions.size(); ++n) {
        if (n > 0)
            listComma(out, definitions[n], isLineComment(definitions[n - 1].e - 1), indent + 1);
        else
            appendPad(out, indent + 1);
        inlineInto(out, definitions[n].b, definitions[n].e, indent + 1);
    }
    // A comma after the last definition is accepted by the server; it stays.
    if (!definitions.empty() && charIs(close - 1, u',')) {
        if (isLineComment(definitions.back().e - 1)) {
            appendChar(out, u'\n');
            appendPad(out, indent + 1);
        }
        appendChar(out, u',');
    }
    appendChar(out, u'\n');
    appendPad(out, indent);
    inlineInto(out, close, e, indent);
}

void Printer::listComma(FormatBuffer& out, Seq& next, bool afterLineComment, int indent) const {
    if (afterLineComment) {
        appendChar(out, u'\n');
        appendPad(out, indent);
    }
    appendChar(out, u',');
    // A line comment written on the comma's line speaks of the part before it, and stays there.
    const bool commentAfter = next.e - next.b > 1 && isLineComment(next.b) && !lineBreakBefore(next.b);
    if (commentAfter) {
        appendChar(out, u' ');
        appendView(out, view(next.b));
        ++next.b;
    }
    if (afterLineComment && !commentAfter) {
        appendChar(out, u' ');
        return;
    }
    appendChar(out, u'\n');
    appendPad(out, indent);
}

void Printer::viewLikeInto(FormatBuffer& out, qsizetype b, qsizetype e, int indent) const {
    const qsizetype as = firstWord(b, e, FormatWord::AS);
    appendPad(out, indent);
    if (as < 0) {
        inlineInto(out, b, e, indent);
        return;
    }
    inlineInto(out, b, as + 1, indent);
    appendChar(out, u'\n');
    dmlInto(out, as + 1, e, indent);
}

} // namespace orvek
