#include "StudioUI/Shell/FileOpenProgress.h"

#include "AppLogic/FileOperations/OrdinaryFile.h"
#include "TextKit/TimeSource.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

FileOpenProgress::FileOpenProgress(const QString& name, std::shared_ptr<ReadProgress> progress,
                                   std::shared_ptr<TimeSource> time, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_progress(std::move(progress))
    , m_time(std::move(time)) {
    setObjectName(u"fileOpenProgress"_s);
    setModal(false);
    setWindowModality(Qt::NonModal);
    setWindowTitle(u"Opening \u201C"_s + name + u"\u201D"_s);
    setAccessibleName(windowTitle());
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(16, 16, 16, 16);
    m_label = new QLabel(u"Reading\u2026"_s, this);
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
    QPointer<FileOpenProgress> self(this);
    m_time->schedule(
        showAfterSeconds,
        [self] {
            if (!self) return;
            self->refresh();
            self->show();
            self->scheduleRefresh();
        },
        this);
}

FileOpenProgress::~FileOpenProgress() = default;

void FileOpenProgress::scheduleRefresh() {
    QPointer<FileOpenProgress> self(this);
    m_time->schedule(
        refreshSeconds,
        [self] {
            if (!self) return;
            self->refresh();
            self->scheduleRefresh();
        },
        this);
}

void FileOpenProgress::refresh() {
    if (m_progress->isCancelled()) return;
    const qint64 total = m_progress->total();
    const qint64 done = std::min(m_progress->done(), total);
    m_bar->setValue(total > 0 ? int(done * barSteps / total) : 0);
    // The size not known yet, the read has not begun; read through, what was read is being made
    // into text (or a plan): the last stretch, told as such.
    if (total <= 0)
        m_label->setText(u"Reading\u2026"_s);
    else if (done >= total)
        m_label->setText(u"Preparing\u2026"_s);
    else
        m_label->setText(OrdinaryFile::sizeText(done) + u" of "_s + OrdinaryFile::sizeText(total));
}

void FileOpenProgress::cancelled() {
    if (m_progress->isCancelled()) return;
    m_progress->cancel();
    m_label->setText(u"Cancelling\u2026"_s);
    m_cancel->setEnabled(false);
    Q_EMIT cancelRequested();
}

void FileOpenProgress::reject() {
    // Escape stops the read; the panel goes once the read has.
    cancelled();
}

} // namespace orvek
