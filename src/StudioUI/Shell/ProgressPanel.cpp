/*
 * Builds a fixed-size, non-modal dialog and sends both the button and the dialog's own rejection
 * to the subclass's cancelled().
 */
#include "StudioUI/Shell/ProgressPanel.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

ProgressPanel::ProgressPanel(const QString& title, const QString& status, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setModal(false);
    setWindowModality(Qt::NonModal);
    setWindowTitle(title);
    setAccessibleName(title);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    m_label = new QLabel(status, this);
    stack->addWidget(m_label);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, barSteps);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    // The panel's 380 less the two 16-pixel side margins.
    m_bar->setFixedWidth(348);
    stack->addWidget(m_bar);
    m_cancel = new QPushButton(u"Cancel"_s, this);
    // A dialog's buttons are auto-default otherwise, and Return could then cancel the work.
    m_cancel->setAutoDefault(false);
    stack->addWidget(m_cancel, 0, Qt::AlignLeft);
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancelled(); });
    setFixedSize(380, std::max(110, sizeHint().height()));
}

// Doesn't call the base version, which would hide the dialog. Closing the window comes through
// here too.
void ProgressPanel::reject() {
    cancelled();
}

} // namespace orvek
