#include "StudioUI/Hubs/FolderAnalysisProgress.h"

#include <QDir>

#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

FolderAnalysisProgress::FolderAnalysisProgress(const QString& folder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setModal(false);
    setWindowModality(Qt::NonModal);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowTitle(u"Analyzing "_s + QFileInfo(QDir::cleanPath(folder)).fileName());
    setAccessibleName(windowTitle());
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    m_label = new QLabel(u"Finding .sql files\u2026"_s, this);
    stack->addWidget(m_label);
    m_bar = new QProgressBar(this);
    m_bar->setRange(0, barSteps);
    m_bar->setValue(0);
    m_bar->setTextVisible(false);
    m_bar->setFixedWidth(348);
    stack->addWidget(m_bar);
    m_cancel = new QPushButton(u"Cancel"_s, this);
    m_cancel->setAutoDefault(false);
    stack->addWidget(m_cancel, 0, Qt::AlignLeft);
    connect(m_cancel, &QPushButton::clicked, this, [this] { cancelled(); });
    setFixedSize(380, std::max(110, sizeHint().height()));
}

void FolderAnalysisProgress::update(qint64 done, qint64 total) {
    const double fraction = total == 0 ? 1.0 : double(done) / double(total);
    m_bar->setValue(int(std::clamp(fraction, 0.0, 1.0) * barSteps));
    m_label->setText(QString::number(done) + u" of "_s + QString::number(total) + u" files"_s);
}

void FolderAnalysisProgress::cancelled() {
    m_label->setText(u"Cancelling\u2026"_s);
    Q_EMIT cancelRequested();
}

void FolderAnalysisProgress::reject() {
    // Escape stops the run; the panel stays until the report arrives.
    cancelled();
}

} // namespace orvek
