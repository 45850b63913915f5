// The window's longest turn of the event loop on large and hostile inputs, offscreen: the roads a
// user takes through the window as main composes it, against the TDS test server on loopback, and
// the views driven directly beside them. Goal: no turn over 50 ms; where memory matters, the peak
// within twice the input's size.
// Each case runs in a fresh process (its memory figure counts only itself); ORVEK_BENCH_ONLY=<case>
// runs one case in this process, for a profiler. A case whose clipboard another process owns runs
// on a display: on Xvfb, which the runner starts for it when no DISPLAY is set. Last line: "window
// longest turn ms: X".
#include "SQLClient/FreeTDSEnvironment.h"
#include "throwaway_home.h"
#include "window_turn/Cases.h"
#include "window_turn/TurnWatch.h"

#include <QApplication>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace orvek::bench;

namespace {

struct Case {
    const char* name;
    double (*run)(TurnWatch&);
    // Runs on a display (its clipboard owned by another process): the runner starts Xvfb for it
    // when none is set.
    bool display = false;
};

constexpr Case cases[] = {
    {"view-results", viewResultSets},
    {"view-plan", viewLargePlan},
    {"view-script", viewScripts},
    {"run-sets", composedRunSets},
    {"trace", composedTraceDocument},
    {"run-sets-100k", composedRunSets100k},
    {"keyring", composedLockedKeyring},
    {"value", composedHugeValue},
    {"endless-value", composedEndlessValue},
    {"endless-value-tls", composedEndlessValueTls},
    {"cancel-value", composedCancelValue},
    {"cancel-value-tls", composedCancelValueTls},
    {"bound-value", composedBoundValue},
    {"bound-value-tls", composedBoundValueTls},
    {"history", composedHistoryLongLine},
    {"plan-statements", composedPlanStatements},
    {"plan-branching", composedPlanBranching},
    {"plan-long-text", composedPlanLongText},
    {"session", composedSessionSave},
    {"session-typing", composedSessionTyping},
    {"save-large", composedSaveLargeScript},
    {"save-long-line", composedSaveLongLine},
    {"sort-100k", composedSortLargeResult},
    {"type-after-open", composedTypeAfterOpen},
    {"paste", composedPasteLarge},
    {"paste-wrap", composedPasteWrapping},
    {"paste-foreign", composedPasteForeign, true},
    {"comment-all", composedCommentAll},
    {"replace-all", composedReplaceAll},
    {"undo-comment-all", composedUndoCommentAll},
    {"undo-replace-all", composedUndoReplaceAll},
    {"redo-paste", composedRedoPaste},
    {"edit-long-line", composedEditLongLine},
    {"open-large", composedOpenLargeScript},
    {"open-chooser", composedOpenThroughChooser},
    {"open-cancel", composedOpenLargeWithProgress},
    {"memory", composedScriptMemory},
};

// A virtual display of its own for a case that needs one, ended with it.
class VirtualDisplay {
public:
    // The display's name (":N"); empty when Xvfb could not start.
    QString start() {
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Xvfb picks a free display and writes its number to stdout once it takes clients.
        m_server.start(QStringLiteral("Xvfb"),
                       {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("1600x1200x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
        if (!m_server.waitForStarted(5000)) return {};
        QByteArray number;
        while (!number.contains('\n') && m_server.waitForReadyRead(10000))
            number += m_server.readAllStandardOutput();
        number = number.trimmed();
        return number.isEmpty() ? QString() : u':' + QString::fromLatin1(number);
    }
    ~VirtualDisplay() {
        if (m_server.state() == QProcess::NotRunning) return;
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) m_server.kill();
        m_server.waitForFinished();
    }

private:
    QProcess m_server;
};

// Every case in a child process of its own; its output passes through.
int runEach(const char* self) {
    double longest = 0;
    bool failed = false;
    static const QRegularExpression turn(QStringLiteral("longest turn ms: ([0-9.]+)"));
    for (const Case& c : cases) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVEK_BENCH_ONLY"), QString::fromLatin1(c.name));
        VirtualDisplay display;
        if (c.display) {
            if (!env.contains(QStringLiteral("DISPLAY"))) {
                const QString name = display.start();
                if (!name.isEmpty()) env.insert(QStringLiteral("DISPLAY"), name);
            }
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        }
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QString::fromLocal8Bit(self), {});
        child.waitForFinished(-1);
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        std::fputs(qPrintable(out), stdout);
        std::fflush(stdout);
        const auto match = turn.match(out);
        if (child.exitCode() != 0 || !match.hasMatch()) {
            std::printf("%s: did not finish (exit %d)\n", c.name, child.exitCode());
            failed = true;
            continue;
        }
        longest = std::max(longest, match.captured(1).toDouble());
    }
    std::printf("window longest turn ms: %.1f (goal < 50)\n", longest);
    return failed ? 1 : 0;
}

} // namespace

int main(int argc, char** argv) {
    // First, before anything reads them: the program never sees the user's own folders.
    const orvek::bench::ThrowawayHome ownHome;
    const QByteArray only = qgetenv("ORVEK_BENCH_ONLY");
    if (only.isEmpty()) {
        QCoreApplication app(argc, argv);
        return runEach(argv[0]);
    }
    orvek::FreeTDSEnvironment::setUp(); // before any thread
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const Case& c : cases) {
        if (only != c.name) continue;
        TurnWatch watch;
        const double longest = c.run(watch);
        if (longest < 0) return 1;
        std::printf("%s: longest turn ms: %.1f\n", c.name, longest);
        return 0;
    }
    std::fprintf(stderr, "no case named %s\n", only.constData());
    return 2;
}
