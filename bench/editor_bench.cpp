// Editor speed on large scripts, offscreen. Opens a 100,000-line (about 5 MB) T-SQL script to its
// first screen coloured; types 200 characters at its end, each re-coloured and repainted; opens a
// 50 MB INSERT script and reports the longest time the main thread was held. Goals: open < 300 ms,
// keystroke median < 16 ms, longest stall <= 2 s. The last line is "editor keystroke median ms: X".
#include "OrvekUI/Editor/SQLEditorController.h"
#include "OrvekUI/Editor/SQLTextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace orvek;

namespace {

QString script(qsizetype lines) {
    // About fifty bytes a line, as in a real 100,000-line, 5 MB script.
    static const char* const shapes[] = {
        "SELECT o.ID, o.Total FROM dbo.Orders AS o\n",
        "    WHERE o.Placed >= DATEADD(day, -7, GETDATE())\n",
        "/* monthly report */ DECLARE @cutoff int = 7;\n",
        "UPDATE dbo.Stock SET Qty = Qty - 1 WHERE ID = 4711;\n",
        "EXEC sp_executesql N'SELECT 1 AS x', N'@id int', 42;\n",
    };
    QString text;
    text.reserve(lines * 52);
    for (qsizetype i = 0; i < lines; ++i)
        text += QString::fromLatin1(shapes[i % 5]);
    return text;
}

QString insertScript(qsizetype bytes) {
    QString text;
    text.reserve(bytes + 200);
    qint64 id = 0;
    while (text.size() < bytes) {
        ++id;
        text +=
            QStringLiteral(
                "INSERT INTO dbo.Orders (ID, CustomerID, Total, Note) VALUES (%1, %2, %3.50, N'order %1');\n")
                .arg(id)
                .arg(id % 977)
                .arg(id % 1000);
    }
    return text;
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QString big =
        script(qEnvironmentVariableIntValue("EB_LINES") ? qEnvironmentVariableIntValue("EB_LINES") : 100000);
    std::printf("script: %lld lines, %.1f MB UTF-8\n", 100000LL, double(big.toUtf8().size()) / 1e6);

    std::vector<double> opens;
    for (int run = 0; run < 3; ++run) {
        SQLEditorController editor;
        editor.textView()->resize(900, 700);
        editor.textView()->show();
        QCoreApplication::processEvents();
        QElapsedTimer t;
        t.start();
        editor.setText(big);
        editor.textView()->viewport()->repaint();
        opens.push_back(ms(t));
    }
    std::sort(opens.begin(), opens.end());
    std::printf("open 100,000-line script to the first screen coloured: median %.1f ms (goal < 300)\n",
                opens[1]);

    SQLEditorController editor;
    editor.delays = EditorDelays{120, 150};
    editor.textView()->resize(900, 700);
    editor.textView()->show();
    editor.setText(big);
    editor.setSelection({big.size(), big.size()});
    QCoreApplication::processEvents();
    const QString typed = QStringLiteral("SELECT COUNT(*) FROM dbo.Orders WHERE Total > 100 -- ");
    std::vector<double> keys;
    for (int i = 0; i < 200; ++i) {
        const QChar c = typed.at(i % typed.size());
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, c.isLetter() ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown,
                        Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor.textView(), &press);
        editor.textView()->viewport()->repaint();
        keys.push_back(ms(t));
        QCoreApplication::processEvents();
    }
    std::sort(keys.begin(), keys.end());
    const double keyMedian = keys[keys.size() / 2];
    std::printf("keystroke at the end, re-coloured and repainted: median %.2f ms, p99 %.2f ms (goal < 16)\n",
                keyMedian, keys[keys.size() * 99 / 100]);

    if (!qEnvironmentVariableIsSet("EB_SKIP_LARGE")) {
        const QString inserts = insertScript(50 * 1000 * 1000);
        SQLEditorController large;
        large.textView()->resize(900, 700);
        large.textView()->show();
        QCoreApplication::processEvents();
        // The main thread is held for the whole of each step; the longest is the stall.
        double longest = 0;
        QElapsedTimer t;
        t.start();
        large.setText(inserts);
        const double set = ms(t);
        longest = std::max(longest, set);
        t.restart();
        large.textView()->viewport()->repaint();
        const double first = ms(t);
        longest = std::max(longest, first);
        t.restart();
        large.setSelection({inserts.size(), inserts.size()});
        large.textView()->viewport()->repaint();
        const double last = ms(t);
        longest = std::max(longest, last);
        t.restart();
        QCoreApplication::processEvents();
        longest = std::max(longest, ms(t));
        std::printf("50 MB: text set %.0f ms, first screen %.0f ms, jump to the end %.0f ms\n", set, first,
                    last);
        std::printf("open 50 MB INSERT script: longest main-thread stall %.0f ms (goal <= 2000)\n", longest);
    }

    std::printf("editor keystroke median ms: %.2f\n", keyMedian);
    return 0;
}
