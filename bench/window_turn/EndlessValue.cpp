// A query tab of the composed window selects a value that never ends (an nvarchar(max) whose chunks
// keep coming, after a first set of one row), on a plain and on an encrypted connection (the
// connection form's default), from a server in a process of its own:
// - cancelled, the server acknowledging the attention: the run ends soon after the cancel chord,
//   and the user is told only that the query was cancelled;
// - cancelled, a hostile server taking no notice of the attention: the run ends within the
//   connection's cancel time-out, and the user is told once that the connection was closed (not
//   also that it was lost);
// - never cancelled: the longest row the connection takes (288 MiB) stops the batch, and the user is
//   told just that, not that anyone cancelled.
// Each prints the milliseconds from the cancel (or, with none, from the run chord) to the run's
// end, the longest turn, the peak above the memory before the run (what the library gathered of
// the value), whether the user was told the right thing, and what the user was told.
#include "Cases.h"
#include "ComposedWindow.h"
#include "ServerProgram.h"
#include "TurnWatch.h"

#include "AppLogic/Query/QueryRunModel.h"
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "SQLClient/FreeTDSConnection.h"
#include "StudioUI/Hubs/EditorHub.h"
#include "StudioUI/Tabs/EditorTabView.h"
#include "support/TestCertificates.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace orvek::bench {

namespace {

enum class Answer { acknowledges, ignoresAttention };

struct Road {
    const char* name;
    Answer answer;
    bool encrypt;
    bool cancel;
};

QJsonObject endlessRule(const QString& query, bool answersAttention) {
    const QJsonObject started{
        {QStringLiteral("resultSet"),
         QJsonObject{{QStringLiteral("columns"),
                      QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("state")},
                                             {QStringLiteral("type"), QStringLiteral("nvarchar")},
                                             {QStringLiteral("length"), 40}}}},
                     {QStringLiteral("rows"), QJsonArray{QJsonArray{QStringLiteral("started")}}}}}};
    const QJsonObject endless{{QStringLiteral("endless"), QStringLiteral("value")},
                              {QStringLiteral("answersAttention"), answersAttention}};
    return QJsonObject{{QStringLiteral("pattern"), query},
                       {QStringLiteral("actions"), QJsonArray{started, endless}}};
}

// The server's options: its certificate, for an encrypted road, demanded, so that the road cannot
// run in the clear.
QJsonObject serverOptions(bool tls) {
    if (!tls) return {};
    const test::TestCertificate ca = test::makeTestCa();
    const test::TestCertificate certificate = test::makeServerCertificate(ca);
    return QJsonObject{
        {QStringLiteral("tls"), QJsonObject{{QStringLiteral("certificatePem"), certificate.certificatePem},
                                            {QStringLiteral("privateKeyPem"), certificate.privateKeyPem},
                                            {QStringLiteral("required"), true}}}};
}

// What the user is told, the run's closing timing line left out.
QStringList toldTexts(const QueryRunModel& run) {
    QStringList texts;
    for (const RunMessage& m : run.messages())
        if (m.kind != RunMessage::Kind::timing) texts << m.text;
    return texts;
}

// Whether the texts say what happened on the road, and nothing else of the kind.
bool toldRightly(const Road& road, const QStringList& texts) {
    const auto count = [&](auto&& holds) { return std::count_if(texts.begin(), texts.end(), holds); };
    const qsizetype cancelled = texts.count(QStringLiteral("Query cancelled."));
    const qsizetype closed =
        count([](const QString& t) { return t.contains(QStringLiteral("so the connection was closed")); });
    const qsizetype mentionsCancel =
        count([](const QString& t) { return t.contains(QStringLiteral("cancel"), Qt::CaseInsensitive); });
    if (!road.cancel) {
        const QString stopped = QStringLiteral("The server sent more than ") +
                                QString::number(FreeTDSConnection::defaultLongestRow >> 20) +
                                QStringLiteral(" MB without finishing a row, so the batch was stopped.");
        return texts.count(stopped) == 1 && mentionsCancel == 0 && closed == 0;
    }
    if (road.answer == Answer::acknowledges)
        return cancelled == 1 && closed == 0 &&
               count([](const QString& t) { return t.contains(QStringLiteral("did not")); }) == 0;
    // The connection closed on purpose, said once: not also as lost, nor as a server that did not
    // answer.
    const qsizetype lost = count([](const QString& t) { return t.contains(QStringLiteral("was lost")); });
    const qsizetype unanswered =
        count([](const QString& t) { return t.contains(QStringLiteral("did not answer")); });
    return closed == 1 && lost == 0 && unanswered == 0;
}

double endlessRoad(TurnWatch& watch, const Road& road) {
    const QString query = QStringLiteral("SELECT Body FROM dbo.Endless");
    ServerProgram server(QJsonArray{endlessRule(query, road.answer == Answer::acknowledges)},
                         serverOptions(road.encrypt));
    if (!server.port()) return -1;
    ComposedWindow app;
    const SavedConnection saved = app.addServer(server.port(), server.options(), road.encrypt);
    app.start();
    EditorTabView* view = app.queryTab(saved, query);
    if (!view) return -1;
    QueryRunModel& run = *view->tab()->runModel();
    const double before = PeakMemory::resetMB();
    QElapsedTimer whole;
    whole.start();
    watch.start();
    app.pressRun(*view);
    const bool begun =
        turnUntil([&] { return !run.results().empty() && run.results().front().totalRows == 1; }, 60);
    QElapsedTimer cancelled;
    cancelled.start();
    if (begun && road.cancel) {
        const auto chord = app.window()->hub().keys().chord(KeyCommand::cancelQuery);
        const auto keys = chord->qtKeyCombination();
        SQLTextView* editor = qobject_cast<SQLTextView*>(view->controller().view());
        editor->setFocus();
        QTest::keyClick(editor, keys->key(), keys->keyboardModifiers());
    }
    const bool finished = begun && turnUntil([&] { return !run.isRunning(); }, 120);
    const double ended = road.cancel ? msSince(cancelled) : msSince(whole);
    if (!finished)
        std::fprintf(stderr, "running %d, results %zu, first set's rows %lld\n", int(run.isRunning()),
                     run.results().size(),
                     run.results().empty() ? -1LL : static_cast<long long>(run.results().front().totalRows));
    settle(5);
    const double longest = watch.stop();
    const double peak = PeakMemory::peakMB() - before;
    const QStringList texts = toldTexts(run);
    const bool rightly = toldRightly(road, texts);
    std::printf("%s: ended %.0f ms after the %s (%.0f ms in all), longest turn %.1f ms, %s%s\n", road.name,
                ended, road.cancel ? "cancel" : "run chord", msSince(whole), longest,
                rightly ? "the user told the right thing" : "the user NOT told the right thing",
                finished ? "" : " (did not finish)");
    for (const QString& text : texts)
        std::printf("  told: %s\n", qPrintable(text.left(300)));
    std::printf("%s: peak MB above input: %.0f\n", road.name, peak);
    return finished ? longest : -1;
}

} // namespace

double composedEndlessValue(TurnWatch& watch) {
    return endlessRoad(watch, {"hostile server, cancelled, plain", Answer::ignoresAttention, false, true});
}
double composedEndlessValueTls(TurnWatch& watch) {
    return endlessRoad(watch, {"hostile server, cancelled, TLS", Answer::ignoresAttention, true, true});
}
double composedCancelValue(TurnWatch& watch) {
    return endlessRoad(watch, {"endless value, cancelled, plain", Answer::acknowledges, false, true});
}
double composedCancelValueTls(TurnWatch& watch) {
    return endlessRoad(watch, {"endless value, cancelled, TLS", Answer::acknowledges, true, true});
}
double composedBoundValue(TurnWatch& watch) {
    return endlessRoad(watch, {"endless value, no cancel, plain", Answer::acknowledges, false, false});
}
double composedBoundValueTls(TurnWatch& watch) {
    return endlessRoad(watch, {"endless value, no cancel, TLS", Answer::acknowledges, true, false});
}

} // namespace orvek::bench
