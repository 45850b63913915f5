#include "SQLKit/Format/Printer.h"

#include "SQLKit/Format/FormatText.h"

#include "SQLKit/Structure/StatementSplitter.h"

namespace orvek {

QString Printer::innerStatements(qsizetype b, qsizetype e, int indent) const {
    if (b >= e) return {};
    QString out;
    qsizetype running = b;
    for (const Statement& s : StatementSplitter::statements(m_tokens, m_source, TokenSpan{b, e})) {
        const qsizetype first = running;
        while (running < e && m_tokens[size_t(running)].range.end <= s.range.end)
            ++running;
        statementInto(out, first, running, indent);
        out += u'\n';
    }
    return out;
}

QString Printer::createTable(qsizetype b, qsizetype e, int indent) const {
    qsizetype open = -1;
    for (qsizetype k = b; k < e; ++k) {
        if (isChar(view(k), u'(')) {
            open = k;
            break;
        }
    }
    const qsizetype close = open >= 0 ? matchingParen(open, e) : -1;
    if (close < 0) return pad(indent) + inlineText(b, e, indent);
    QString out = pad(indent) + inlineText(b, open + 1, indent) + u'\n';
    const std::vector<Seq> definitions = splitTopLevel(open + 1, close, u',');
    for (size_t n = 0; n < definitions.size(); ++n) {
        if (n > 0) out += u",\n";
        out += pad(indent + 1);
        out += inlineText(definitions[n].b, definitions[n].e, indent + 1);
    }
    out += u'\n';
    out += pad(indent);
    out += inlineText(close, e, indent);
    return out;
}

QString Printer::viewLike(qsizetype b, qsizetype e, int indent) const {
    const qsizetype as = firstWord(b, e, FormatWord::AS);
    if (as < 0) return pad(indent) + inlineText(b, e, indent);
    return pad(indent) + inlineText(b, as + 1, indent) + u'\n' + dml(as + 1, e, indent);
}

} // namespace orvek
