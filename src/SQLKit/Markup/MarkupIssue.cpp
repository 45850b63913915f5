/*
 * Turns an offset into a line and column and words the issue as one sentence.
 */
#include "SQLKit/Markup/MarkupIssue.h"
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString MarkupIssue::description() const {
    return u"Line "_s + QString::number(line) + u", column "_s + QString::number(column) + u": "_s + message;
}

MarkupIssue MarkupIssue::at(qint64 offset, QStringView text, QString message) {
    const qint64 end = std::clamp<qint64>(offset, 0, text.size());
    qint64 line = 1;
    qint64 lineStart = 0;
    for (qint64 k = 0; k < end; ++k)
        if (text[k] == u'\n') {
            ++line;
            lineStart = k + 1;
        }
    return {line, offset - lineStart + 1, std::move(message)};
}

} // namespace orvek
