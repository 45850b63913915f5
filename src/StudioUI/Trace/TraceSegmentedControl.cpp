/*
 * Lays out one checkable button per title in a row; an exclusive button group moves the check, and
 * m_current holds the chosen index. A click and setCurrent() both update that index, but only a
 * click on another segment emits chosen.
 */
#include "StudioUI/Trace/TraceSegmentedControl.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace orvek {

TraceSegmentedControl::TraceSegmentedControl(const QStringList& titles, QWidget* parent)
    : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    for (const QString& title : titles) {
        const int index = int(m_segments.size());
        auto* button = new QToolButton(this);
        button->setText(title);
        button->setCheckable(true);
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // As wide as its bold form, so choosing it never shifts its neighbours.
        QFont bold = button->font();
        bold.setBold(true);
        button->setFont(bold);
        button->setMinimumWidth(button->sizeHint().width());
        button->setFont(QFont()); // back to the inherited font
        m_group->addButton(button, index);
        row->addWidget(button);
        m_segments.push_back(button);
        // Runs for the user's and the program's changes alike, on the segment losing the check as
        // well as the one gaining it.
        connect(button, &QToolButton::toggled, button, [button](bool on) {
            QFont font = button->font();
            font.setBold(on);
            button->setFont(font);
        });
        connect(button, &QToolButton::clicked, this, [this, index] {
            if (index == m_current) return;
            m_current = index;
            Q_EMIT chosen(index);
        });
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Comes after the connections above, so the toggled handler makes the first segment bold too.
    if (!m_segments.empty()) m_segments.front()->setChecked(true);
}

void TraceSegmentedControl::setCurrent(int index) {
    if (index < 0 || index >= count()) return;
    m_current = index;
    // setChecked() emits toggled but not clicked, so the font follows while chosen stays silent.
    if (!m_segments[size_t(index)]->isChecked()) m_segments[size_t(index)]->setChecked(true);
}

} // namespace orvek
