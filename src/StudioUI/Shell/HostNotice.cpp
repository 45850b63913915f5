/*
 * Centres a widget in a new frame: equal stretches share the spare height, and the layout makes
 * the frame its parent.
 */
#include "StudioUI/Shell/HostNotice.h"

#include <QVBoxLayout>

namespace orvek::HostNotice {

QWidget* centred(QWidget* inside, QWidget* parent) {
    auto* frame = new QWidget(parent);
    frame->setMinimumSize(400, 200);
    auto* layout = new QVBoxLayout(frame);
    layout->addStretch(1);
    layout->addWidget(inside, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return frame;
}

} // namespace orvek::HostNotice
