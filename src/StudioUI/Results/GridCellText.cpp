#include "StudioUI/Results/GridCellText.h"

#include "AppLogic/Results/ResultCopy.h"
#include "TextKit/Unicode.h"

#include <QFontDatabase>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

QString GridCellText::text(const SQLValue& value) {
    QString text = ResultCopy::text(value);
    // UTF-16 units never undercount characters: only a longer text needs counting.
    if (text.size() > maxCharacters) {
        const qsizetype shown = Unicode::graphemePrefix(text, maxCharacters).size();
        if (shown < text.size()) {
            text.truncate(shown);
            text += u'…';
            return text;
        }
    }
    text.replace(u'\n', u' ');
    return text;
}

void GridCellText::draw(QPainter& painter, const QStyleOptionViewItem& option, const SQLValue& value,
                        Look look) {
    const bool isNull = value.isNull();
    const bool isNumber = value.kind() == SQLValue::Kind::int_ || value.kind() == SQLValue::Kind::double_;
    const QPalette& palette = option.palette;
    QFont font = option.font;
    if (isNull) {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(std::max(6.0, option.font.pointSizeF() - 1));
    }
    if (look.struckOut) font.setStrikeOut(true);
    QColor color =
        isNull || look.struckOut ? palette.color(QPalette::PlaceholderText) : palette.color(QPalette::Text);
    if (look.selected) color = palette.color(QPalette::HighlightedText);
    painter.setFont(font);
    painter.setPen(color);
    const QRect textRect = option.rect.adjusted(4, 0, -4, 0);
    const QString shown = isNull ? u"NULL"_s : text(value);
    const QString elided = painter.fontMetrics().elidedText(shown, Qt::ElideRight, textRect.width());
    painter.drawText(textRect, Qt::AlignVCenter | (isNumber ? Qt::AlignRight : Qt::AlignLeft), elided);
}

} // namespace orvek
