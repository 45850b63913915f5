#include "StudioUI/Results/GridCellText.h"

#include "AppLogic/Results/ResultCopy.h"
#include "TextKit/Unicode.h"

#include <QFontDatabase>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// Only this many units of a value are ever walked for its characters: a cell draws, measures and
// sizes its column from its start, however many megabytes the value holds.
constexpr qsizetype readUnits = 8 * GridCellText::maxCharacters;

// The start of a long text: at most `maxCharacters` characters of its first `readUnits` units. A
// character that reaches the end of what was read may go on past it, and is left out whole.
QStringView shownStart(QStringView text) {
    const QStringView window = text.first(std::min(text.size(), readUnits));
    QStringView head = Unicode::graphemePrefix(window, GridCellText::maxCharacters);
    if (head.size() == window.size() && window.size() < text.size())
        head = window.first(Unicode::graphemeBoundaryAtOrBefore(window, window.size() - 1));
    return head;
}

} // namespace

QString GridCellText::text(const SQLValue& value) {
    // Bytes show as two hexadecimal digits each after "0x": only the bytes that fit are written.
    if (value.kind() == SQLValue::Kind::bytes && value.toBytes().size() * 2 + 2 > maxCharacters) {
        QString shown = ResultCopy::text(SQLValue::fromBytes(value.toBytes().first((maxCharacters - 2) / 2)));
        shown += u'…';
        return shown;
    }
    if (value.kind() == SQLValue::Kind::string) {
        const QString& whole = value.toString();
        // UTF-16 units never undercount characters: only a longer text needs counting.
        if (whole.size() > maxCharacters) {
            const QStringView shown = shownStart(whole);
            if (shown.size() < whole.size()) {
                QString cut;
                cut.reserve(shown.size() + 1);
                cut += shown;
                cut += u'…';
                return cut;
            }
        }
        QString text = whole;
        text.replace(u'\n', u' ');
        return text;
    }
    QString text = ResultCopy::text(value);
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
