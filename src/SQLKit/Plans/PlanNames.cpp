#include "SQLKit/Plans/PlanNames.h"

#include "SQLKit/Text/Unicode.h"

namespace orvek::PlanNames {

QStringList parts(const QString& text) {
    if (text.isEmpty()) return {text};
    QStringList result;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (true) {
        if (i >= n || text[i] != u'[') return {text};
        ++i;
        QString part;
        bool closed = false;
        while (i < n) {
            const QChar c = text[i];
            if (c == u']') {
                if (i + 1 < n && text[i + 1] == u']') {
                    part += u']';
                    i += 2;
                    continue;
                }
                ++i;
                closed = true;
                break;
            }
            part += c;
            ++i;
        }
        if (!closed) return {text};
        result.append(part);
        if (i == n) break;
        if (text[i] != u'.' || i + 1 >= n) return {text};
        ++i;
    }
    return result;
}

QString bracket(const QString& name) {
    QString escaped = name;
    escaped.replace(QStringLiteral("]"), QStringLiteral("]]"));
    return u'[' + escaped + u']';
}

static bool isTrimmedSpace(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString unquote(const QString& part) {
    qsizetype start = 0, end = part.size();
    while (start < end && isTrimmedSpace(part[start]))
        ++start;
    while (end > start && isTrimmedSpace(part[end - 1]))
        --end;
    QString text = part.mid(start, end - start);
    if (text.size() >= 2 && text.startsWith(u'[') && text.endsWith(u']')) {
        text = text.mid(1, text.size() - 2);
        text.replace(QStringLiteral("]]"), QStringLiteral("]"));
    }
    if (text == u"\"") return QString();
    if (text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"')) text = text.mid(1, text.size() - 2);
    return text;
}

QStringList splitName(const QString& text) {
    QStringList result;
    QString current;
    bool inBracket = false, inQuote = false;
    for (const QChar c : text) {
        if (inBracket) {
            if (c == u']') inBracket = false;
        } else if (inQuote) {
            if (c == u'"') inQuote = false;
        } else if (c == u'[') {
            inBracket = true;
        } else if (c == u'"') {
            inQuote = true;
        } else if (c == u'.') {
            result.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    result.append(current);
    return result;
}

qsizetype graphemeCount(const QString& text) {
    return Unicode::graphemeCount(text);
}

QString graphemePrefix(const QString& text, qsizetype count) {
    return Unicode::graphemePrefix(text, count).toString();
}

} // namespace orvek::PlanNames
