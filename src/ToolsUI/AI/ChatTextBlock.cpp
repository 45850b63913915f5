#include "ToolsUI/AI/ChatTextBlock.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace orvek {

ChatTextBlock::ChatTextBlock(QWidget* parent)
    : QTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptRichText(false);
    setUndoRedoEnabled(false);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    document()->setDocumentMargin(0);
    connect(document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { fitHeight(); });
    fitHeight();
}

QSize ChatTextBlock::sizeHint() const {
    return {QTextEdit::sizeHint().width(), height()};
}

QSize ChatTextBlock::minimumSizeHint() const {
    return {40, height()};
}

void ChatTextBlock::refill(const std::function<void()>& fill) {
    const QTextCursor before = textCursor();
    const bool kept = before.hasSelection() || hasFocus();
    const int anchor = before.anchor();
    const int position = before.position();
    fill();
    if (!kept) return;
    const int last = std::max(0, document()->characterCount() - 1);
    QTextCursor after(document());
    after.setPosition(std::min(anchor, last));
    after.setPosition(std::min(position, last), QTextCursor::KeepAnchor);
    setTextCursor(after);
}

void ChatTextBlock::fitHeight() {
    const int h = int(std::ceil(document()->size().height())) + 2 * frameWidth();
    if (h != height()) setFixedHeight(std::max(h, fontMetrics().height()));
}

} // namespace orvek
