/*
 * Shows how far a file read has come by polling a progress object shared with the reader. One
 * delayed callback shows the panel, and from then on each refresh books the next. Cancelling only
 * marks the shared progress and tells listeners; closing the panel is left to others.
 */
#include "StudioUI/Shell/FileOpenProgress.h"

#include "AppLogic/FileOperations/OrdinaryFile.h"
#include "TextKit/TimeSource.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

FileOpenProgress::FileOpenProgress(const QString& name, std::shared_ptr<ReadProgress> progress,
                                   std::shared_ptr<TimeSource> time, QWidget* parent)
    : ProgressPanel(u"Opening \u201C"_s + name + u"\u201D"_s, u"Reading\u2026"_s, parent)
    , m_progress(std::move(progress))
    , m_time(std::move(time)) {
    setObjectName(u"fileOpenProgress"_s);
    // A panel destroyed before the delay ends never shows, and the callback then touches nothing.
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
    // Without this, the next tick would write over the "Cancelling…" text.
    if (m_progress->isCancelled()) return;
    const qint64 total = m_progress->total();
    const qint64 done = std::min(m_progress->done(), total);
    // Multiplied before dividing, as whole-number division would otherwise give 0 until the end:
    // 212 of 613 gives 212000 / 613 = 345 of 1000 steps.
    bar()->setValue(total > 0 ? int(done * barSteps / total) : 0);
    // The size not known yet, the read has not begun; read through, what was read is being made
    // into text (or a plan): the last stretch, told as such.
    if (total <= 0)
        label()->setText(u"Reading\u2026"_s);
    else if (done >= total)
        label()->setText(u"Preparing\u2026"_s);
    else
        label()->setText(OrdinaryFile::sizeText(done) + u" of "_s + OrdinaryFile::sizeText(total));
}

void FileOpenProgress::cancelled() {
    // A second Cancel or Escape ends here, so the signal isn't sent again.
    if (m_progress->isCancelled()) return;
    m_progress->cancel();
    label()->setText(u"Cancelling\u2026"_s);
    cancelButton()->setEnabled(false);
    Q_EMIT cancelRequested();
}

} // namespace orvek
