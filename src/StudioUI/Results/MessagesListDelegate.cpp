/*
 * Measures, draws and hit-tests one row of the message list. `layout` alone decides where the
 * mark, the text and the links go; painting, size hints, mouse handling and the in-place field all
 * call it with the row's font, which keeps a link clickable exactly where it is drawn. Link texts
 * come from the list, and its `declaredVariable` decides whether a declare link exists. Nothing is
 * cached: each call looks the message up again by row and does without it when there is none.
 */
#include "StudioUI/Results/MessagesListDelegate.h"

#include "OrvekUI/Style/ExplorerColors.h"
#include "StudioUI/Results/MessagesList.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QColor errorRed() {
    // Fixed whatever the palette, unlike the text of an error, whose colour `paint` derives from
    // the palette.
    return QColor(220, 50, 47);
}

QColor markColor(RunMessage::Kind kind, const QPalette& palette) {
    switch (kind) {
    case RunMessage::Kind::error:
        return errorRed();
    case RunMessage::Kind::timing:
        return palette.color(QPalette::PlaceholderText);
    default:
        return palette.color(QPalette::Highlight);
    }
}

// Each kind has its own shape, so the mark does not rely on colour alone.
void drawMark(QPainter& p, const QRectF& r, RunMessage::Kind kind, const QColor& color) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(color, 1.4));
    // The pen is centred on the outline, so half its width falls outside; the inset keeps that
    // within `r`. A mark of 14 leaves a box of 11.
    const QRectF box = r.adjusted(1.5, 1.5, -1.5, -1.5);
    switch (kind) {
    case RunMessage::Kind::error: {
        QPolygonF octagon;
        // The length cut from each corner: 3.3 on a box of 11, which leaves straight sides of 4.4.
        const double c = box.width() * 0.3;
        octagon << QPointF(box.left() + c, box.top()) << QPointF(box.right() - c, box.top())
                << QPointF(box.right(), box.top() + c) << QPointF(box.right(), box.bottom() - c)
                << QPointF(box.right() - c, box.bottom()) << QPointF(box.left() + c, box.bottom())
                << QPointF(box.left(), box.bottom() - c) << QPointF(box.left(), box.top() + c);
        p.setBrush(color);
        p.drawPolygon(octagon);
        // The exclamation mark goes on after the filled octagon, which would otherwise cover it.
        // In a box 11 high its stroke runs from 2.5 to 6.5 and the dot sits at 8.5.
        p.setPen(QPen(Qt::white, 1.6));
        p.drawLine(QPointF(box.center().x(), box.top() + 2.5),
                   QPointF(box.center().x(), box.center().y() + 1));
        p.drawPoint(QPointF(box.center().x(), box.bottom() - 2.5));
        break;
    }
    case RunMessage::Kind::rowsAffected:
        p.setBrush(Qt::NoBrush);
        p.drawRect(box);
        p.drawLine(QPointF(box.left(), box.center().y()), QPointF(box.right(), box.center().y()));
        p.drawLine(QPointF(box.center().x(), box.top()), QPointF(box.center().x(), box.bottom()));
        break;
    case RunMessage::Kind::timing:
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box);
        // Two hands from the centre, one up and one to the right, make the circle a clock.
        p.drawLine(box.center(), QPointF(box.center().x(), box.top() + 2.5));
        p.drawLine(box.center(), QPointF(box.right() - 2.5, box.center().y()));
        break;
    case RunMessage::Kind::info: {
        p.setBrush(Qt::NoBrush);
        QPainterPath bubble;
        // The body ends 2 above the box's bottom, leaving room for the short tail drawn below it.
        bubble.addRoundedRect(box.adjusted(0, 0, 0, -2), 3, 3);
        p.drawPath(bubble);
        p.drawLine(QPointF(box.left() + 3, box.bottom() - 2), QPointF(box.left() + 2, box.bottom()));
        break;
    }
    }
}

// A message's lines as the server broke them (SET STATISTICS TIME writes three), without the CR of
// a CR LF.
QStringList messageLines(const QString& text) {
    // `split` keeps empty parts, so the number of lines agrees with `lineCount`, on which the
    // row's height rests. "a\r\nb" gives "a" and "b".
    QStringList lines = text.split(u'\n');
    for (QString& line : lines)
        if (line.endsWith(u'\r')) line.chop(1);
    return lines;
}

} // namespace

int MessagesListDelegate::lineCount(const QString& text) {
    // A line feed at the very end counts the empty line after it: "a\n" has two lines.
    return int(text.count(u'\n')) + 1;
}

// Uses the same `textFont` spacing as `paint`, otherwise the last lines would be cut off or leave
// a gap. At a spacing of 15, three lines take `rowHeight` + 30.
int MessagesListDelegate::heightOf(const RunMessage& message, const QFont& font) {
    const int lines = lineCount(message.text);
    if (lines == 1) return rowHeight;
    // The first line where a one-line row has it, the others below at the text's own spacing.
    return rowHeight + (lines - 1) * QFontMetrics(textFont(font)).lineSpacing();
}

MessagesListDelegate::MessagesListDelegate(MessagesList* list)
    : QStyledItemDelegate(list)
    , m_list(list) {}

// Takes only the size from the row's font; the family is the system's fixed-width one, so columns
// that the server lined up with spaces stay aligned.
QFont MessagesListDelegate::textFont(const QFont& base) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(base.pointSizeF());
    return f;
}

QFont MessagesListDelegate::linkFont(const QFont& base) {
    QFont f = base;
    f.setPointSizeF(base.pointSizeF() * 0.9);
    f.setUnderline(true);
    return f;
}

// Works from left to right, with `right` as the running edge: mark, text, "Go to line", "Declare".
// The width of `rect` is never read, so text and links may reach past it and `sizeHint` can ask
// with a width of 0. A part the message lacks keeps its default, empty rectangle, which contains
// no point.
MessagesListDelegate::Layout MessagesListDelegate::layout(const QRect& rect, const RunMessage& message,
                                                          const QFont& font) const {
    Layout out;
    const int x = rect.left() + inset;
    // The mark and the links stand on the first line; a message of several lines goes on below.
    const int h = std::min(rect.height(), int(rowHeight));
    out.mark = QRect(x, rect.top() + (h - 14) / 2, 14, 14);
    const QFontMetrics text(textFont(font));
    const QFontMetrics link(linkFont(font));
    int right = x + 14 + 6;
    int textWidth = 0;
    if (lineCount(message.text) == 1) {
        textWidth = text.horizontalAdvance(message.text);
        out.text = QRect(right, rect.top(), textWidth, h);
    } else {
        for (const QString& line : messageLines(message.text))
            textWidth = std::max(textWidth, text.horizontalAdvance(line));
        // Centres the first line within the height of a one-line row: with `h` 20 and a text
        // height of 16 it starts 2 below the row's top. QRect's `bottom()` is the last row inside,
        // hence the + 1 in the height.
        const int top = rect.top() + (h - text.height()) / 2;
        out.text = QRect(right, top, textWidth, rect.bottom() + 1 - top);
    }
    // For several lines this is the widest one, so the links stand clear of all the text even
    // though they share the first line's height.
    right += textWidth;
    if (message.editorLine) {
        const int w = link.horizontalAdvance(MessagesList::goToLineText(message));
        out.goToLine = QRect(right + 6, rect.top() + 2, w, h - 4);
        // `right()` is the last pixel inside: a link at 100 that is 50 wide ends at 149, so the
        // next part counts from 150 and starts at 156.
        right = out.goToLine.right() + 1;
    }
    if (const auto name = m_list->declaredVariable(message)) {
        // Measured from the same words that `paint` draws; a change to one has to be made in the
        // other.
        const int w = link.horizontalAdvance(u"Declare "_s + *name);
        out.declare = QRect(right + 6, rect.top() + 2, w, h - 4);
    }
    return out;
}

QSize MessagesListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const RunMessage* m = m_list->messagesModel()->message(index.row());
    if (!m) return {0, rowHeight};
    const int height = heightOf(*m, option.font);
    const Layout l = layout(QRect(0, 0, 0, height), *m, option.font);
    // An absent link's empty rectangle has its right edge at -1, so it does not widen the row.
    const int right = std::max({l.text.right(), l.goToLine.right(), l.declare.right()});
    return {right + inset, height};
}

void MessagesListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    const RunMessage* m = m_list->messagesModel()->message(index.row());
    if (!m) return;
    const QPalette& palette = option.palette;
    // The view draws its rows with one painter, so the fonts, pens and hints set below must not
    // carry over to the next row.
    painter->save();
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    if (selected) {
        QColor band = palette.color(QPalette::Highlight);
        // Translucent and drawn first, so that a selected error keeps its red text and the links
        // their colour.
        band.setAlphaF(0.18f);
        painter->fillRect(option.rect, band);
    }
    const Layout l = layout(option.rect, *m, option.font);
    drawMark(*painter, l.mark, m->kind, markColor(m->kind, palette));
    // `drawMark` leaves antialiasing on.
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setFont(textFont(option.font));
    painter->setPen(m->kind == RunMessage::Kind::error ? ExplorerColors::errorText(palette)
                                                       : palette.color(QPalette::Text));
    if (lineCount(m->text) == 1) {
        painter->drawText(l.text, Qt::AlignLeft | Qt::AlignVCenter, m->text);
    } else {
        const QFontMetrics metrics(painter->font());
        // `drawText` at a point takes the baseline, not the top. With the top at 3, an ascent of
        // 12 and a spacing of 16, the lines stand at 15, 31 and 47.
        int baseline = l.text.top() + metrics.ascent();
        for (const QString& line : messageLines(m->text)) {
            painter->drawText(QPoint(l.text.left(), baseline), line);
            baseline += metrics.lineSpacing();
        }
    }
    painter->setFont(linkFont(option.font));
    painter->setPen(palette.color(QPalette::Link));
    if (!l.goToLine.isEmpty())
        painter->drawText(l.goToLine, Qt::AlignLeft | Qt::AlignVCenter, MessagesList::goToLineText(*m));
    if (!l.declare.isEmpty())
        painter->drawText(l.declare, Qt::AlignLeft | Qt::AlignVCenter,
                          u"Declare "_s + m_list->declaredVariable(*m).value_or(QString()));
    painter->restore();
}

bool MessagesListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                       const QStyleOptionViewItem& option, const QModelIndex& index) {
    // Moves arrive with no button down because the list turns mouse tracking on. Cursor and
    // tooltip belong to the whole viewport rather than to a row, so each move also has to put them
    // back when the pointer is off the links.
    if (event->type() == QEvent::MouseMove) {
        const RunMessage* m = m_list->messagesModel()->message(index.row());
        const QPoint p = static_cast<QMouseEvent*>(event)->position().toPoint();
        const Layout l = m ? layout(option.rect, *m, option.font) : Layout{};
        const bool overLink = l.goToLine.contains(p) || l.declare.contains(p);
        m_list->viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::ArrowCursor);
        if (m && l.declare.contains(p))
            m_list->viewport()->setToolTip(u"Add DECLARE "_s +
                                           m_list->declaredVariable(*m).value_or(QString()) +
                                           u" at the top of the batch, typed from how it's used"_s);
        else
            m_list->viewport()->setToolTip({});
    }
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const RunMessage* m = m_list->messagesModel()->message(index.row());
        if (m && mouse->button() == Qt::LeftButton) {
            const Layout l = layout(option.rect, *m, option.font);
            const QPoint p = mouse->position().toPoint();
            if (l.goToLine.contains(p) && m->editorLine) {
                // Sends the line as stored, from 0, not the number shown in the link. Returning
                // true marks the release as handled and keeps it from the base class.
                Q_EMIT m_list->jumpToLineRequested(*m->editorLine);
                return true;
            }
            if (l.declare.contains(p)) {
                if (const auto name = m_list->declaredVariable(*m)) {
                    // The line goes along as an optional, since an error may name a variable
                    // without naming a line.
                    Q_EMIT m_list->declareRequested(*name, m->editorLine);
                    return true;
                }
            }
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QWidget* MessagesListDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const {
    const RunMessage* m = m_list->messagesModel()->message(index.row());
    if (!m) return nullptr;
    auto* field = new QLineEdit(parent);
    // Read-only, so text can be selected and copied but the message stays as the run wrote it. The
    // view's `parent` owns the field.
    field->setReadOnly(true);
    field->setFrame(false);
    field->setFont(textFont(option.font));
    field->setText(m->text);
    return field;
}

void MessagesListDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                const QModelIndex& index) const {
    const RunMessage* m = m_list->messagesModel()->message(index.row());
    if (!m) return;
    const Layout l = layout(option.rect, *m, option.font);
    // Reaches 2 past the text on the left and 4 on the right, giving the field room inside its
    // edges: text at 40 that is 100 wide gets a field at 38 that is 106 wide.
    editor->setGeometry(l.text.adjusted(-2, 1, 4, -1));
}

} // namespace orvek
