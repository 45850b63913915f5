// A file tab of the composed window holding a line of two megabytes written with combining accents,
// saved twice with an edit between, so that the local history's queue works on versions of the long
// line; then another file is opened, as File > Open does once the dialog answers, and the window
// ticks until the history has answered the new tab's first question. Goal: every turn under 50 ms.
#include "Cases.h"
#include "ComposedWindow.h"
#include "TurnWatch.h"

#include "AppLogic/Workspace/EditorTabModel.h"

#include <QFile>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <cstdio>

namespace orvek::bench {

namespace {

bool writeBenchScript(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

EditorTabModel* openBenchFile(ComposedWindow& app, const QString& path) {
    auto opened = QCoro::waitFor(app.model().openFile(path));
    return opened ? opened->tab : nullptr;
}

} // namespace

double composedHistoryLongLine(TurnWatch& watch) {
    // The window's tick a tenth of its usual two seconds, so that it runs often while measured.
    ComposedWindow app([](StudioOptions& o) { o.tick = std::chrono::milliseconds(200); });
    app.start();
    QTemporaryDir dir;
    QString line = QStringLiteral("SELECT N'");
    for (int i = 0; line.size() < 2 * 1024 * 1024; ++i)
        line += i % 3 == 0 ? QStringLiteral("cafe\u0301 ") : QStringLiteral("n\u0303o ");
    line += QStringLiteral("';\n");
    const QString longPath = dir.filePath(QStringLiteral("accents.sql"));
    const QString otherPath = dir.filePath(QStringLiteral("other.sql"));
    if (!writeBenchScript(longPath, line) || !writeBenchScript(otherPath, QStringLiteral("SELECT 1;\n")))
        return -1;

    EditorTabModel* tab = openBenchFile(app, longPath);
    if (!tab) return -1;
    settle(20);
    // Saved twice with an edit between: the file as opened, then each save, go to the history.
    tab->setText(line + QStringLiteral("-- first\n"));
    if (!QCoro::waitFor(app.model().save(*tab))) return -1;
    QString edited = line;
    edited[line.size() / 2] = QChar(u'x');
    tab->setText(edited + QStringLiteral("-- second\n"));
    if (!QCoro::waitFor(app.model().save(*tab))) return -1;

    QElapsedTimer whole;
    whole.start();
    watch.start();
    EditorTabModel* other = openBenchFile(app, otherPath);
    if (!other) return -1;
    const double opened = msSince(whole);
    // Until the history answered the new tab's baseline, and for a few ticks at least.
    const bool answered = turnUntil(
        [&] { return app.model().historyMarks.contains(other->id()) && whole.elapsed() > 1000; }, 300);
    const double longest = watch.stop();
    std::printf(
        "file with a 2 MB accented line saved twice, then another opened: opened in %.0f ms, the history "
        "answered after %.0f ms%s\nlongest turn ms: %.1f\n",
        opened, msSince(whole), answered ? "" : " (no answer)", longest);
    return answered ? longest : -1;
}

} // namespace orvek::bench
