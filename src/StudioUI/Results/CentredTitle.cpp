/*
 * Draws a single line of text centred in a rect and keeps its layout between calls, so repainting
 * the same title skips the shaping work. Text or fonts that need more than one plain line go to
 * QPainter::drawText() instead, and m_laidOut records which way the last call took.
 */
#include "StudioUI/Results/CentredTitle.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace orvek {

CentredTitle::CentredTitle() = default;
CentredTitle::~CentredTitle() = default;

void CentredTitle::draw(QPainter& painter, const QRect& rect, const QString& text) {
    const QFont& font = painter.font();
    const bool plain = !text.isEmpty() && !font.underline() && !font.overline() && !font.strikeOut() &&
                       std::none_of(text.begin(), text.end(), [](QChar c) {
                           return c == u'\n' || c == u'\r' || c == u'\t' || c == u'\x9c' ||
                                  c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
                       });
    m_laidOut = plain;
    if (!plain) {
        painter.drawText(rect, Qt::AlignCenter, text);
        return;
    }
    // The rect is not part of the comparison, because the position is worked out at each draw;
    // resizing alone keeps the layout.
    if (!m_layout || text != m_text || font != m_font || painter.layoutDirection() != m_direction) {
        m_text = text;
        m_font = font;
        m_direction = painter.layoutDirection();
        m_layout = std::make_unique<QTextLayout>(text, font);
        QTextOption option;
        option.setTextDirection(m_direction);
        option.setAlignment(Qt::AlignLeft); // placed by hand below, as drawText places it
        m_layout->setTextOption(option);
        m_layout->setCacheEnabled(true);
        m_layout->beginLayout();
        QTextLine line = m_layout->createLine();
        line.setLineWidth(0x01000000); // one line, however long the text
        line.setPosition(QPointF(0, 0));
        m_layout->endLayout();
    }
    // Centred on its advance across and on its height down, clipped to the rect only when its box
    // overflows it, as drawText does.
    const QTextLine line = m_layout->lineAt(0);
    const QRectF box(rect);
    const qreal height = line.ascent() + line.descent();
    const qreal top = box.y() + (box.height() - height) / 2;
    const qreal width = line.naturalTextWidth();
    const bool clip = !box.contains(QRectF(box.x() + (box.width() - width) / 2, top, width, height));
    if (clip) {
        painter.save();
        painter.setClipRect(box, Qt::IntersectClip);
    }
    line.draw(&painter, QPointF(box.x() + (box.width() - line.horizontalAdvance()) / 2, top));
    if (clip) painter.restore();
}

} // namespace orvek
