// Exports answered through Modal into a temporary folder and read back: the chooser's proposal,
// the bytes written, the export-complete dialog and its switch, failures that leave the old file,
// and Cancel while the worker writes.

#include "../Support/PaneServer.h"
#include "../Support/RecordingDesktop.h"

#include "AppLogic/Settings/LastFolder.h"
#include "OrvekUI/Modal/Modal.h"
#include "Persistence/UserDefaults.h"
#include "SQLClient/FreeTDSDecoding.h"
#include "TextKit/TimeSource.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressDialog>
#include <QTemporaryDir>

#include <algorithm>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

class ResultExportRun : public PaneServerTest {
protected:
    void SetUp() override {
        PaneServerTest::SetUp();
        Modal::clearShown();
        Modal::clearAnswers();
        ASSERT_TRUE(folder.isValid());
        // Away from the exports' folder, which the tests list: the settings now keep the last one.
        defaults =
            std::make_unique<UserDefaults>(settingsFolder.filePath(u"defaults.json"_s), TimeSource::live());
        makePane();
        runPeople();
        pane->exportContext.defaults = defaults.get();
        pane->exportContext.desktop = &desktop;
        recordFinished();
    }

    // Answers the chooser with `path`, then the alert (dialog or failure) with `answer`.
    void answer(const QString& path, ModalAnswer dialog = {ModalAnswer::firstButton + 2, false}) {
        Modal::setChosenPaths({path});
        Modal::queueAnswer(ModalAnswer::ok);
        Modal::queueAnswer(dialog);
    }
    // The pane's own announcement of each export's end.
    void recordFinished() {
        QObject::connect(pane.get(), &ResultsPane::exportFinished, pane.get(),
                         [this](bool written) { finished.push_back(written); });
    }
    // The export's progress dialog, open over the pane while the worker writes.
    QProgressDialog* progressDialog() const { return pane->findChild<QProgressDialog*>(); }
    bool waitFinished(size_t n = 1) {
        return waitUntil([&] { return finished.size() >= n; });
    }
    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    std::vector<ModalAlert> alerts() const {
        std::vector<ModalAlert> out;
        for (const auto& s : Modal::shown())
            if (const auto* a = std::get_if<ModalAlert>(&s)) out.push_back(*a);
        return out;
    }

    QTemporaryDir folder;
    QTemporaryDir settingsFolder;
    std::unique_ptr<UserDefaults> defaults;
    RecordingDesktop desktop;
    std::vector<bool> finished;
};

TEST_F(ResultExportRun, CsvStartsWithAByteOrderMarkAndTheDialogOpensTheFile) {
    const QString path = folder.filePath(u"people.csv"_s);
    answer(path, {ModalAnswer::firstButton, false});
    pane->exportCurrent(ResultExport::Format::csv);
    ASSERT_TRUE(waitFinished());
    EXPECT_TRUE(finished[0]);
    const QByteArray bytes = read(path);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBFid,name,score,note\r\n1,\"Ada\",10.5,\"first\"\r\n"));
    const auto& request = std::get<ModalFileRequest>(Modal::shown().front());
    EXPECT_EQ(request.suggestedName, u"results.csv"_s);
    EXPECT_EQ(request.kind, ModalFileRequest::Kind::save);
    const auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Export complete"_s);
    EXPECT_EQ(shown[0].informativeText, u"Saved “people.csv” to "_s + folder.path() + u"."_s);
    EXPECT_EQ(shown[0].buttons, (QStringList{u"Open"_s, u"Show in Folder"_s, u"Done"_s}));
    EXPECT_EQ(shown[0].checkBoxText, u"Don’t show this again"_s);
    EXPECT_EQ(desktop.openedURLs, std::vector<QUrl>{QUrl::fromLocalFile(path)});
    // No partial file is left beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"people.csv"_s});
}

TEST_F(ResultExportRun, JsonTakesTheFirstSheetAndShowInFolderRevealsIt) {
    const QString path = folder.filePath(u"people.json"_s);
    answer(path, {ModalAnswer::firstButton + 1, false});
    pane->exportCurrent(ResultExport::Format::json);
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(std::get<ModalFileRequest>(Modal::shown().front()).suggestedName, u"results.json"_s);
    EXPECT_TRUE(read(path).startsWith("["));
    EXPECT_TRUE(read(path).contains("\"Grace\""));
    EXPECT_EQ(desktop.shownInFolder, QStringList{path});
}

// The driver hands a sql_variant's bytes without its base type: such a value is never shown as
// NULL, but says it cannot be read and how to read it, alike in the grid, a copy and the CSV and
// JSON files; a real NULL beside it stays NULL.
TEST_F(ResultExportRun, AVariantTheDriverCannotReadSaysSoInTheGridCopiesAndExportsAndNullStaysNull) {
    TdsResultSet configurations;
    configurations.columns = {{u"name"_s, TdsType::NVarChar, 70}, {u"value"_s, TdsType::SqlVariant}};
    const auto variant = [](TdsType type, int length, QVariant value) {
        return QVariant::fromValue(TdsVariant{TdsColumn{{}, type, length}, std::move(value)});
    };
    configurations.rows = {
        {u"max degree of parallelism"_s, variant(TdsType::Int, 0, qlonglong(8))},
        {u"ProductVersion"_s, variant(TdsType::NVarChar, 256, u"16.0.1000.6"_s)},
        {u"unset"_s, QVariant::fromValue(TdsVariant{TdsColumn{{}, TdsType::Int}, QVariant()})}};
    addRule(u"SELECT name, value FROM sys.configurations"_s, {configurations});
    runScript(*model, u"SELECT name, value FROM sys.configurations"_s);
    QApplication::processEvents();
    const QString unreadable = FreeTDSDecoding::unreadableVariantText();
    ASSERT_TRUE(unreadable.contains(u"CAST"_s));

    // The grid shows it; the NULL beside it shows as NULL.
    const QAbstractItemModel* shown = table().model();
    ASSERT_EQ(shown->rowCount(), 3);
    EXPECT_EQ(shown->index(0, 1).data().toString(), unreadable);
    EXPECT_EQ(shown->index(1, 1).data().toString(), unreadable);
    const QString null = shown->index(2, 1).data().toString();
    EXPECT_NE(null, unreadable);

    // A copy of every row (nothing selected), and of the cell.
    grid().copyRows(CopyFormat::tsv);
    EXPECT_EQ(clipboard(), u"max degree of parallelism\t"_s + unreadable + u"\nProductVersion\t"_s +
                               unreadable + u"\nunset\tNULL"_s);
    click(1, 1);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), unreadable);

    // The files.
    const QString csvPath = folder.filePath(u"configurations.csv"_s);
    answer(csvPath, {ModalAnswer::firstButton + 2, false});
    pane->exportCurrent(ResultExport::Format::csv);
    ASSERT_TRUE(waitFinished());
    const QString csv = QString::fromUtf8(read(csvPath));
    EXPECT_TRUE(csv.contains(u"\"ProductVersion\",\""_s + unreadable + u"\"\r\n"_s)) << csv.toStdString();
    EXPECT_TRUE(csv.endsWith(u"\"unset\",\r\n"_s)) << csv.toStdString();

    const QString jsonPath = folder.filePath(u"configurations.json"_s);
    answer(jsonPath, {ModalAnswer::firstButton + 2, false});
    pane->exportCurrent(ResultExport::Format::json);
    ASSERT_TRUE(waitFinished(2));
    const QJsonArray rows = QJsonDocument::fromJson(read(jsonPath)).array();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toObject()[u"value"_s].toString(), unreadable);
    EXPECT_EQ(rows[1].toObject()[u"value"_s].toString(), unreadable);
    EXPECT_TRUE(rows[2].toObject()[u"value"_s].isNull());
}

TEST_F(ResultExportRun, DontShowAgainIsStoredAndTheNextExportShowsNoDialog) {
    const QString path = folder.filePath(u"all.xlsx"_s);
    answer(path, {ModalAnswer::firstButton + 2, true});
    pane->exportAll();
    ASSERT_TRUE(waitFinished());
    EXPECT_TRUE(read(path).startsWith("PK"));
    EXPECT_EQ(defaults->boolean(u"exportDoneDialogSuppressed"_s), true);
    Modal::clearShown();
    answer(folder.filePath(u"again.csv"_s));
    Modal::clearAnswers();
    Modal::queueAnswer(ModalAnswer::ok);
    pane->exportCurrent(ResultExport::Format::csv);
    ASSERT_TRUE(waitFinished(2));
    EXPECT_TRUE(finished[1]);
    EXPECT_TRUE(alerts().empty());
}

TEST_F(ResultExportRun, AFailedWriteLeavesWhatWasThereAndSaysWhy) {
    // The target is a folder holding a file (the rename onto it fails whoever runs the test), then a
    // file in a folder that does not exist.
    QDir(folder.path()).mkpath(u"old.csv"_s);
    const QString inside = folder.filePath(u"old.csv/keep.txt"_s);
    {
        QFile f(inside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    answer(folder.filePath(u"old.csv"_s));
    pane->exportCurrent(ResultExport::Format::csv);
    ASSERT_TRUE(waitFinished());
    EXPECT_FALSE(finished[0]);
    EXPECT_EQ(read(inside), "old");
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter(u".part-"_s).isEmpty());
    auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Couldn’t export to “old.csv”"_s);
    EXPECT_EQ(shown[0].informativeText, u"“old.csv” is a folder."_s);

    Modal::clearShown();
    answer(folder.filePath(u"missing/new.csv"_s));
    pane->exportCurrent(ResultExport::Format::csv);
    ASSERT_TRUE(waitFinished(2));
    EXPECT_FALSE(finished[1]);
    shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Couldn’t export to “new.csv”"_s);
    EXPECT_EQ(shown[0].informativeText, u"The folder “missing” does not exist."_s);
}

TEST_F(ResultExportRun, CancelledChooserWritesNothing) {
    Modal::setChosenPaths({folder.filePath(u"x.csv"_s)});
    pane->exportCurrent(ResultExport::Format::csv); // unanswered: cancelled
    ASSERT_TRUE(waitFinished());
    EXPECT_FALSE(finished[0]);
    EXPECT_FALSE(QFile::exists(folder.filePath(u"x.csv"_s)));
}

TEST_F(ResultExportRun, CancelWhileWritingLeavesNoFileAtTheTarget) {
    const QString path = folder.filePath(u"big.csv"_s);
    answer(path);
    pane->exportCurrent(ResultExport::Format::csv);
    // The user's Cancel while the file is written: the worker waits on the main thread for its rows.
    QProgressDialog* progress = progressDialog();
    ASSERT_NE(progress, nullptr);
    progress->cancel();
    ASSERT_TRUE(waitFinished());
    EXPECT_FALSE(finished[0]);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter(u".part-"_s).isEmpty());
}

TEST_F(ResultExportRun, TheGridMenuExportsTheDisplayedRowsInTheirOrder) {
    grid().sortBy(1); // by name
    const QString path = folder.filePath(u"sorted.csv"_s);
    answer(path);
    grid().exportRows(ResultExport::Format::csv);
    ASSERT_TRUE(waitFinished());
    const QList<QByteArray> lines = read(path).split('\n');
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith("1,\"Ada\"")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("4,\"ada lovelace\"")) << lines[2].toStdString();
}

TEST_F(ResultExportRun, ReplacingAFileKeepsItsModeAndItsSymlink) {
    // The user's 0640 file, reached through a symlink in another folder: the link stays a link, the
    // file gets the export and keeps its mode.
    QDir(folder.path()).mkpath(u"data"_s);
    const QString real = folder.filePath(u"data/people.csv"_s);
    const QString link = folder.filePath(u"people.csv"_s);
    {
        QFile f(real);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0640), 0);
    ASSERT_TRUE(QFile::link(real, link));
    answer(link);
    pane->exportCurrent(ResultExport::Format::csv);
    ASSERT_TRUE(waitFinished());
    EXPECT_TRUE(finished[0]);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(read(real).startsWith("\xEF\xBB\xBFid,name,score,note\r\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
    EXPECT_TRUE(
        QDir(folder.filePath(u"data"_s)).entryList(QDir::Files | QDir::Hidden).filter(u".part-"_s).isEmpty());
}

TEST_F(ResultExportRun, AReadOnlyFileIsRefusedAndLeftAsItWas) {
    const QString path = folder.filePath(u"locked.xlsx"_s);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    answer(path);
    pane->exportAll();
    ASSERT_TRUE(waitFinished());
    EXPECT_FALSE(finished[0]);
    EXPECT_EQ(read(path), "keep me");
    const auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, u"Couldn’t export to “locked.xlsx”"_s);
    EXPECT_EQ(shown[0].informativeText, u"“locked.xlsx” is read-only, so it was left as it was."_s);
}

TEST_F(ResultExportRun, APartFileLeftByAKilledExportIsSweptByTheNextOne) {
    // The process that wrote it was killed between its last byte and the rename.
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    const QString leftover = folder.filePath(ExportFile::partName(u"people.json"_s, child, 0xfeedbeef));
    {
        QFile f(leftover);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    answer(folder.filePath(u"people.json"_s));
    pane->exportCurrent(ResultExport::Format::json);
    ASSERT_TRUE(waitFinished());
    EXPECT_TRUE(finished[0]);
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).filter(u".part-"_s).isEmpty());
}

TEST_F(ResultExportRun, ANewRunWhileTheFileIsWrittenEndsTheExportWithoutMixingResults) {
    const QString path = folder.filePath(u"people.csv"_s);
    answer(path);
    // The rows are read where the run keeps them: a new run replaces them, with rows of the same
    // shape, before the first is read.
    pane->exportCurrent(ResultExport::Format::csv);
    ASSERT_NE(progressDialog(), nullptr);
    runScript(*model, u"SELECT * FROM people"_s);
    ASSERT_TRUE(waitFinished());
    EXPECT_FALSE(finished[0]);
    EXPECT_FALSE(QFile::exists(path));
    const auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].informativeText, ResultExporter::rowsGoneText());
}

TEST_F(ResultExportRun, TooManyRowsForExcelFailsWithTheWritersText) {
    std::vector<ExportSheet> sheets;
    sheets.push_back(
        ExportSheet::owning(u"Big"_s, {{u"n"_s, u"int"_s}},
                            ResultRows(size_t(XLSXWriter::maxRows + 1), ResultRow{SQLValue::fromInt(1)})));
    const QString path = folder.filePath(u"big.xlsx"_s);
    answer(path);
    QCoro::waitFor(ResultExporter::run(ResultExport::Format::xlsx, std::move(sheets), pane->exportContext));
    EXPECT_FALSE(QFile::exists(path));
    const auto shown = alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].informativeText.startsWith(u"“Big” has 1,048,576 rows"_s))
        << shown[0].informativeText.toStdString();
}

// What a file holds when the grid kept only the first rows of a result, or the result stopped at a
// cancel: said before the chooser and in the notice after, never "complete". CSV and JSON write the
// first sheet only.
TEST(ResultExportPart, SaysHowManyRowsTheFileHoldsOfHowManyTheQueryReturned) {
    struct Sheet {
        const char* name;
        std::int64_t rows;
        bool cut;
        std::optional<std::int64_t> returned;
        bool endedEarly = false;
    };
    struct Case {
        ResultExport::Format format;
        std::vector<Sheet> sheets;
        const char* rows; // empty: the whole result, no part
        QStringList cuts;
    };
    const Sheet whole{"A", 3, false, std::nullopt};
    const Case cases[] = {
        {ResultExport::Format::csv, {whole}, "", {}},
        {ResultExport::Format::csv,
         {{"A", 100'000, true, 3'000'000}},
         "the first 100,000 of 3,000,000 rows",
         {}},
        {ResultExport::Format::json,
         {{"A", 100, true, std::nullopt}},
         "the first 100 rows (the result was cut)",
         {}},
        {ResultExport::Format::csv, {whole, {"B", 100, true, 250}}, "", {}},
        {ResultExport::Format::xlsx, {{"A", 100, true, 250}}, "the first 100 of 250 rows", {}},
        {ResultExport::Format::xlsx,
         {whole, {"B", 100, true, 250}},
         "103 of 253 rows",
         {u"“B”: the first 100 of 250 rows"_s}},
        {ResultExport::Format::xlsx,
         {whole, {"B", 100, true, std::nullopt}, {"C", 1'000, true, 5'000}},
         "1,103 rows (a result was cut)",
         {u"“B”: the first 100 rows (the result was cut)"_s, u"“C”: the first 1,000 of 5,000 rows"_s}},
        {ResultExport::Format::csv,
         {{"A", 35, false, std::nullopt, true}},
         "the first 35 rows (the query was cancelled)",
         {}},
        {ResultExport::Format::json,
         {{"A", 100, true, 250, true}},
         "the first 100 rows (the query was cancelled)",
         {}},
        {ResultExport::Format::xlsx,
         {whole, {"B", 35, false, std::nullopt, true}},
         "38 rows (a result was cut)",
         {u"“B”: the first 35 rows (the query was cancelled)"_s}},
    };
    for (const Case& c : cases) {
        std::vector<ExportSheet> sheets;
        for (const Sheet& s : c.sheets) {
            ExportSheet sheet;
            sheet.name = QString::fromUtf8(s.name);
            sheet.rowCount = s.rows;
            sheet.cut = s.cut;
            sheet.returnedRows = s.returned;
            sheet.endedEarly = s.endedEarly;
            sheets.push_back(std::move(sheet));
        }
        const auto part = ResultExporter::part(c.format, sheets);
        const std::string what = c.rows;
        if (!*c.rows) {
            EXPECT_FALSE(part.has_value()) << part->rows.toStdString();
            EXPECT_EQ(ExportDoneDialog::title(part), u"Export complete"_s);
            continue;
        }
        ASSERT_TRUE(part.has_value()) << what;
        EXPECT_EQ(part->rows, QString::fromUtf8(c.rows));
        EXPECT_EQ(part->cuts, c.cuts) << what;
        const ModalAlert prompt = ResultExporter::partPrompt(*part);
        EXPECT_EQ(prompt.text, u"The file will hold "_s + QString::fromUtf8(c.rows) + u"."_s);
        for (const QString& cut : c.cuts)
            EXPECT_TRUE(prompt.informativeText.contains(cut + u"."_s)) << what;
        EXPECT_EQ(prompt.buttons, (QStringList{u"Export"_s, u"Cancel"_s}));
        EXPECT_EQ(ExportDoneDialog::title(part), u"Export finished: "_s + QString::fromUtf8(c.rows));
        // The reason given is the reason the rows are missing.
        const bool capped =
            std::any_of(c.sheets.begin(), c.sheets.end(), [](const Sheet& s) { return s.cut; });
        const bool ended =
            std::any_of(c.sheets.begin(), c.sheets.end(), [](const Sheet& s) { return s.endedEarly; });
        EXPECT_EQ(prompt.informativeText.contains(u"“Rows kept per result”"_s), capped) << what;
        EXPECT_EQ(prompt.informativeText.contains(u"The query was cancelled before"_s), ended) << what;
    }
}

// The grid's own Export items over a result cut at the run's cap (2 rows kept of 4): the question
// comes before the chooser, Cancel there writes nothing, Export writes the kept rows and the
// notice says what the file holds.
TEST_F(ResultExportRun, TheGridsExportOfACutResultAsksFirstAndSaysWhatItWrote) {
    pane.reset();
    model = makeModel(u"Sales"_s, 2);
    makePane();
    runPeople();
    pane->exportContext.defaults = defaults.get();
    pane->exportContext.desktop = &desktop;
    recordFinished();
    ASSERT_EQ(grid().model()->rowCount(), 2);

    const QString path = folder.filePath(u"cut.csv"_s);
    struct Case {
        int answer; // to the question
        bool writes;
    };
    for (const Case c : {Case{ModalAnswer::firstButton + 1, false}, Case{ModalAnswer::firstButton, true}}) {
        Modal::clearShown();
        Modal::clearAnswers();
        Modal::queueAnswer(c.answer);
        answer(path);
        const size_t before = finished.size();
        grid().exportRows(ResultExport::Format::csv);
        ASSERT_TRUE(waitFinished(before + 1));
        EXPECT_EQ(finished.back(), c.writes);
        const auto shown = alerts();
        ASSERT_EQ(shown.size(), c.writes ? 2u : 1u);
        EXPECT_EQ(shown[0].text, u"The file will hold the first 2 of 4 rows."_s);
        EXPECT_EQ(Modal::shown().size(), c.writes ? 3u : 1u) << "no chooser after Cancel";
        EXPECT_EQ(QFile::exists(path), c.writes);
        if (!c.writes) continue;
        EXPECT_EQ(shown[1].text, u"Export finished: the first 2 of 4 rows"_s);
        EXPECT_EQ(read(path).count("\r\n"), 1 + 2);
    }
}

// The chooser starts in the folder the last export went to, kept in the user's settings.
TEST_F(ResultExportRun, TheChooserStartsWhereTheLastExportWent) {
    QDir(folder.path()).mkpath(u"out"_s);
    const QString path = folder.filePath(u"out/people.csv"_s);
    answer(path);
    pane->exportCurrent(ResultExport::Format::csv);
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(std::get<ModalFileRequest>(Modal::shown().front()).directory, QDir::homePath());
    EXPECT_EQ(defaults->text(LastFolder::key()), folder.filePath(u"out"_s));
    Modal::clearShown();
    pane->exportCurrent(ResultExport::Format::json); // unanswered: cancelled
    ASSERT_TRUE(waitFinished(2));
    const auto& request = std::get<ModalFileRequest>(Modal::shown().front());
    EXPECT_EQ(request.directory, folder.filePath(u"out"_s));
    EXPECT_EQ(request.nameFilters, QStringList{u"JSON files (*.json)"_s});
}

} // namespace
} // namespace orvek::testing
