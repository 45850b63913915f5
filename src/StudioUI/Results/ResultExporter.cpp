/*
 * Exports result sheets to a file and tells the user how it went. ResultExporter::run() is the
 * main path: it warns about missing rows, asks for a file, then writes on a worker thread while
 * RowFeed copies rows over from the main thread chunk by chunk. A cancel, the loss of the rows or
 * the end of the application all stop the feed, which ends the worker's wait. A written file leads
 * to ExportDoneDialog, which gets the same Part that the warning used, so both name the same row
 * counts.
 */
#include "StudioUI/Results/ResultExporter.h"

#include "AppLogic/Settings/LastFolder.h"
#include "OrvekUI/Modal/Modal.h"
#include "Persistence/UserDefaults.h"
#include "TextKit/NumberText.h"
#include "StudioUI/Shell/DesktopServices.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressDialog>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

// Gives the save dialog the one filter that fits the format; the empty list at the end is reached
// only by a value outside the enum.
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

// "the first 100 of 250 rows"; without the count: "the first 100 rows (the result was cut)".
QString firstRows(std::int64_t kept, std::optional<std::int64_t> returned) {
    const QString first = u"the first "_s + NumberText::grouped(kept);
    return returned ? first + u" of "_s + NumberText::grouped(*returned) + u" rows"_s
                    : first + u" rows (the result was cut)"_s;
}

// A result that stopped early has no count of all its rows: only those that came are known.
QString endedEarlyRows(std::int64_t kept) {
    return u"the first "_s + NumberText::grouped(kept) + u" rows (the query was cancelled)"_s;
}

// An early end outranks a cut: a returned count, even if present, isn't shown for a cancelled
// query.
QString sheetRows(const ExportSheet& sheet) {
    return sheet.endedEarly ? endedEarlyRows(sheet.rowCount) : firstRows(sheet.rowCount, sheet.returnedRows);
}

// Carries the writer's result out of the worker; run() holds it by shared pointer, so the future
// passes on a pointer and not the failure itself.
struct Outcome {
    std::expected<void, XLSXFailure> result;
};

// Rows copied per turn of the main thread. A sheet of 5000 rows goes over as 2048, 2048 and 904.
constexpr std::int64_t feedChunk = 2048;

// Hands the sheets' rows from the main thread, where they live, to the worker that writes the file,
// a chunk at a time: the export holds one chunk's copy at most, and the rows are read only where
// the run that owns them changes them. The worker waits for each chunk; stop() wakes it with none.
class RowFeed : public std::enable_shared_from_this<RowFeed> {
public:
    explicit RowFeed(std::vector<ExportSheet> sheets)
        : m_sheets(std::move(sheets)) {}

    const std::vector<ExportSheet>& sheets() const { return m_sheets; }
    // Main thread: the object whose thread runs fill(); its end stops the feed. `cancelled` is asked
    // before each chunk.
    void attach(QObject* context, std::function<bool()> cancelled) {
        // Set without the lock, so attach() has to be called before the worker starts reading.
        m_context = context;
        m_cancelled = std::move(cancelled);
        // weak_from_this() works only once a shared_ptr owns the feed, which is why this isn't
        // done in the constructor. The weak pointer keeps the connection from prolonging the
        // feed's life.
        QObject::connect(context, &QObject::destroyed, [weak = weak_from_this()] {
            if (auto self = weak.lock()) self->stop();
        });
    }

    // Worker: the rows of sheet `sheet` from `from` on; none once the feed stopped.
    std::span<const ResultRow> read(size_t sheet, std::int64_t from) {
        // Records one request, posts fill() to the main thread and waits for the answer. There is
        // room for a single request, so only one thread may read at a time.
        std::unique_lock lock(m_mutex);
        if (m_stopped) return {};
        m_sheet = sheet;
        m_from = from;
        // Cleared before posting: fill() takes m_ready as a sign that the request has been
        // answered and would return without copying anything.
        m_ready = false;
        m_chunk.clear();
        lock.unlock();
        // Posted with the lock released. If fill() finishes before the wait begins, nothing is
        // lost, because the loop tests m_ready before it sleeps. The queued call holds a shared
        // pointer, so the feed outlives it.
        const bool posted = m_context && QMetaObject::invokeMethod(
                                             m_context.data(), [self = shared_from_this()] { self->fill(); },
                                             Qt::QueuedConnection);
        lock.lock();
        if (!posted) m_stopped = true;
        // Polled as well as woken: an application that is closing runs no more events to fill it.
        while (!m_ready && !m_stopped)
            if (m_wake.wait_for(lock, std::chrono::milliseconds(100)) == std::cv_status::timeout &&
                QCoreApplication::closingDown())
                m_stopped = true;
        // A stop wins even over a chunk that has just arrived.
        if (m_stopped) return {};
        // The span points into m_chunk and holds only until the next read(), which clears it.
        return m_chunk;
    }

    // Main thread or worker.
    void stop() {
        // May be called repeatedly; m_stopped is never set back to false, so a stopped feed can't
        // be used again.
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_wake.notify_all();
    }
    bool stopped() const {
        std::lock_guard lock(m_mutex);
        return m_stopped;
    }
    // Whether the rows went away while they were read.
    bool gone() const {
        std::lock_guard lock(m_mutex);
        return m_gone;
    }

private:
    // Main thread.
    void fill() {
        size_t sheet = 0;
        std::int64_t from = 0;
        {
            // The request is copied out and the lock let go before the cancel test and the row
            // copying. stop() takes the same mutex, so calling it with the lock held would
            // deadlock.
            std::lock_guard lock(m_mutex);
            if (m_stopped || m_ready) return;
            sheet = m_sheet;
            from = m_from;
        }
        if (m_cancelled && m_cancelled()) return stop();
        const ExportSheet& s = m_sheets[sheet];
        ResultRows chunk;
        // The last chunk is shorter: with 5000 rows and `from` at 4096, `to` is 5000. A `from`
        // past the end makes the difference negative, hence the max with 0 before the cast to an
        // unsigned size.
        const std::int64_t to = std::min(s.rowCount, from + feedChunk);
        chunk.reserve(size_t(std::max<std::int64_t>(to - from, 0)));
        bool gone = false;
        for (std::int64_t i = from; i < to && !gone; ++i) {
            // A null row means the data is no longer there. Copying stops and the partial chunk is
            // dropped, so the writer never gets it.
            const ResultRow* row = s.row ? s.row(i) : nullptr;
            if (row)
                chunk.push_back(*row);
            else
                gone = true;
        }
        std::lock_guard lock(m_mutex);
        // An empty chunk stops the feed too, but sets m_gone only if a row was missing.
        if (gone || chunk.empty()) {
            m_gone = m_gone || gone;
            m_stopped = true;
        } else {
            m_chunk = std::move(chunk);
            m_ready = true;
        }
        m_wake.notify_all();
    }

    // Const, so the worker can read names and columns without the lock while the main thread calls
    // the row functions.
    const std::vector<ExportSheet> m_sheets;
    QPointer<QObject> m_context;
    std::function<bool()> m_cancelled;
    // Guards the request, the chunk and the three flags below, which both threads use.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    size_t m_sheet = 0;
    std::int64_t m_from = 0;
    ResultRows m_chunk;
    bool m_ready = false;
    bool m_stopped = false;
    bool m_gone = false;
};

} // namespace

QString ResultExporter::failureTitle(const QString& path) {
    return u"Couldn’t export to “"_s + fileName(path) + u"”"_s;
}

QString ResultExporter::rowsGoneText() {
    return u"The results were replaced by a new run before they were all written. The file was left as it was."_s;
}

// Sums up what the file will lack, or gives nullopt when every sheet written is whole. Only xlsx
// takes all sheets; for the other formats just the first one counts, so a cut in a later sheet
// causes no warning.
std::optional<ResultExporter::Part> ResultExporter::part(ResultExport::Format format,
                                                         const std::vector<ExportSheet>& sheets) {
    const size_t written =
        format == ResultExport::Format::xlsx ? sheets.size() : std::min<size_t>(sheets.size(), 1);
    std::int64_t kept = 0;
    std::int64_t returned = 0;
    bool capped = false;
    bool endedEarly = false;
    bool known = true;
    QStringList cuts;
    for (size_t i = 0; i < written; ++i) {
        const ExportSheet& sheet = sheets[i];
        kept += sheet.rowCount;
        // A whole sheet adds the same number to both sums. With one sheet cut to 100 of 250 and a
        // whole one of 40, kept is 140 and returned is 290, giving "140 of 290 rows".
        if (!sheet.cut && !sheet.endedEarly) {
            returned += sheet.rowCount;
            continue;
        }
        capped = capped || sheet.cut;
        endedEarly = endedEarly || sheet.endedEarly;
        // One sheet without a usable total makes the sum unknown, and the text then leaves out the
        // "of" part.
        if (sheet.returnedRows && !sheet.endedEarly)
            returned += *sheet.returnedRows;
        else
            known = false;
        cuts << u"“"_s + sheet.name + u"”: "_s + sheetRows(sheet);
    }
    if (!capped && !endedEarly) return std::nullopt;
    // A single sheet needs no list of cuts, as its own text already says everything.
    if (written == 1) return Part{sheetRows(sheets[0]), {}, capped, endedEarly};
    // Several sheets, some whole: "first" would not be true of the file as a whole.
    const QString rows =
        known ? NumberText::grouped(kept) + u" of "_s + NumberText::grouped(returned) + u" rows"_s
              : NumberText::grouped(kept) + u" rows (a result was cut)"_s;
    return Part{rows, cuts, capped, endedEarly};
}

ModalAlert ResultExporter::partPrompt(const Part& part) {
    ModalAlert alert;
    alert.text = u"The file will hold "_s + part.rows + u"."_s;
    QString informative;
    // One line for each incomplete sheet, then a blank line before the explanations. Both
    // explanations appear when rows were lost for both reasons.
    for (const QString& cut : part.cuts)
        informative += cut + u".\n"_s;
    if (!informative.isEmpty()) informative += u"\n"_s;
    if (part.capped)
        informative += u"The grid keeps only the first rows of a result (“Rows kept per result” in the Editor "
                       u"settings). To export every row, raise that number and run the query again."_s;
    if (part.capped && part.endedEarly) informative += u"\n\n"_s;
    if (part.endedEarly)
        informative += u"The query was cancelled before it sent the rest of its rows. To export every row, "
                       u"run the query again and let it finish."_s;
    alert.informativeText = informative;
    // "Export" has to stay first: run() goes on only for button 0.
    alert.buttons = {u"Export"_s, u"Cancel"_s};
    alert.style = ModalAlert::Style::warning;
    return alert;
}

// Makes a sheet that keeps its own rows alive. Copies of the sheet share them through the row
// function, and the pointers it returns stay valid as long as one such copy exists. An index
// outside the range gives null.
ExportSheet ExportSheet::owning(QString name, std::vector<ResultColumn> columns, ResultRows rows) {
    auto kept = std::make_shared<const ResultRows>(std::move(rows));
    ExportSheet sheet;
    sheet.name = std::move(name);
    sheet.columns = std::move(columns);
    sheet.rowCount = std::int64_t(kept->size());
    sheet.row = [kept](std::int64_t i) -> const ResultRow* {
        return i >= 0 && i < std::int64_t(kept->size()) ? &(*kept)[size_t(i)] : nullptr;
    };
    return sheet;
}

// Answers true only when the file was written and the closing notice is done with. No sheets, a
// declined warning, no file chosen, a cancel or a failure all give false.
QCoro::Task<bool> ResultExporter::run(ResultExport::Format format, std::vector<ExportSheet> sheets,
                                      ResultExportContext context) {
    if (sheets.empty()) co_return false;
    // Rows the grid never kept can't be written: the user hears so before choosing a file.
    const std::optional<Part> cut = part(format, sheets);
    if (cut) {
        QCoro::Task<ModalAnswer> asking = Modal::sheet(partPrompt(*cut), context.window);
        const ModalAnswer go = co_await std::move(asking);
        if (!go.isButton(0)) co_return false;
    }
    // The caller must supply defaults, since the next line dereferences them; the fallback in
    // ExportDoneDialog::show() comes too late for this.
    Q_ASSERT(context.defaults);
    UserDefaults& defaults = *context.defaults;
    ModalFileRequest request;
    request.kind = ModalFileRequest::Kind::save;
    request.title = u"Export"_s;
    request.directory = LastFolder::startIn(defaults);
    request.suggestedName = u"results."_s + ResultExport::fileExtension(format);
    request.nameFilters = nameFilters(format);
    request.defaultSuffix = ResultExport::fileExtension(format);
    const QStringList chosen = Modal::choose(request, context.window);
    if (chosen.isEmpty()) co_return false;
    const QString path = chosen.front();
    // Remembered as soon as a file is chosen, even if the export is then cancelled or fails.
    LastFolder::remember(defaults, path);

    auto feed = std::make_shared<RowFeed>(std::move(sheets));
    // Lives on the main thread for as long as the worker may ask for rows; the application's end
    // takes it too, which stops a worker still waiting.
    auto feedHost = std::make_unique<QObject>(QCoreApplication::instance());
    // The window may go while the file is written: the dialog is reached through QPointer, and a
    // Cancel is remembered even when the dialog is gone.
    QPointer<QProgressDialog> progress =
        new QProgressDialog(u"Exporting “"_s + fileName(path) + u"”…"_s, u"Cancel"_s, 0, 0, context.window);
    // Shared by the feed's cancel test, the dialog's signal and this coroutine, so that it
    // outlasts the dialog.
    auto cancelled = std::make_shared<bool>(false);
    feed->attach(feedHost.get(), [progress, cancelled] {
        if (progress && progress->wasCanceled()) *cancelled = true;
        return *cancelled;
    });
    // Minimum and maximum are both 0, so the bar shows activity without a percentage. With closing
    // and resetting by itself turned off, the dialog is left for the code after the wait to close.
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(400);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    QObject::connect(progress, &QProgressDialog::canceled, progress, [cancelled, feed] {
        *cancelled = true;
        feed->stop();
    });

    // The worker holds the feed by shared pointer. Each view captures its sheet's index, which
    // read() passes on so that fill() picks the matching sheet.
    auto future = QtConcurrent::run([format, feed, path] {
        std::vector<ResultSheet> views;
        for (size_t i = 0; i < feed->sheets().size(); ++i) {
            const ExportSheet& s = feed->sheets()[i];
            views.emplace_back(s.name, s.columns, s.rowCount,
                               [feed, i](std::int64_t from) { return feed->read(i, from); });
        }
        ExportFileOptions options;
        // Lets the writer notice a stop between reads as well, not just when it asks for rows.
        options.cancelled = [feed] { return feed->stopped(); };
        return std::make_shared<Outcome>(
            Outcome{ResultExport::writeNow(format, views, path, std::move(options))});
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
        // Tested first, because lost rows also stop the feed and the writer may then report a mere
        // cancel. The user should hear that the rows were replaced.
        if (feed->gone())
            failure = rowsGoneText();
        else if (outcome->result.error().kind != XLSXFailure::Kind::canceled)
            failure = outcome->result.error().text();
        else
            *cancelled = true;
    }
    // A cancelled export ends without a message, even if another failure was found. If the file
    // was finished before the cancel took effect, the result is good and the export counts as
    // done.
    if (!outcome->result && *cancelled) co_return false;
    if (failure) {
        ModalAlert alert;
        alert.text = failureTitle(path);
        alert.informativeText = *failure;
        alert.buttons = {u"OK"_s};
        alert.style = ModalAlert::Style::warning;
        const ModalAnswer dismissed = co_await Modal::sheet(alert, context.window);
        Q_UNUSED(dismissed);
        co_return false;
    }
    QCoro::Task<> telling =
        ExportDoneDialog::show(path, context.window, context.defaults, context.desktop, cut);
    co_await std::move(telling);
    co_return true;
}

QStringList ExportDoneDialog::buttonTitles() {
    return {u"Open"_s, u"Show in Folder"_s, u"Done"_s};
}

QString ExportDoneDialog::title(const std::optional<ResultExporter::Part>& part) {
    return part ? u"Export finished: "_s + part->rows : u"Export complete"_s;
}

QCoro::Task<> ExportDoneDialog::show(QString path, QPointer<QWidget> window, UserDefaults* defaults,
                                     DesktopServices* desktop, std::optional<ResultExporter::Part> part) {
    // Owns the fallback defaults. It lives in the coroutine's frame, so the pointer stays valid
    // while the dialog is awaited.
    std::unique_ptr<UserDefaults> standard;
    if (!defaults) {
        standard = std::make_unique<UserDefaults>(UserDefaults::standard());
        defaults = standard.get();
    }
    const QString key = QString::fromUtf16(suppressedKey);
    // An unset key counts as false, so the notice appears until the user turns it off. Skipping it
    // also skips the offer to open the file.
    if (!part && defaults->boolean(key).value_or(false)) co_return;
    ModalAlert alert;
    alert.text = title(part);
    const QFileInfo info(path);
    alert.informativeText = u"Saved “"_s + info.fileName() + u"” to "_s + info.absolutePath() + u"."_s;
    alert.buttons = buttonTitles();
    // The switch silences the routine notice only; a file missing rows is always told.
    if (!part) alert.checkBoxText = u"Don’t show this again"_s;
    alert.style = part ? ModalAlert::Style::warning : ModalAlert::Style::informational;
    const ModalAnswer answer = co_await Modal::sheet(alert, window);
    // Saved whichever button was pressed, and only when ticked, so an unticked box never clears
    // the key.
    if (answer.checkBoxChecked) defaults->setBoolean(key, true);
    // The indexes follow the order of buttonTitles(); any answer other than the first two counts
    // as done.
    const Choice choice = answer.isButton(0)   ? Choice::open
                          : answer.isButton(1) ? Choice::showInFolder
                                               : Choice::done;
    perform(choice, path, desktop);
}

// Opens the file or shows it in its folder. Choice::done, or a null desktop, does nothing.
void ExportDoneDialog::perform(Choice choice, const QString& path, DesktopServices* desktop) {
    if (!desktop) return;
    if (choice == Choice::open) desktop->openUrl(QUrl::fromLocalFile(path));
    if (choice == Choice::showInFolder) desktop->showInFolder(path);
}

} // namespace orvek
