/*
 * Holds the logic of the find state: testing for a blank term, moving the current match and
 * wording the count.
 */
#include "StudioUI/Results/FindInResults.h"

#include "AppLogic/Results/ResultSearch.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

bool FindInResults::isBlank() const {
    for (const QChar c : term)
        if (c != u' ' && c != u'\t') return false;
    return true;
}

void FindInResults::step(std::int64_t cells, bool forward) {
    current = ResultSearch::step(current, cells, forward);
}

QString FindInResults::countText(std::int64_t cells, std::int64_t rows) const {
    if (isBlank()) return {};
    if (cells <= 0) return u"No matches"_s;
    const QLocale locale;
    QString text;
    // The index starts at 0 and the text at 1: current 1 with 3 cells in 2 rows gives "2 of 3 in 2
    // rows".
    if (current) text = QString::number(*current + 1) + u" of "_s;
    text += locale.toString(qlonglong(cells)) + u" in "_s + locale.toString(qlonglong(rows)) + u" row"_s;
    if (rows != 1) text += u's';
    return text;
}

} // namespace orvek
