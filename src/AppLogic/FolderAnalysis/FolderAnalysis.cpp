#include "AppLogic/FolderAnalysis/FolderAnalysis.h"

#include "AppLogic/FileOperations/OrdinaryFile.h"
#include "AppLogic/FileOperations/TextFileCodec.h"
#include "SQLKit/Analysis/CodeAnalyzer.h"

#include <QCollator>
#include <QDirIterator>
#include <QFileInfo>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace orvek::FolderAnalysis {

QStringList sqlFiles(const QString& folder) {
    QStringList files;
    // Without QDir::Hidden hidden entries are neither listed nor entered; links are not followed.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || !info.isFile()) continue;
        if (info.suffix().toLower() != u"sql"_s || info.fileName().startsWith(u'.')) continue;
        files << path;
    }
    // A fixed collation: the C locale's has no numeric mode, and the order must not vary by machine.
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedStates));
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(files.begin(), files.end(),
                     [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
    return files;
}

std::vector<AnalysisProblem> problems(const std::vector<SQLDiagnostic>& diagnostics, const QString& text,
                                      const std::optional<QString>& fileURL, const QString& title) {
    std::vector<AnalysisProblem> out;
    if (diagnostics.empty()) return out;
    std::vector<qsizetype> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u'\n') starts.push_back(i + 1);
    for (const SQLDiagnostic& d : diagnostics) {
        const qsizetype o = d.range.start;
        std::size_t lo = 0, hi = starts.size();
        while (lo < hi) {
            const std::size_t mid = (lo + hi) / 2;
            if (o < starts[mid])
                hi = mid;
            else
                lo = mid + 1;
        }
        const std::size_t line = std::max<std::size_t>(lo, 1);
        AnalysisProblem p;
        p.fileURL = fileURL;
        p.title = title;
        p.line = qint64(line);
        p.column = o - starts[line - 1] + 1;
        p.range = d.range;
        p.ruleID = d.ruleID.value_or(QString());
        p.severity = d.severity;
        p.message = d.message;
        out.push_back(std::move(p));
    }
    return out;
}

std::vector<AnalysisProblem> problems(const QString& text, const std::optional<QString>& fileURL,
                                      const QString& title, const AnalysisConfig& config,
                                      const std::optional<SchemaSnapshot>& schema,
                                      JavaScriptRuleSession& jsSession) {
    return problems(CodeAnalyzer::analyze(text, schema, config, std::nullopt, jsSession), text, fileURL,
                    title);
}

AnalysisReport run(const QString& folder, const ConfigFor& config, const Progress& progress,
                   const External& external, JavaScriptRuleSession& jsSession,
                   const std::atomic<bool>* cancel) {
    const QStringList files = sqlFiles(folder);
    AnalysisReport report;
    report.title = QFileInfo(QDir::cleanPath(folder)).fileName();
    const auto cancelled = [&] { return cancel && cancel->load(); };
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (cancelled()) {
            report.cancelled = true;
            break;
        }
        const QString& file = files[i];
        const QFileInfo info(file);
        // Only an ordinary file is read, and no more of it than the bound: a named pipe among the
        // scripts would hold the analysis for good, a link to a device would never end.
        OrdinaryFile::Options options;
        options.limit = maxFileSize;
        auto bytes = OrdinaryFile::read(file, options);
        if (!bytes && bytes.error().kind == OrdinaryFileRefusal::Kind::tooLarge) {
            report.skipped << file;
        } else {
            if (bytes) {
                if (auto decoded = TextFileCodec::decode(*bytes)) {
                    const QString& text = decoded->text;
                    const AnalysisConfig configuration = config ? config(file) : AnalysisConfig{};
                    const QString title = info.fileName();
                    auto found = problems(text, file, title, configuration, std::nullopt, jsSession);
                    report.problems.insert(report.problems.end(), found.begin(), found.end());
                    if (external) {
                        auto more = problems(external(file, text), text, file, title);
                        report.problems.insert(report.problems.end(), more.begin(), more.end());
                    }
                    ++report.scannedFiles;
                }
            }
        }
        if (progress) progress(i + 1, files.size());
    }
    if (cancelled()) report.cancelled = true;
    return report;
}

} // namespace orvek::FolderAnalysis
