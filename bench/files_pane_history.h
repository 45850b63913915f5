#pragma once
// The Local History sheet at scale: a 10,000-line script with 500 kept versions, the sheet opened
// (the list read, the newest version compared with the tab) and then stepped through its versions,
// each step reading the version and comparing it side by side again. Goal: a step under 100 ms.
// Registers its own case; the program that includes it makes the QApplication (offscreen).

#include "AppLogic/LocalHistory/LocalHistoryStore.h"
#include "AppLogic/Query/PersistedToggle.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/EditorWindowServices.h"
#include "Persistence/UserDefaults.h"
#include "StudioUI/Tabs/LocalHistoryPanel.h"
#include "TextKit/TimeSource.h"
#include "hand_time_source.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace orvek {
class EditorTabModel;
} // namespace orvek

namespace orvek::bench {

// A script of `lines` lines; `version` changes every 50th line from the version's own line on, so
// each version differs from the next in a few hundred lines.
inline QString localHistoryScript(int lines, int version) {
    QString text;
    text.reserve(qsizetype(lines) * 40);
    for (int i = 0; i < lines; ++i) {
        text += QStringLiteral("SELECT o.Id, o.Total FROM dbo.Orders AS o WHERE o.Id = ");
        text += QString::number((i % 50 == version % 50) ? i * 1000 + version : i);
        text += QStringLiteral(";\n");
    }
    return text;
}

inline void localHistoryOpenedAndStepped(benchmark::State& state) {
    constexpr int lines = 10'000;
    constexpr int versions = 500;
    QTemporaryDir dir;
    auto time = std::make_shared<HandTimeSource>(QDateTime::currentDateTimeUtc().addDays(-1));
    auto defaults =
        std::make_shared<UserDefaults>(dir.path() + QStringLiteral("/defaults.json"), TimeSource::live());
    PersistedToggle plan(QStringLiteral("editorIncludeActualPlan"), nullptr, false);
    PersistedToggle statistics(QStringLiteral("editorStatisticsIOTime"), nullptr, false);
    EditorWindowServices services{.env = {.time = time}};
    services.defaults = defaults;
    services.actualPlan = &plan;
    services.statistics = &statistics;
    services.localHistory = std::make_shared<LocalHistoryStore>(dir.path() + QStringLiteral("/history-local"),
                                                                30 * 86400, qint64(4) << 30, time);
    EditorWindowModel model(std::move(services));
    EditorTabModel* tab = model.newTab(std::nullopt, std::nullopt, localHistoryScript(lines, versions));
    for (int v = 0; v < versions; ++v) {
        time->advance(5);
        model.recordLocalHistory(*tab, localHistoryScript(lines, v), LocalHistoryReason::auto_);
    }

    // The records are queued; reading the list waits for them, outside the measure.
    if (QCoro::waitFor(model.localVersions(*tab)).size() != std::size_t(versions))
        state.SkipWithError("the versions were not all kept");

    QElapsedTimer opening;
    opening.start();
    LocalHistoryPanel panel(model, *tab);
    panel.show();
    // The list and the text come from the history queue; the sheet shows them when they come.
    const auto settled = [&panel] {
        while (panel.isLoading() || panel.isComparing())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    settled();
    state.counters["open ms"] = double(opening.nsecsElapsed()) / 1e6;
    if (panel.list()->count() != versions) state.SkipWithError("the versions were not all kept");

    int row = 0;
    for (auto _ : state) {
        row = (row + 1) % versions;
        panel.list()->setCurrentRow(row);
        settled();
    }
    state.SetLabel("goal: a step < 100 ms");
}

inline const auto* localHistoryBenchCase =
    benchmark::RegisterBenchmark(
        "Local History of a 10,000-line script with 500 versions, opened and stepped",
        localHistoryOpenedAndStepped) -> Unit(benchmark::kMillisecond) -> Iterations(50);

} // namespace orvek::bench
