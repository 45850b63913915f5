/*
 * Shows plain text read-only and without scroll bars, fixing the widget's height to the wrapped
 * lines each time a resize changes the height they need.
 */
#include "OrvekUI/Plans/PlanValueText.h"

#include <QAbstractTextDocumentLayout>
#include <QTextDocument>

#include <cmath>
#include <memory>

namespace orvek {

PlanValueText::PlanValueText(const QString& text, QWidget* parent)
    : QTextEdit(parent) {
    setReadOnly(true);
    setAcceptRichText(false);
    setPlainText(text);
    setFrameShape(QFrame::NoFrame);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    document()->setDocumentMargin(0);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    QPalette clear = palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    setPalette(clear);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int PlanValueText::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    // Wraps a copy, because setting a text width on the live document would lay out the shown text
    // again for a width that is only being asked about.
    std::unique_ptr<QTextDocument> measure(document()->clone());
    measure->setDefaultFont(font());
    // Floored at 1, since a text width of -1 turns wrapping off.
    measure->setTextWidth(std::max(1, width - m.left() - m.right()));
    return int(std::ceil(measure->size().height())) + m.top() + m.bottom();
}

QSize PlanValueText::sizeHint() const {
    const int width = 200;
    return {width, heightForWidth(width)};
}

QSize PlanValueText::minimumSizeHint() const {
    return {40, fontMetrics().lineSpacing()};
}

void PlanValueText::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    const int height = heightForWidth(width());
    if (height != m_lastHeight) {
        // Stored before setFixedHeight, whose own resize comes back into this handler and must
        // find the height unchanged to stop there.
        m_lastHeight = height;
        setFixedHeight(height);
        updateGeometry();
    }
}

} // namespace orvek
