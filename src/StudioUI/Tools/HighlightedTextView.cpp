#include "StudioUI/Tools/HighlightedTextView.h"

#include <QFontDatabase>
#include <QTextBlock>

namespace orvek {

HighlightedTextView::HighlightedTextView(QWidget* parent)
    : QPlainTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSize(12);
    setFont(mono);
    document()->setDocumentMargin(8);
    setFrameShape(QFrame::NoFrame);
}

void HighlightedTextView::show(const QString& text, const std::vector<SQLSearch::MatchRange>& highlights) {
    m_marks.clear();
    setPlainText(text);
    QTextCharFormat mark;
    QColor yellow(0xff, 0xcc, 0x00);
    yellow.setAlphaF(0.45);
    mark.setBackground(yellow);
    mark.setFontWeight(QFont::Bold);
    const qsizetype length = text.size();
    // Into the text itself, in one edit, so the bold face is laid out and not only painted over.
    QTextCursor cursor(document());
    cursor.beginEditBlock();
    for (const SQLSearch::MatchRange& range : highlights) {
        if (range.location < 0 || range.length < 0 || range.location + range.length > length) continue;
        m_marks.push_back(range);
        cursor.setPosition(int(range.location));
        cursor.setPosition(int(range.location + range.length), QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(mark);
    }
    cursor.endEditBlock();
    if (!m_marks.empty()) {
        QTextCursor first(document());
        first.setPosition(int(m_marks.front().location));
        setTextCursor(first);
        centerCursor();
    }
}

} // namespace orvek
