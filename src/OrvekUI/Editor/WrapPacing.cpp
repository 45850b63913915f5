#include "OrvekUI/Editor/WrapPacing.h"

#include <deque>

namespace orvek::WrapPacing {

namespace {

// Where the line break after `from` ends (past its LF, CR LF or lone CR); the text's end without one.
template <typename Text>
qsizetype pastBreakAfter(Text text, qsizetype from) {
    for (qsizetype i = from; i < text.size(); ++i) {
        const auto c = text.at(i);
        if (c == u'\n') return i + 1;
        if (c == u'\r') return i + 1 < text.size() && text.at(i + 1) == u'\n' ? i + 2 : i + 1;
    }
    return text.size();
}

template <typename Text>
qsizetype sliceEndIn(Text text, qsizetype from, qsizetype units) {
    const qsizetype limit = from + qMax<qsizetype>(1, units);
    if (limit >= text.size()) return text.size();
    // The last break that starts within the limit; a CR LF across it is kept whole.
    for (qsizetype i = limit - 1; i >= from; --i) {
        const auto c = text.at(i);
        if (c == u'\n' || c == u'\r') return pastBreakAfter(text, i);
    }
    return pastBreakAfter(text, limit);
}

} // namespace

qsizetype dearestRun(QStringView text, qsizetype lines, qsizetype enough) {
    if (lines <= 0) return 0;
    // The lengths of the last `lines` lines read and their sum: a window slid down the text.
    std::deque<qsizetype> window;
    qsizetype sum = 0;
    qsizetype dearest = 0;
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype next = pastBreakAfter(text, start);
        window.push_back(next - start);
        sum += next - start;
        if (qsizetype(window.size()) > lines) {
            sum -= window.front();
            window.pop_front();
        }
        dearest = qMax(dearest, sum);
        if (dearest > enough) return dearest;
        start = next;
    }
    return dearest;
}

qsizetype sliceEnd(QStringView text, qsizetype from, qsizetype units) {
    return sliceEndIn(text, from, units);
}

qsizetype sliceEnd(QByteArrayView bytes, qsizetype from, qsizetype units) {
    return sliceEndIn(bytes, from, units);
}

} // namespace orvek::WrapPacing
