#include "SQLKit/Catalog/SQLTypeRules.h"

using namespace Qt::Literals::StringLiterals;

namespace orvek::SQLTypeRules {

namespace {
bool isHorizontalBlank(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}
} // namespace

QString base(QStringView type) {
    QString lower = type.toString().toLower();
    const qsizetype paren = lower.indexOf(u'(');
    if (paren >= 0) lower.truncate(paren);
    qsizetype from = 0;
    qsizetype to = lower.size();
    while (from < to && isHorizontalBlank(lower[from]))
        ++from;
    while (to > from && isHorizontalBlank(lower[to - 1]))
        --to;
    return lower.mid(from, to - from);
}

const QSet<QString>& unsortable() {
    // A function-local static: built once, safely, on first use from any thread.
    static const QSet<QString> names{u"xml"_s,   u"text"_s,      u"ntext"_s,
                                     u"image"_s, u"geography"_s, u"geometry"_s};
    return names;
}

bool isSortable(QStringView type) {
    return !unsortable().contains(base(type));
}

} // namespace orvek::SQLTypeRules
