/*
 * Builds a title row with buttons over a phase banner, and moves the subtitle between that row and
 * a line of its own. A change of title, subtitle or size ends in placeSubtitle(), which compares
 * the subtitle's one-line width with the room left and rearranges the layouts only when the answer
 * changes. m_below records where the subtitle is now.
 */
#include "ToolsUI/Tools/ToolHeader.h"

#include "ToolsUI/Tools/ToolLabel.h"
#include "ToolsUI/Tools/ToolPhaseBanner.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvek {

ToolHeader::ToolHeader(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    m_column = column;
    column->setContentsMargins(12, 10, 12, 6);
    column->setSpacing(6);

    auto* row = new QHBoxLayout;
    m_row = row;
    row->setSpacing(8);
    m_title = new ToolLabel(title, ToolLabel::Tone::primary, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setFont(ToolFonts::title(font()));
    row->addWidget(m_title, 0, Qt::AlignBaseline);
    m_subtitle = new ToolLabel(subtitle, ToolLabel::Tone::secondary, this);
    m_subtitle->setTextFormat(Qt::PlainText);
    // One line: a long subtitle gives way to the buttons rather than pushing them out.
    m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_subtitle->setMinimumWidth(40);
    row->addWidget(m_subtitle, 1, Qt::AlignBaseline);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(6);
    row->addLayout(m_actions);
    column->addLayout(row);

    m_banner = new ToolPhaseBanner(this);
    column->addWidget(m_banner);
}

void ToolHeader::setTitle(const QString& title) {
    m_title->setText(title);
    placeSubtitle();
}

void ToolHeader::setSubtitle(const QString& subtitle) {
    m_subtitle->setText(subtitle);
    m_subtitle->setToolTip(subtitle);
    placeSubtitle();
}

void ToolHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeSubtitle();
}

void ToolHeader::placeSubtitle() {
    if (width() <= 0) return;
    // The room beside the title: the row's width less the title, the buttons and the spacings.
    const QMargins margins = m_column->contentsMargins();
    const int actions = m_actions->count() > 0 ? m_actions->sizeHint().width() + m_row->spacing() : 0;
    // At a width of 600, with a title of 150 and buttons of 100, the room is 600 - 12 - 12 - 150 -
    // 8 - 108 = 310. A subtitle that wants 310 stays in the row; one that wants 311 goes below.
    const int room =
        width() - margins.left() - margins.right() - m_title->sizeHint().width() - m_row->spacing() - actions;
    const int wanted = m_subtitle->fontMetrics().horizontalAdvance(m_subtitle->text()) +
                       m_subtitle->contentsMargins().left() + m_subtitle->contentsMargins().right() + 2;
    const bool below = !m_subtitle->text().isEmpty() && wanted > room;
    // The branches below insert and remove by fixed position, so they may run only when the place
    // really changes: a second pass would take the wrong item out of the row.
    if (below == m_below) return;
    m_below = below;
    if (below) {
        m_row->removeWidget(m_subtitle);
        // The stretch takes over the subtitle's index 1 and keeps the buttons at the right.
        m_row->insertStretch(1, 1);
        m_subtitle->setWordWrap(true);
        QSizePolicy wraps(QSizePolicy::Ignored, QSizePolicy::Preferred);
        wraps.setHeightForWidth(true);
        m_subtitle->setSizePolicy(wraps);
        // Index 1 lies between the title row and the banner.
        m_column->insertWidget(1, m_subtitle);
    } else {
        m_column->removeWidget(m_subtitle);
        delete m_row->takeAt(1); // the stretch that held the subtitle's place
        m_subtitle->setWordWrap(false);
        m_subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        m_row->insertWidget(1, m_subtitle, 1, Qt::AlignBaseline);
    }
}

void ToolHeader::setPhase(const ToolPhase& phase) {
    m_banner->setPhase(phase);
}

void ToolHeader::addAction(QWidget* action) {
    m_actions->addWidget(action, 0, Qt::AlignVCenter);
}

} // namespace orvek
