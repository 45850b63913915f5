#include "StudioUI/Results/ResultExporter.h"

#include "Persistence/UserDefaults.h"
#include "StudioUI/Shell/Modal.h"
#include "StudioUI/Shell/ShowInFolder.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QProgressDialog>
#include <QRandomGenerator>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

QStringList nameFilters(ResultExport::Format format) {
    switch (format) {
    case ResultExport::Format::csv:
        return {u"CSV files (*.csv)"_s};
    case ResultExport::Format::json:
        return {u"JSON files (*.json)"_s};
    case ResultExport::Format::xlsx:
        return {u"Excel workbooks (*.xlsx)"_s};
    }
    return {};
}

// Beside the target, so the final rename stays on one file system.
QString partPath(const QString& path) {
    const QFileInfo info(path);
    return info.absolutePath() + u"/."_s + info.fileName() + u".part-"_s +
           QString::number(QRandomGenerator::system()->generate(), 16);
}

struct Outcome {
    std::expected<void, XLSXFailure> result;
};

} // namespace

DesktopActions DesktopActions::system() {
    DesktopActions actions;
    actions.open = [](const QString& path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };
    actions.showInFolder = [](const QString& path) { ShowInFolder::show(path); };
    return actions;
}

QString ResultExporter::failureTitle(const QString& path) {
    return u"Couldn’t export to “"_s + fileName(path) + u"”"_s;
}

void ResultExporter::exportSheets(ResultExport::Format format, std::vector<ExportSheet> sheets,
                                  ResultExportContext context) {
    if (sheets.empty()) return;
    // Runs on by itself; it holds what it needs and checks its window through QPointer.
    [](ResultExport::Format f, std::vector<ExportSheet> s, ResultExportContext c) -> QCoro::Task<> {
        co_await ResultExporter::run(f, std::move(s), std::move(c));
    }(format, std::move(sheets), std::move(context));
}

QCoro::Task<bool> ResultExporter::run(ResultExport::Format format, std::vector<ExportSheet> sheets,
                                      ResultExportContext context) {
    const auto finish = [&context](bool written) {
        if (context.onFinished) context.onFinished(written);
        return written;
    };
    if (sheets.empty()) co_return finish(false);
    ModalFileRequest request;
    request.kind = ModalFileRequest::Kind::save;
    request.title = u"Export"_s;
    request.suggestedName = u"results."_s + ResultExport::fileExtension(format);
    request.nameFilters = nameFilters(format);
    request.defaultSuffix = ResultExport::fileExtension(format);
    const QStringList chosen = Modal::choose(request, context.window);
    if (chosen.isEmpty()) co_return finish(false);
    const QString path = chosen.front();
    const QString part = partPath(path);

    auto owned = std::make_shared<std::vector<ExportSheet>>(std::move(sheets));
    // The window may go while the file is written: the dialog is reached through QPointer, and a
    // Cancel is remembered even when the dialog is gone.
    QPointer<QProgressDialog> progress =
        new QProgressDialog(u"Exporting “"_s + fileName(path) + u"”…"_s, u"Cancel"_s, 0, 0, context.window);
    auto cancelled = std::make_shared<bool>(false);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(400);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    QObject::connect(progress, &QProgressDialog::canceled, progress, [cancelled] { *cancelled = true; });
    if (context.onProgress) context.onProgress(progress);

    auto future = QtConcurrent::run([format, owned, part] {
        std::vector<ResultSheet> views;
        for (const ExportSheet& s : *owned)
            views.push_back({s.name, s.columns, std::span<const ResultRow>(s.rows)});
        return std::make_shared<Outcome>(Outcome{ResultExport::writeNow(format, views, part)});
    });
    const std::shared_ptr<Outcome> outcome = co_await future;
    if (progress) {
        if (progress->wasCanceled()) *cancelled = true;
        // Closing the dialog reports a cancel of its own.
        QObject::disconnect(progress, &QProgressDialog::canceled, nullptr, nullptr);
        progress->close();
        progress->deleteLater();
    }

    std::optional<QString> failure;
    if (!outcome->result) {
        failure = outcome->result.error().text();
    } else if (!*cancelled &&
               std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        failure = QString::fromLocal8Bit(std::strerror(errno));
    }
    if (*cancelled || failure) QFile::remove(part);
    if (*cancelled) co_return finish(false);
    if (failure) {
        ModalAlert alert;
        alert.text = failureTitle(path);
        alert.informativeText = *failure;
        alert.buttons = {u"OK"_s};
        alert.style = ModalAlert::Style::warning;
        const ModalAnswer dismissed = co_await Modal::sheet(alert, context.window);
        Q_UNUSED(dismissed);
        co_return finish(false);
    }
    co_await ExportDoneDialog::show(path, context.window, context.defaults, context.desktop);
    co_return finish(true);
}

QStringList ExportDoneDialog::buttonTitles() {
    return {u"Open"_s, u"Show in Folder"_s, u"Done"_s};
}

QCoro::Task<> ExportDoneDialog::show(QString path, QPointer<QWidget> window, UserDefaults* defaults,
                                     DesktopActions desktop) {
    std::unique_ptr<UserDefaults> standard;
    if (!defaults) {
        standard = std::make_unique<UserDefaults>(UserDefaults::standardPath());
        defaults = standard.get();
    }
    const QString key = QString::fromUtf16(suppressedKey);
    if (defaults->boolean(key).value_or(false)) co_return;
    ModalAlert alert;
    alert.text = u"Export complete"_s;
    const QFileInfo info(path);
    alert.informativeText = u"Saved “"_s + info.fileName() + u"” to "_s + info.absolutePath() + u"."_s;
    alert.buttons = buttonTitles();
    alert.checkBoxText = u"Don’t show this again"_s;
    alert.style = ModalAlert::Style::informational;
    const ModalAnswer answer = co_await Modal::sheet(alert, window);
    if (answer.checkBoxChecked) defaults->setBoolean(key, true);
    const Choice choice = answer.isButton(0)   ? Choice::open
                          : answer.isButton(1) ? Choice::showInFolder
                                               : Choice::done;
    perform(choice, path, desktop);
}

void ExportDoneDialog::perform(Choice choice, const QString& path, const DesktopActions& desktop) {
    if (choice == Choice::open && desktop.open) desktop.open(path);
    if (choice == Choice::showInFolder && desktop.showInFolder) desktop.showInFolder(path);
}

} // namespace orvek
