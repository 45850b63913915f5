// Diffs two 100,000-line texts that differ in 1% of their lines, times GNU diff on the same two
// files in the same run, and parses 100,000 statistics messages. The last line is
// "diff ratio: X", our time over GNU diff's; the goal is X <= 1, with as few hunks.
#include "SQLKit/Diff/TextDiff.h"
#include "SQLKit/Statistics/StatisticsReport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int lineCount = 100000;

QString line(int n, quint32 salt) {
    return QStringLiteral(
               "    SELECT o.id, o.customer_id, o.total FROM dbo.Orders o WHERE o.id = %1 AND o.salt = %2;")
        .arg(n)
        .arg(salt);
}

bool write(const QString& path, const QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    return f.write(text.toUtf8()) >= 0;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QRandomGenerator random(42);
    QStringList left, right;
    left.reserve(lineCount);
    right.reserve(lineCount);
    int changed = 0;
    int offset = 0;
    for (int i = 0; i < lineCount; ++i) {
        if (i % 100 == 0) offset = int(random.bounded(100u));
        const QString l = line(i, 0);
        left.append(l);
        // 1% of the lines change: one line in every hundred, at a seeded position within it.
        if (i % 100 == offset) {
            right.append(line(i, 1 + random.bounded(1000u)));
            ++changed;
        } else {
            right.append(l);
        }
    }
    const QString leftText = left.join(u'\n') + u'\n';
    const QString rightText = right.join(u'\n') + u'\n';

    std::vector<double> ours;
    qsizetype hunks = 0, changedLines = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer t;
        t.start();
        const TextDiff d(leftText, rightText, TextDiff::Options{});
        ours.push_back(double(t.nsecsElapsed()) / 1e6);
        hunks = d.differenceCount();
        changedLines = 0;
        for (const TextDiff::Hunk& h : d.hunks())
            changedLines += (h.left.end - h.left.start) + (h.right.end - h.right.start);
    }
    std::printf("lines: %d, changed: %d, hunks: %lld, lines removed or added: %lld\n", lineCount, changed,
                static_cast<long long>(hunks), static_cast<long long>(changedLines));
    std::printf("TextDiff: %.1f ms\n", median(ours));

    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("left.sql")), b = dir.filePath(QStringLiteral("right.sql"));
    if (!dir.isValid() || !write(a, leftText) || !write(b, rightText)) {
        std::fprintf(stderr, "Couldn't write the files to compare\n");
        return 1;
    }
    std::vector<double> gnu;
    // Run -1 reads GNU diff's result to compare its size with ours; runs 0 to 2 time the diff alone.
    for (int run = -1; run < 3; ++run) {
        QProcess diff;
        if (run >= 0) diff.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        diff.start(QStringLiteral("diff"), {a, b});
        if (!diff.waitForFinished(60000) || diff.exitStatus() != QProcess::NormalExit ||
            diff.exitCode() > 1) {
            std::fprintf(stderr, "Couldn't run GNU diff\n");
            return 1;
        }
        if (run >= 0) gnu.push_back(double(t.nsecsElapsed()) / 1e6);
        if (run < 0) {
            // GNU diff's normal format: one "NaM,N" header per hunk, one "<" or ">" line per line.
            qsizetype gnuHunks = 0, gnuLines = 0;
            for (const QByteArray& l : diff.readAllStandardOutput().split('\n')) {
                if (l.isEmpty()) continue;
                if (l[0] >= '0' && l[0] <= '9') ++gnuHunks;
                if (l[0] == '<' || l[0] == '>') ++gnuLines;
            }
            std::printf("GNU diff: hunks: %lld, lines removed or added: %lld (%s)\n",
                        static_cast<long long>(gnuHunks), static_cast<long long>(gnuLines),
                        gnuLines == changedLines ? "equally minimal" : "NOT equally minimal");
        }
    }
    std::printf("GNU diff: %.1f ms\n", median(gnu));

    // The same lines with blocks moved instead of lines edited, CR LF line ends on the left only: a
    // right line then often is not the one after the last it matched.
    {
        QStringList moved = left;
        for (int at = 500; at + 1000 < lineCount; at += 1000) {
            const QStringList block = moved.mid(at, 30);
            moved.remove(at, 30);
            for (qsizetype i = block.size(); i-- > 0;)
                moved.insert(at + 400, block[i]);
        }
        const QString crlfText = left.join(u"\r\n"_s) + u"\r\n"_s;
        const QString movedText = moved.join(u'\n') + u'\n';
        std::vector<double> times;
        qsizetype movedHunks = 0;
        for (int run = 0; run < 3; ++run) {
            QElapsedTimer t;
            t.start();
            const TextDiff d(crlfText, movedText, TextDiff::Options{});
            times.push_back(double(t.nsecsElapsed()) / 1e6);
            movedHunks = d.differenceCount();
        }
        std::printf("TextDiff, blocks moved, CR LF on one side: %.1f ms, hunks: %lld\n", median(times),
                    static_cast<long long>(movedHunks));
    }

    QStringList messages;
    messages.reserve(lineCount);
    for (int i = 0; i < lineCount; ++i) {
        switch (i % 4) {
        case 0:
            messages.append(
                QStringLiteral(
                    "SQL Server parse and compile time: \n   CPU time = %1 ms, elapsed time = %2 ms.")
                    .arg(i % 7)
                    .arg(i % 11));
            break;
        case 1:
        case 2:
            messages.append(
                QStringLiteral("Table 'Orders%1'. Scan count 1, logical reads %2, physical reads 0, "
                               "page server reads 0, read-ahead reads 0, lob logical reads 0.")
                    .arg(i % 13)
                    .arg(i));
            break;
        default:
            messages.append(
                QStringLiteral(" SQL Server Execution Times:\n   CPU time = %1 ms,  elapsed time = %2 ms.")
                    .arg(i % 5)
                    .arg(i % 9));
        }
    }
    QElapsedTimer t;
    t.start();
    const StatisticsReport report = StatisticsParser::parse(messages);
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    std::printf("statistics: %zu statements, %.0f messages per second\n", report.statements.size(),
                double(lineCount) / seconds);
    std::printf("diff ratio: %.2f\n", median(ours) / median(gnu));
    return 0;
}
