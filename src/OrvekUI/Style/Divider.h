#pragma once
// The lines views draw between their parts: a plain one in the palette's Mid colour between a tool's
// bars and its content, and the style's sunken one inside sheets and detail panes. Both keep
// QFrame's own size hint (three pixels across) and drawing, so every view's rule looks alike.

#include <QFrame>

namespace orvek::Divider {

// A one-pixel line in the palette's Mid colour (QFrame::HLine or QFrame::VLine).
QFrame* plain(QWidget* parent, QFrame::Shape shape = QFrame::HLine);
// The style's sunken line (QFrame::HLine or QFrame::VLine).
QFrame* sunken(QWidget* parent, QFrame::Shape shape = QFrame::HLine);

} // namespace orvek::Divider
