#pragma once
// One line of text centred in a rect, drawn as QPainter::drawText(rect, Qt::AlignCenter, text) draws
// it, pixel for pixel, with the line laid out once for its text, font and direction instead of on
// every paint. Text drawText treats specially (line breaks, tabs, length variants) and fonts with
// decorations are handed to drawText itself.

#include <QFont>
#include <QString>

#include <memory>

class QPainter;
class QRect;
class QTextLayout;

namespace orvek {

class CentredTitle {
public:
    CentredTitle();
    ~CentredTitle();
    CentredTitle(const CentredTitle&) = delete;
    CentredTitle& operator=(const CentredTitle&) = delete;

    // Draws the text with the painter's font, pen and direction.
    void draw(QPainter& painter, const QRect& rect, const QString& text);
    // Whether the last draw used the kept line rather than drawText.
    bool laidOut() const { return m_laidOut; }

private:
    std::unique_ptr<QTextLayout> m_layout;
    QString m_text;
    QFont m_font;
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    bool m_laidOut = false;
};

} // namespace orvek
