/*
 * Breaks the full text into at most m_maxLines lines with QTextLayout and hands QLabel the result,
 * joined by newlines. A new text, a resize and a font change all end in relayout(), since the
 * breaks depend on all three. QLabel's own text() is therefore the broken, elided form, while
 * m_full keeps the original.
 */
#include "OrvekUI/Style/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

namespace orvek {

ElidedLabel::ElidedLabel(int maxLines, QWidget* parent)
    : QLabel(parent)
    , m_maxLines(std::max(1, maxLines)) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false); // the lines are broken here, so the height never grows past them
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Ignored lets a layout make the label narrower or wider than its hint, so a long text never
    // forces the window wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
    if (text == m_full) return;
    m_full = text;
    setToolTip(text);
    relayout();
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    // Only the first 80 characters count towards the width, which bounds the hint for a very long
    // text.
    return {metrics.horizontalAdvance(m_full.left(80)), metrics.lineSpacing() * std::max(1, m_shownLines)};
}

QSize ElidedLabel::minimumSizeHint() const {
    return {0, QFontMetrics(font()).lineSpacing() * std::max(1, m_shownLines)};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    relayout();
}

void ElidedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) relayout();
}

void ElidedLabel::relayout() {
    const int width = std::max(1, contentsRect().width());
    const QFontMetrics metrics(font());
    QStringList lines;
    // Each paragraph of the text on its own lines; the last allowed line takes what is left, elided.
    const QStringList paragraphs = m_full.split(u'\n');
    for (qsizetype p = 0; p < paragraphs.size() && lines.size() < m_maxLines; ++p) {
        QTextLayout layout(paragraphs[p], font());
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            // On the last allowed line the rest of this paragraph and all later ones are joined by
            // spaces and elided: with two lines allowed, "a\nb\nc" shows "a" and then "b c".
            if (lines.size() + 1 == m_maxLines) {
                QString rest = paragraphs[p].mid(line.textStart());
                for (qsizetype q = p + 1; q < paragraphs.size(); ++q)
                    rest += u' ' + paragraphs[q];
                lines << metrics.elidedText(rest, Qt::ElideRight, width);
                break;
            }
            lines << paragraphs[p].mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    // split() yields one empty paragraph for an empty text, so that case is counted as zero lines
    // here; the size hints still reserve one.
    const int shown = m_full.isEmpty() ? 0 : int(lines.size());
    setText(lines.join(u'\n'));
    // Resizing also leads here, so the parent layout is asked to run again only when the number of
    // lines, and with it the height, has changed.
    if (shown != m_shownLines) {
        m_shownLines = shown;
        updateGeometry();
    }
}

} // namespace orvek
