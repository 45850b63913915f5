/*
 * Lays out a single row from two nested layouts with a stretch between them, so leading widgets
 * gather at the start and trailing ones at the end, each in the order added.
 */
#include "StudioUI/Panes/PaneHeader.h"

#include <QHBoxLayout>

namespace orvek {

PaneHeader::PaneHeader(QWidget* parent)
    : QWidget(parent)
    , m_leading(new QHBoxLayout)
    , m_trailing(new QHBoxLayout) {
    setFixedHeight(fixedHeight);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 4, 0);
    row->setSpacing(2);
    m_leading->setSpacing(2);
    m_trailing->setSpacing(2);
    row->addLayout(m_leading);
    row->addStretch(1);
    // The stretch can shrink to nothing in a narrow pane; this fixed gap still separates the two
    // groups.
    row->addSpacing(6);
    row->addLayout(m_trailing);
}

void PaneHeader::addLeading(QWidget* widget) {
    m_leading->addWidget(widget);
}

void PaneHeader::addTrailing(QWidget* widget) {
    m_trailing->addWidget(widget);
}

} // namespace orvek
