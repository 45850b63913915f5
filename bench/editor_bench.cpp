// Editor speed on large scripts, offscreen. Opens a 100,000-line (about 5 MB) T-SQL script to its
// first screen coloured; types 200 characters at its end, each re-coloured and repainted; opens a
// 50 MB INSERT script, which the editor takes in slices over turns of the event loop, and reports
// the longest time the main thread was held by one step or one turn. Beside each figure it
// prints an anchor from the same run: a bare QScintilla view, its modification notices off, typing
// the same keys into the same script and taking the same 50 MB, the floor the widget itself sets on
// this machine. Goals: open < 300 ms, keystroke median < 8 ms and p99 < 16 ms, longest stall
// < 200 ms. The last line is "editor keystroke median ms: X".
#include "OrvekUI/Editor/Qsci.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "throwaway_home.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <memory>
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

const QString typedKeys = QStringLiteral("SELECT COUNT(*) FROM dbo.Orders WHERE Total > 100 -- ");

// Types 200 characters into a view, each followed by a repaint; the sorted times in ms.
std::vector<double> typeInto(QAbstractScrollArea* view) {
    std::vector<double> keys;
    for (int i = 0; i < 200; ++i) {
        const QChar c = typedKeys.at(i % typedKeys.size());
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, c.isLetter() ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown,
                        Qt::NoModifier, QString(c));
        QApplication::sendEvent(view, &press);
        view->viewport()->repaint();
        keys.push_back(ms(t));
        QCoreApplication::processEvents();
    }
    std::sort(keys.begin(), keys.end());
    return keys;
}

// A bare QScintilla view as the anchor: UTF-8, no notices of modifications.
std::unique_ptr<QsciScintilla> bareView() {
    auto view = std::make_unique<QsciScintilla>();
    view->setUtf8(true);
    view->SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL, 0L);
    view->resize(900, 700);
    view->show();
    QCoreApplication::processEvents();
    return view;
}

} // namespace

int main(int argc, char** argv) {
    // First, before anything reads them: the program never sees the user's own folders.
    const orvek::bench::ThrowawayHome ownHome;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);

    const QString big =
        script(qEnvironmentVariableIntValue("EB_LINES") ? qEnvironmentVariableIntValue("EB_LINES") : 100000);
    std::printf("script: %lld lines, %.1f MB UTF-8\n", 100000LL, double(big.toUtf8().size()) / 1e6);

    std::vector<double> opens;
    for (int run = 0; run < 3; ++run) {
        SQLEditorControllerPrivate editor;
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

    SQLEditorControllerPrivate editor;
    editor.setDelays(EditorDelays{120, 150});
    editor.textView()->resize(900, 700);
    editor.textView()->show();
    editor.setText(big);
    while (editor.isLoading())
        QCoreApplication::processEvents();
    editor.setSelection({big.size(), big.size()});
    QCoreApplication::processEvents();
    const std::vector<double> keys = typeInto(editor.textView());
    const double keyMedian = keys[keys.size() / 2];
    std::printf("keystroke at the end, re-coloured and repainted: median %.2f ms, p99 %.2f ms "
                "(goal: median < 8, p99 < 16)\n",
                keyMedian, keys[keys.size() * 99 / 100]);
    // Keys with pauses between them, as a person types: in each pause the editor's background
    // passes (statement, checks, assists, insert hints; their delays made nil here) start, and the
    // next key lands while they still run.
    double pausedP99 = 0;
    {
        editor.setDelays(EditorDelays{0, 150, 0, 0, 0, 700});
        std::vector<double> paused;
        for (int i = 0; i < 60; ++i) {
            const QChar c = typedKeys.at(i % typedKeys.size());
            QElapsedTimer t;
            t.start();
            QKeyEvent press(QEvent::KeyPress, c.isLetter() ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown,
                            Qt::NoModifier, QString(c));
            QApplication::sendEvent(editor.textView(), &press);
            editor.textView()->viewport()->repaint();
            paused.push_back(ms(t));
            QElapsedTimer pause;
            pause.start();
            while (pause.elapsed() < 15)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        std::sort(paused.begin(), paused.end());
        pausedP99 = paused[paused.size() * 99 / 100];
        std::printf("keystroke after a pause, background passes running: median %.2f ms, p99 %.2f ms\n",
                    paused[paused.size() / 2], pausedP99);
    }
    {
        const auto bare = bareView();
        const QByteArray bytes = big.toUtf8();
        bare->SendScintilla(QsciScintillaBase::SCI_SETTEXT, bytes.constData());
        bare->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(bytes.size()));
        QCoreApplication::processEvents();
        const std::vector<double> bareKeys = typeInto(bare.get());
        std::printf("anchor: QScintilla alone, the same keys: median %.2f ms, p99 %.2f ms\n",
                    bareKeys[bareKeys.size() / 2], bareKeys[bareKeys.size() * 99 / 100]);
    }

    if (!qEnvironmentVariableIsSet("EB_SKIP_LARGE")) {
        const QString inserts = insertScript(50 * 1000 * 1000);
        SQLEditorControllerPrivate large;
        // EB_WRAP=1: with word wrap on, the window's default.
        large.setWordWrap(qEnvironmentVariableIsSet("EB_WRAP"));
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
        // The caret is asked for at the end at once, as a reopened tab restores it; it is placed
        // once the text is whole.
        large.setSelection({inserts.size(), inserts.size()});
        QElapsedTimer whole;
        whole.start();
        int turns = 0;
        double longestTurn = 0;
        while (large.isLoading()) {
            t.restart();
            QCoreApplication::processEvents();
            large.textView()->viewport()->repaint();
            longestTurn = std::max(longestTurn, ms(t));
            ++turns;
        }
        const double loading = ms(whole);
        longest = std::max(longest, longestTurn);
        t.restart();
        large.textView()->viewport()->repaint();
        const double last = ms(t);
        longest = std::max(longest, last);
        t.restart();
        QCoreApplication::processEvents();
        longest = std::max(longest, ms(t));
        const bool same = large.text() == inserts && large.selection().start == inserts.size();
        std::printf("50 MB: first slice set %.0f ms, first screen %.0f ms, the rest in %d turns over %.0f ms "
                    "(longest turn %.0f ms), at the end %.0f ms, text whole and caret at the end: %s\n",
                    set, first, turns, loading, longestTurn, last, same ? "yes" : "NO");
        std::printf("open 50 MB INSERT script: longest main-thread stall %.0f ms (goal < 200)\n", longest);
        const auto bare = bareView();
        const QByteArray bytes = inserts.toUtf8();
        t.restart();
        bare->SendScintilla(QsciScintillaBase::SCI_SETTEXT, bytes.constData());
        std::printf("anchor: QScintilla alone takes the 50 MB text in %.0f ms\n", ms(t));
    }

    std::printf("editor keystroke median ms: %.2f\n", keyMedian);
    return 0;
}
