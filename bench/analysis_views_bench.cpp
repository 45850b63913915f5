// The code analysis views at scale, offscreen:
// - one as-you-type pass through the function the window installs in an editor (settings file read,
//   project file lookup, analysis) on a 5,000-line script, beside the analyzer alone on the same
//   text and settings (the anchor); goal: the installed pass costs under 2 ms more;
// - a Problems tab of 50,000 findings in 300 rule groups: the first paint (goal under 200 ms) and a
//   severity filter toggled and painted (goal under 100 ms).
// Last line: "problems 50k paint ms: X" (median).

#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "analysis_script.h"
#include "quiet_desktop.h"

#include "AppLogic/CodeAnalysisSettings/CodeAnalysisSettings.h"
#include "AppLogic/CodeAnalysisSettings/LintConfigResolver.h"
#include "AppLogic/ProblemsTab/ProblemsTabModel.h"
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "Persistence/UserDefaults.h"
#include "SQLKit/Analysis/CodeAnalyzer.h"
#include "SQLKit/Analysis/JavaScriptRuleSession.h"
#include "StudioUI/Analysis/ProblemsTabView.h"
#include "StudioUI/Hubs/CodeAnalysisHub.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "TextKit/TimeSource.h"
#include "throwaway_home.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// Sorts its own copy, so the caller's samples keep their order. The 15 and 5 samples used here
// have a true middle, at index 7 and 2; an even count would give the upper of the two middle
// values, and an empty list gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Reads nanoseconds because the timer's plain elapsed() gives whole milliseconds, too coarse for a
// goal of 2 ms.
double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

// Every field is derived from the index, so each run groups and paints the same findings.
AnalysisReport bigReport() {
    AnalysisReport report;
    report.title = u"warehouse"_s;
    report.scannedFiles = 1200;
    report.problems.reserve(50000);
    const SQLDiagnostic::Severity severities[] = {
        SQLDiagnostic::Severity::warning, SQLDiagnostic::Severity::error, SQLDiagnostic::Severity::info};
    for (int i = 0; i < 50000; ++i) {
        AnalysisProblem p;
        // Deals the findings out over the files in turn, so neighbours in the list come from
        // different files: the first 800 files get 42 each and the rest 41. File 1199 lies in
        // module11.
        const int file = i % 1200;
        p.fileURL = u"/srv/warehouse/scripts/module"_s + QString::number(file / 100) + u"/proc_"_s +
                    QString::number(file) + u".sql"_s;
        p.title = u"proc_"_s + QString::number(file) + u".sql"_s;
        // Scatters the line numbers over 1 to 4000 instead of letting them rise with the index: i
        // = 200 gives 3401.
        p.line = 1 + (i * 37) % 4000;
        p.column = 1 + i % 60;
        p.range = {i % 9000, i % 9000 + 8};
        // Mixes built-in style IDs with custom ones: i = 1 gives SR0011, i = 2 gives OV012 and i =
        // 31 gives Custom31.
        p.ruleID = i % 300 < 29 ? (i % 2 ? u"SR00"_s : u"OV0"_s) + QString::number(10 + i % 29)
                                : u"Custom"_s + QString::number(i % 300);
        // 300 is a multiple of 3, so a custom rule has the same severity in all its findings;
        // Custom30 is always a warning. Warnings make up 16,667 of the 50,000.
        p.severity = severities[i % 3];
        // Every fifth message is much longer, so the rows don't all have text of one length.
        p.message = (i % 5 == 0)
                        ? u"Name the columns you need instead of the star; the query breaks or slows "
                          u"when columns are added, and a narrow index can't serve it."_s
                        : u"Avoid NOLOCK: it reads uncommitted rows"_s;
        report.problems.push_back(std::move(p));
    }
    return report;
}

} // namespace

int main(int argc, char** argv) {
    // First, before anything reads them: the program never sees the user's own folders.
    const orvek::bench::ThrowawayHome ownHome;
    // Has to come before the QApplication, which picks its platform plugin when it is built. A
    // value already in the environment wins, so the run can also be watched on a real screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString support = dir.path() + u"/support"_s;
    QDir().mkpath(support);

    // A project folder with its own lint file, as a real checkout has.
    const QString project = dir.path() + u"/project/src/procs"_s;
    QDir().mkpath(project);
    {
        // The lint file lies two folders above the script's own folder, so finding it means
        // walking up the tree. The enclosing block closes the file, and so flushes it, before
        // anything looks for it.
        QFile lint(dir.path() + u"/project/.orveklint.json"_s);
        lint.open(QIODevice::WriteOnly);
        lint.write(R"({"rules": {"SR0016": "off", "OV003": "error"}})");
    }
    // These settings are used twice: saved to the support folder for the hub, and passed directly
    // to the resolver for the anchor. Both must stay the same, or the two timings would cover
    // different rules.
    CodeAnalysisSettings user;
    user.rules.insert(u"OV005"_s, AnalysisSeverity::info);
    (void)CodeAnalysisSettingsStore(support, TimeSource::live()).save(user);

    auto defaults = std::make_shared<UserDefaults>(dir.path() + u"/defaults.json"_s, TimeSource::live());
    // The services hold plain pointers to both toggles, so they are declared before the model and
    // outlive it.
    PersistedToggle actualPlan{u"editorIncludeActualPlan"_s, nullptr, false};
    PersistedToggle statistics{u"editorStatisticsIOTime"_s, nullptr, false};
    EditorWindowServices services{.env = {.time = TimeSource::live()}};
    services.defaults = defaults;
    services.actualPlan = &actualPlan;
    services.statistics = &statistics;
    EditorWindowModel model(std::move(services));
    KeymapStore keys{nullptr};
    bench::QuietDesktop desktop;
    bench::QuietWindows windows;
    bench::QuietAnalyses analyses;
    bench::QuietNavigation navigation;
    bench::QuietSidebar sidebar;
    EditorHub hub(model, desktop, windows, analyses, navigation, sidebar, defaults, &keys);
    // Points the hub at the folder the settings were saved in above; the save comes first so that
    // the file is already there.
    hub.analysis().useDirectory(support);

    const QString text = bench::script(5000);
    EditorTabModel* tab = model.newTab(std::nullopt, std::nullopt, text);
    // Only the path matters here: the text was given to the tab directly and no such file is
    // written. The anchor's configuration is resolved for the same path.
    tab->setFileURL(project + u"/load_orders.sql"_s);
    // Delivers what the new tab and its path have queued before the controller is asked for; the
    // second call does the same for the controller before its analysis function is read.
    QCoreApplication::processEvents();
    auto controller = hub.controllers().controller(*tab);
    QCoreApplication::processEvents();
    const auto installed = SQLEditorControllerPrivate::of(*controller).problems().codeAnalysis();
    // An empty function can't be called, so the run ends with a failure code instead of timing
    // nothing.
    if (!installed) {
        std::printf("no analysis function installed\n");
        return 1;
    }

    // The anchor: the analyzer alone with the configuration the pass would build.
    LintConfigResolver& resolver = hub.analysis().resolver();
    const AnalysisConfig config = resolver.config(project + u"/load_orders.sql"_s, std::nullopt, user);
    JavaScriptRuleSession session;
    std::vector<double> anchor, pass;
    size_t findings = 0;
    // Both measurements alternate within a round, so a machine that slows down or warms up affects
    // them alike and their difference stays meaningful.
    for (int round = 0; round < 15; ++round) {
        QElapsedTimer t;
        t.start();
        findings = CodeAnalyzer::analyze(text, std::nullopt, config, std::nullopt, session).size();
        anchor.push_back(ms(t));
        t.restart();
        const auto found = installed(text, std::nullopt);
        pass.push_back(ms(t));
        // Equal counts are the check that both sides did the same work. A difference is printed
        // but doesn't stop the run, so read the overhead figure with that message in mind.
        if (found.size() != findings)
            std::printf("installed pass found %zu, analyzer %zu\n", found.size(), findings);
    }
    const double anchorMs = median(anchor), passMs = median(pass);
    std::printf("as-you-type pass 5000 lines: analyzer %.2f ms, installed %.2f ms, overhead %.2f ms "
                "(goal < 2 ms), %zu findings\n",
                anchorMs, passMs, passMs - anchorMs, findings);

    // The Problems tab.
    const AnalysisReport report = bigReport();
    // Times the grouping without any widget, to show how much of the first paint it could account
    // for.
    std::vector<double> grouping;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer t;
        t.start();
        const auto groups = AnalysisReportGroups::groups(report, std::nullopt);
        grouping.push_back(ms(t));
        if (groups.empty()) return 1;
    }
    std::printf("problems 50k grouped by rule alone: %.2f ms\n", median(grouping));
    std::vector<double> paints, toggles;
    for (int round = 0; round < 5; ++round) {
        // A new model each round, so the filter clicked in the last round isn't still set. It is
        // built before the timer starts and is not part of the paint figure.
        ProblemsTabModel problems(report);
        QElapsedTimer t;
        t.start();
        auto* view = new ProblemsTabView(hub, problems);
        view->resize(1200, 800);
        view->show();
        // repaint() draws at once instead of queuing a paint event, and processEvents() then runs
        // the work the view has deferred, so both fall inside the measured time.
        view->repaint();
        QCoreApplication::processEvents();
        paints.push_back(ms(t));
        t.restart();
        // click() runs the button's handlers before it returns, so the time covers the filter
        // change as well as the painting after it.
        view->filter(SQLDiagnostic::Severity::warning)->click();
        view->repaint();
        QCoreApplication::processEvents();
        toggles.push_back(ms(t));
        // The view has no parent to delete it, and it has to go before the model it was given,
        // which ends with this round.
        delete view;
    }
    // The paint figure stays the last line printed, as the head of the file promises; new output
    // belongs above it.
    std::printf("problems 50k in 300 groups: filter toggle %.2f ms (goal < 100 ms)\n", median(toggles));
    std::printf("problems 50k first paint goal < 200 ms\n");
    std::printf("problems 50k paint ms: %.2f\n", median(paints));
    return 0;
}
