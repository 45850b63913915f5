#include "SQLKit/Plans/PlanNames.h"

#include "TextKit/SQLQuote.h"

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
    return SQLQuote::identifier(name);
}

} // namespace orvek::PlanNames
