/*
 * Turns a folder run's file counts into the panel's bar and label, and its Cancel into a signal.
 */
#include "StudioUI/Hubs/FolderAnalysisProgress.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

FolderAnalysisProgress::FolderAnalysisProgress(const QString& folder, QWidget* parent)
    : ProgressPanel(u"Analyzing "_s + QFileInfo(QDir::cleanPath(folder)).fileName(),
                    u"Finding .sql files\u2026"_s, parent) {
    // Closing only hides the panel, so a pointer to it stays valid until its owner or parent
    // deletes it.
    setAttribute(Qt::WA_DeleteOnClose, false);
}

void FolderAnalysisProgress::update(qint64 done, qint64 total) {
    // 3 of 4 files gives 0.75 of barSteps; 0 of 0 counts as done and avoids dividing by zero.
    const double fraction = total == 0 ? 1.0 : double(done) / double(total);
    bar()->setValue(int(std::clamp(fraction, 0.0, 1.0) * barSteps));
    label()->setText(QString::number(done) + u" of "_s + QString::number(total) + u" files"_s);
}

void FolderAnalysisProgress::cancelled() {
    label()->setText(u"Cancelling\u2026"_s);
    Q_EMIT cancelRequested();
}

} // namespace orvek
