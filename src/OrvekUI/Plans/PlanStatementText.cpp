#include "OrvekUI/Plans/PlanStatementText.h"

#include "OrvekUI/Plans/PlanDiagramCanvas.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace orvek {

PlanStatementText::PlanStatementText(int maxLines, QWidget* parent)
    : QLabel(parent)
    , m_maxLines(std::max(1, maxLines)) {
    setTextFormat(Qt::PlainText);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList PlanStatementText::shownLines(int width) const {
    const QMargins m = contentsMargins();
    width = std::max(1, std::min(width, maximumWidth()) - m.left() - m.right());
    if (width == m_shownWidth && text() == m_shownText && font() == m_shownFont) return m_shown;
    // A statement can be a procedure of many thousand characters: no line holds more than a few
    // hundred, so only the first few hundred per line shown are laid out. Line feeds break lines
    // where they stand.
    const qsizetype laidOut = qsizetype(m_maxLines) * 400;
    QString all = text().left(laidOut);
    if (text().size() > laidOut) {
        // Cut after the last whole word laid out, never inside a name.
        const qsizetype blank = all.lastIndexOf(u' ');
        if (blank > 0) all.truncate(blank);
        all += u'…';
    }
    all.replace(u'\n', QChar::LineSeparator);
    QStringList lines;
    if (all.isEmpty()) return lines;
    QTextLayout layout(all, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        if (lines.size() + 1 == m_maxLines) {
            // The last line holds the rest, cut where it no longer fits.
            const QString rest = all.mid(line.textStart()).replace(QChar::LineSeparator, u' ').trimmed();
            // A header's statement ends in "…" after a whole word, not inside one.
            lines << PlanDiagramCanvas::wordElided(rest, QFontMetricsF(font()), width);
            break;
        }
        lines << all.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    m_shownWidth = width;
    m_shownText = text();
    m_shownFont = font();
    m_shown = lines;
    return lines;
}

int PlanStatementText::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const int lines = std::max<qsizetype>(1, shownLines(width).size());
    return int(lines) * fontMetrics().lineSpacing() + m.top() + m.bottom();
}

QSize PlanStatementText::sizeHint() const {
    const QMargins m = contentsMargins();
    const int natural = fontMetrics().horizontalAdvance(text()) + 1 + m.left() + m.right();
    const int width = std::min(natural, maximumWidth());
    return {width, heightForWidth(width)};
}

QSize PlanStatementText::minimumSizeHint() const {
    const QMargins m = contentsMargins();
    return {std::min(sizeHint().width(), 80), fontMetrics().lineSpacing() + m.top() + m.bottom()};
}

void PlanStatementText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(foregroundRole()));
    const QRect r = contentsRect();
    int y = r.top();
    const int step = fontMetrics().lineSpacing();
    for (const QString& line : shownLines(width())) {
        painter.drawText(QRect(r.left(), y, r.width(), step), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += step;
    }
}

} // namespace orvek
