/*
 * Both openers work out a global top-left point and hand it, with the loader, to one helper that
 * builds a popup frame around a new card, fits it to the screen and shows it. Showing the frame
 * also starts the card's load.
 */
#include "StudioUI/Tools/QuickDocPopover.h"

#include "OrvekUI/Editor/SQLEditorController.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QFrame* popupAt(QWidget* owner, QPoint globalTopLeft, QuickDocView::Load load) {
    auto* frame = new QFrame(owner, Qt::Popup);
    frame->setObjectName(u"quickDocPopover"_s);
    // Closing then deletes the frame, and the card with it as its child.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(new QuickDocView(std::move(load), frame));
    frame->adjustSize();
    // Kept on the screen: pushed left or above the anchor when it would run off.
    if (QScreen* screen = QGuiApplication::screenAt(globalTopLeft)) {
        const QRect area = screen->availableGeometry();
        QPoint p = globalTopLeft;
        // With a right edge of 1919 and a frame 462 wide, x = 1600 becomes 1457. The maximum keeps
        // the left edge visible when the frame is wider than the screen.
        if (p.x() + frame->width() > area.right())
            p.setX(std::max(area.left(), area.right() - frame->width()));
        if (p.y() + frame->height() > area.bottom())
            p.setY(std::max(area.top(), area.bottom() - frame->height()));
        globalTopLeft = p;
    }
    frame->move(globalTopLeft);
    frame->show();
    return frame;
}

} // namespace

QRect QuickDocPopover::anchor(SQLEditorController& editor, qsizetype at) {
    return editor.characterRect(at);
}

QFrame* QuickDocPopover::show(qsizetype at, SQLEditorController& editor, QuickDocView::Load load) {
    QWidget* view = editor.view();
    if (!view) return nullptr;
    const QRect rect = anchor(editor, at);
    // The glyph's rectangle is in viewport coordinates, but a popup is moved in global ones.
    const QPoint below = editor.viewportToGlobal(rect.bottomLeft() + QPoint(0, 2));
    return popupAt(view, below, std::move(load));
}

QFrame* QuickDocPopover::showNear(QWidget* anchor, QuickDocView::Load load) {
    QPoint at;
    if (anchor) {
        const QPoint cursor = anchor->mapFromGlobal(QCursor::pos());
        // The offset keeps the card from opening right under the cursor. With the cursor elsewhere
        // the card starts at the widget's top right corner.
        at = anchor->rect().contains(cursor) ? QCursor::pos() + QPoint(12, 12)
                                             : anchor->mapToGlobal(QPoint(anchor->width(), 0));
    }
    return popupAt(anchor, at, std::move(load));
}

} // namespace orvek
