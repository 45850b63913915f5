// Scintilla's layout work on the lines out of view (wrapping them, colouring them for it) is held
// while an editor is hidden and goes on once it shows: held, it changes nothing the editor shows,
// and the lines end wrapped and coloured as in an editor that was never hidden.
#include "EditorFixture.h"

#include "OrvekUI/Commands/EditCommands.h"
#include "OrvekUI/Editor/ScintillaCall.h"
#include "SQLKit/Format/FormatOptions.h"

#include <QClipboard>
#include <QColor>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QPalette>
#include <QRect>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

using IdleSci = QsciScintillaBase;

// Long statements that wrap several times in a 600-pixel view, with comments and strings between.
QString wrappingScript(int lines) {
    QString text;
    for (int line = 0; line < lines; ++line) {
        if (line % 20 == 0)
            text += QStringLiteral("-- part %1: the orders of the customers who bought this week\n")
                        .arg(line / 20);
        else
            text +=
                QStringLiteral("SELECT o.id, o.total, c.name, c.city, N'a note about order %1' AS note FROM "
                               "dbo.Orders AS o JOIN dbo.Customers AS c ON c.id = o.customer_id WHERE "
                               "o.id = %1 AND o.total > 100;\n")
                    .arg(line);
    }
    return text;
}

// `lines` lines of about `length` characters each, every one a long VALUES list that wraps many times
// in a 600-pixel view: the lines Scintilla's idle steps take longest over.
QString longLines(int lines, int length) {
    QString text;
    int row = 0;
    for (int line = 0; line < lines; ++line) {
        const qsizetype start = text.size();
        text += QStringLiteral("INSERT INTO dbo.OrderLines (id, item, quantity) VALUES ");
        for (; text.size() - start < length; ++row)
            text += QStringLiteral("(%1, %2, %3), ").arg(row).arg(row % 227).arg(row % 13);
        text += QStringLiteral("(0, 0, 0);\n");
    }
    return text;
}

// One of the editor's delays changed, the others kept.
void setDelay(SQLEditorControllerPrivate& c, int EditorDelays::*which, int ms) {
    EditorDelays delays = c.delays();
    delays.*which = ms;
    c.setDelays(delays);
}

qint64 displayLines(SQLEditorControllerPrivate& c) {
    QsciScintillaBase* v = c.textView();
    const qint64 last = sci(v, IdleSci::SCI_GETLINECOUNT) - 1;
    return sci(v, IdleSci::SCI_VISIBLEFROMDOCLINE, last) + sci(v, IdleSci::SCI_WRAPCOUNT, last);
}

// The display lines Scintilla holds for a line now (WRAPCOUNT would lay the line out to tell).
qint64 heightOf(QsciScintillaBase* v, qint64 line) {
    return sci(v, IdleSci::SCI_VISIBLEFROMDOCLINE, line + 1) - sci(v, IdleSci::SCI_VISIBLEFROMDOCLINE, line);
}

// The first line (from `from`) of the text in view that Scintilla has not wrapped yet: one of a long
// line still showing as one row. None when every line but the last is wrapped.
std::optional<qint64> firstUnwrapped(QsciScintillaBase* v, qint64 from) {
    const qint64 lines = sci(v, IdleSci::SCI_GETLINECOUNT);
    for (qint64 line = from; line + 1 < lines; ++line)
        if (heightOf(v, line) == 1) return line;
    return std::nullopt;
}

// Every line's display lines, from the first to the last.
std::vector<qint64> lineHeights(QsciScintillaBase* v) {
    std::vector<qint64> heights;
    const qint64 lines = sci(v, IdleSci::SCI_GETLINECOUNT);
    for (qint64 line = 0; line < lines; ++line)
        heights.push_back(heightOf(v, line));
    return heights;
}

// The first byte whose style differs between two views over the same text; none when all agree.
std::optional<qint64> firstStyleDifference(QsciScintillaBase* a, QsciScintillaBase* b) {
    const qint64 length = sci(a, IdleSci::SCI_GETLENGTH);
    for (qint64 at = 0; at < length; ++at)
        if (sci(a, IdleSci::SCI_GETSTYLEAT, at) != sci(b, IdleSci::SCI_GETSTYLEAT, at)) return at;
    return std::nullopt;
}

qint64 topDocLine(SQLEditorControllerPrivate& c) {
    return sci(c.textView(), IdleSci::SCI_DOCLINEFROMVISIBLE,
               sci(c.textView(), IdleSci::SCI_GETFIRSTVISIBLELINE));
}

// Runs the event loop until the editor has no layout work left (or a generous bound passes). While
// long lines are laid out ahead of Scintilla's steps, or its steps are held, the display lines stay
// as they are however many turns that takes (on a slow machine a line can take a turn), so those
// turns never count as settled.
void settleLayout(SQLEditorControllerPrivate& c) {
    SQLTextView* v = c.textView();
    qint64 before = -1;
    int same = 0;
    for (int i = 0; i < 20000 && same < 20; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const qint64 now = displayLines(c);
        const bool waiting = v->wrapCatchUp().running() || v->idleGate().holding();
        same = now == before && !waiting ? same + 1 : 0;
        before = now;
    }
}

} // namespace

class EditorIdleLayout : public EditorTest {
protected:
    std::unique_ptr<SQLEditorControllerPrivate> wrapped(const QString& text) {
        auto c = make();
        setDelay(*c, &EditorDelays::idleResumeMs, 0);
        c->setWordWrap(true);
        c->setText(text);
        return c;
    }
    // An editor with wrap on given `text` in one go (never by wrapped stretches), wrapped while idle.
    std::unique_ptr<SQLEditorControllerPrivate> wrappedInOneGo(const QString& text) {
        auto c = make();
        setDelay(*c, &EditorDelays::idleResumeMs, 0);
        c->wrapSlice = text.size();
        c->setWordWrap(true);
        c->setText(text);
        settleLayout(*c);
        return c;
    }
    // An editor given `text` unwrapped and then wrapped by Scintilla alone, while idle.
    std::unique_ptr<SQLEditorControllerPrivate> wrappedByScintilla(const QString& text) {
        auto c = make();
        setDelay(*c, &EditorDelays::idleResumeMs, 0);
        c->setText(text);
        c->setWordWrap(true);
        settleLayout(*c);
        return c;
    }
};

TEST_F(EditorIdleLayout, AHiddenEditorHoldsItsLayoutWorkAndEndsAsOneNeverHidden) {
    const QString text = wrappingScript(1500);
    auto eager = wrapped(text);
    settleLayout(*eager);
    ASSERT_GT(displayLines(*eager), 3000); // every statement wraps

    auto held = wrapped(text);
    QApplication::processEvents(); // the lines in view are laid out
    held->textView()->hide();
    const qint64 whileHidden = displayLines(*held);
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(displayLines(*held), whileHidden);
    EXPECT_TRUE(held->textView()->idleGate().holding());
    EXPECT_LT(whileHidden, displayLines(*eager));

    held->textView()->show();
    settleLayout(*held);
    EXPECT_FALSE(held->textView()->idleGate().holding());
    EXPECT_EQ(displayLines(*held), displayLines(*eager));

    // Lines far down, scrolled to, are wrapped and coloured exactly as in the editor never hidden.
    for (qint64 line : {700, 1237, 1499}) {
        for (SQLEditorControllerPrivate* c : {eager.get(), held.get()}) {
            sci(c->textView(), IdleSci::SCI_SETFIRSTVISIBLELINE,
                sci(c->textView(), IdleSci::SCI_VISIBLEFROMDOCLINE, line));
            c->textView()->repaint();
        }
        EXPECT_EQ(sci(held->textView(), IdleSci::SCI_WRAPCOUNT, line),
                  sci(eager->textView(), IdleSci::SCI_WRAPCOUNT, line))
            << "line " << line;
        EXPECT_EQ(sci(held->textView(), IdleSci::SCI_VISIBLEFROMDOCLINE, line),
                  sci(eager->textView(), IdleSci::SCI_VISIBLEFROMDOCLINE, line))
            << "line " << line;
        const qint64 start = sci(eager->textView(), IdleSci::SCI_POSITIONFROMLINE, line);
        const qint64 end = sci(eager->textView(), IdleSci::SCI_GETLINEENDPOSITION, line);
        for (qint64 at = start; at < end; ++at)
            ASSERT_EQ(sci(held->textView(), IdleSci::SCI_GETSTYLEAT, at),
                      sci(eager->textView(), IdleSci::SCI_GETSTYLEAT, at))
                << "line " << line << " at " << at - start;
    }
}

TEST_F(EditorIdleLayout, AnEditorShownAgainKeepsItsTopLineAndCaret) {
    auto c = wrapped(wrappingScript(1500));
    QApplication::processEvents();
    // Scrolled far down while most lines are not laid out yet, the caret in view.
    const qsizetype caret = c->text().indexOf(QStringLiteral("o.id = 1210 "));
    ASSERT_GT(caret, 0);
    c->setSelection({caret, caret + 4});
    sci(c->textView(), IdleSci::SCI_SETFIRSTVISIBLELINE,
        sci(c->textView(), IdleSci::SCI_VISIBLEFROMDOCLINE, 1205));
    c->textView()->repaint();
    ASSERT_EQ(topDocLine(*c), 1205);

    for (int round = 0; round < 3; ++round) {
        c->textView()->hide();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        c->textView()->show();
        c->textView()->repaint();
        EXPECT_EQ(topDocLine(*c), 1205) << "round " << round;
        EXPECT_EQ(c->selection(), (TextRange{caret, caret + 4})) << "round " << round;
    }
    settleLayout(*c);
    EXPECT_EQ(topDocLine(*c), 1205);
    EXPECT_EQ(c->selection(), (TextRange{caret, caret + 4}));
}

// Pasted with wrap on, a long text goes in without Scintilla laying out every line up to the caret
// in the paste's own turn, nor the editor colouring all of it: the lines in view are wrapped and
// coloured first, the rest while the window idles or as they come into view, and the editor ends
// wrapped and coloured as one given the whole text at once. Small pastes are wrapped at once.
TEST_F(EditorIdleLayout, ALargePasteLeavesTheLinesOutOfViewToTheIdleTurns) {
    const QString script = wrappingScript(2000); // past the longest stretch coloured at once
    auto eager = wrapped(script);
    settleLayout(*eager);

    auto pasted = wrapped(QStringLiteral("-- the report\n"));
    QApplication::processEvents();
    const qsizetype end = pasted->text().size();
    pasted->setSelection({end, end});
    QGuiApplication::clipboard()->setText(script);
    QTest::keyClick(pasted->textView(), Qt::Key_V, Qt::ControlModifier);
    QsciScintillaBase* v = pasted->textView();
    EXPECT_EQ(pasted->text(), QStringLiteral("-- the report\n") + script);
    EXPECT_EQ(pasted->selection(), (TextRange{pasted->text().size(), pasted->text().size()}));
    // Far above the caret, the first statement is not laid out or coloured yet.
    EXPECT_EQ(heightOf(v, 2), 1);
    const qint64 keyword = sci(eager->textView(), IdleSci::SCI_GETSTYLEAT,
                               sci(eager->textView(), IdleSci::SCI_POSITIONFROMLINE, 1));
    EXPECT_NE(sci(v, IdleSci::SCI_GETSTYLEAT, sci(v, IdleSci::SCI_POSITIONFROMLINE, 2)), keyword);

    settleLayout(*pasted);
    EXPECT_EQ(sci(v, IdleSci::SCI_GETWRAPMODE), IdleSci::SC_WRAP_WORD);
    EXPECT_FALSE(pasted->wrapHeldOff());
    EXPECT_GT(heightOf(v, 2), 1);
    EXPECT_EQ(heightOf(v, 2), heightOf(eager->textView(), 1));
    EXPECT_EQ(displayLines(*pasted), displayLines(*eager) + 1);
    // Coloured as in the editor given the text at once: the lines in view, and lines far above
    // once scrolled to.
    for (qint64 line : {1999, 1237, 1}) {
        QsciScintillaBase* e = eager->textView();
        sci(v, IdleSci::SCI_SETFIRSTVISIBLELINE, sci(v, IdleSci::SCI_VISIBLEFROMDOCLINE, line + 1));
        v->repaint();
        const qint64 start = sci(e, IdleSci::SCI_POSITIONFROMLINE, line);
        const qint64 length = sci(e, IdleSci::SCI_GETLINEENDPOSITION, line) - start;
        const qint64 pastedStart = sci(v, IdleSci::SCI_POSITIONFROMLINE, line + 1);
        ASSERT_GT(length, 0);
        for (qint64 at = 0; at < length; ++at)
            ASSERT_EQ(sci(v, IdleSci::SCI_GETSTYLEAT, pastedStart + at),
                      sci(e, IdleSci::SCI_GETSTYLEAT, start + at))
                << "line " << line << " at " << at;
    }

    // With ORVEK_GRAB_DIR set: the pasted text as drawn at its top, light and dark, for a person to
    // look at.
    if (const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR"); !out.isEmpty()) {
        QPalette dark;
        dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
        dark.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
        for (const auto& [name, palette] : {std::pair{"light", QPalette()}, std::pair{"dark", dark}}) {
            v->setPalette(palette);
            QApplication::processEvents();
            v->grab().save(out + QStringLiteral("/editor-large-paste-%1.png").arg(QLatin1String(name)));
        }
        v->setPalette(QPalette());
    }

    // A statement pasted is wrapped there and then.
    const QString one = wrappingScript(2).section(u'\n', 1, 1) + u'\n';
    QGuiApplication::clipboard()->setText(one);
    QTest::keyClick(v, Qt::Key_V, Qt::ControlModifier);
    EXPECT_GT(heightOf(v, sci(v, IdleSci::SCI_GETLINECOUNT) - 2), 1);
    EXPECT_EQ(sci(v, IdleSci::SCI_GETWRAPMODE), IdleSci::SC_WRAP_WORD);
}

// Ctrl+End and Ctrl+Home in a wrapped text whose lines are still being wrapped put the caret at the
// end or the start and show it, wrapping the lines in view only: Scintilla's own move there wraps
// every line still waiting first, in the same turn (seconds, for megabytes of long lines).
TEST_F(EditorIdleLayout, JumpsToEitherEndOfTheTextLeaveTheLinesOutOfViewToTheIdleTurns) {
    auto c = wrapped(wrappingScript(1500));
    QsciScintillaBase* v = c->textView();
    const qsizetype length = c->text().size();
    const qint64 middle = 701; // a statement, which wraps

    QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(c->selection(), (TextRange{length, length}));
    EXPECT_EQ(heightOf(v, middle), 1); // not wrapped on the way
    EXPECT_GT(topDocLine(*c), 1400);   // the end in view

    QTest::keyClick(v, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(c->selection(), (TextRange{0, length}));
    EXPECT_EQ(sci(v, IdleSci::SCI_GETCURRENTPOS), 0);
    EXPECT_EQ(topDocLine(*c), 0);
    EXPECT_EQ(heightOf(v, middle), 1);

    QTest::keyClick(v, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(c->selection(), (TextRange{length, length}));
    QTest::keyClick(v, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(c->selection(), (TextRange{0, 0}));
    EXPECT_EQ(heightOf(v, middle), 1);

    // Once idle, every line is wrapped as before.
    for (int i = 0; i < 2000 && heightOf(v, middle) == 1; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_GT(heightOf(v, middle), 1);
    EXPECT_EQ(topDocLine(*c), 0);
}

// Pasted with wrap on, lines of a thousand characters and more go in a stretch of whole lines a turn,
// each stretch wrapped as it goes in: after every turn each line in so far is wrapped, so nothing is
// left for Scintilla's idle steps (a screenful and a hundred lines each, a second over lines this
// long). The paste ends as one insertion, one undo step, the caret after it and a key typed there,
// every line wrapped as Scintilla wraps the same text itself; the gutter has its final width from
// the start, as every change of it wraps every line again.
TEST_F(EditorIdleLayout, ALongLinedPasteIsWrappedStretchByStretchAsItGoesIn) {
    const QString head = QStringLiteral("-- the report\n");
    const QString pasted = longLines(110, 1000);
    auto reference = wrappedByScintilla(head + pasted);

    auto c = wrapped(head);
    c->wrapSlice = 2500; // two lines a stretch
    QsciScintillaBase* v = c->textView();
    QApplication::processEvents();
    c->setSelection({head.size(), head.size()});
    QGuiApplication::clipboard()->setText(pasted);
    QTest::keyClick(v, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(c->isPasting());
    EXPECT_EQ(sci(v, IdleSci::SCI_GETWRAPMODE), IdleSci::SC_WRAP_WORD);
    const int gutter = c->gutterWidth();
    int turns = 0;
    while (c->isPasting() && turns < 1000) {
        QCoreApplication::processEvents();
        ++turns;
        ASSERT_EQ(firstUnwrapped(v, 1), std::nullopt) << "after turn " << turns;
        ASSERT_EQ(c->gutterWidth(), gutter) << "after turn " << turns;
    }
    EXPECT_GE(turns, 40);
    ASSERT_FALSE(c->isPasting());
    EXPECT_EQ(c->text(), head + pasted);
    EXPECT_EQ(c->selection(), (TextRange{c->text().size(), c->text().size()}));
    EXPECT_FALSE(c->textView()->isReadOnly());
    settleLayout(*c);
    EXPECT_EQ(displayLines(*c), displayLines(*reference));
    for (qint64 line : {1, 57, 110})
        EXPECT_EQ(heightOf(v, line), heightOf(reference->textView(), line)) << "line " << line;

    QTest::keyClick(v, Qt::Key_X);
    EXPECT_EQ(c->text(), head + pasted + u'x');
    QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(c->text(), head);
}

// Moving the caret leaves the wrapped lines alone: Scintilla takes any change to how it draws (the
// caret-line band, hidden while text is selected) as one to every line, and with wrap on wraps them
// all again while idle. A view hidden at once has no such work to hold.
TEST_F(EditorIdleLayout, ACaretMoveLeavesTheWrappedLinesAlone) {
    auto c = wrappedByScintilla(longLines(40, 1500));
    QsciScintillaBase* v = c->textView();
    c->setSelection({10, 10});
    settleLayout(*c);
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_End}) {
        QTest::keyClick(v, key);
        v->hide();
        EXPECT_FALSE(c->textView()->idleGate().holding()) << "key " << key;
        v->show();
        QCoreApplication::processEvents();
    }
}

// With wrap on, a text of long lines set whole (a file opened) goes in a stretch of whole lines a
// turn, each wrapped and coloured as it goes in, read-only until the last: after every turn each line
// in so far is wrapped and the gutter keeps its width. It ends as a text set in one go does: no undo
// step, the caret at the start and a key typed there, every line wrapped and every character
// coloured as in an editor given the text at once, whatever its line breaks.
TEST_F(EditorIdleLayout, ALongLinedTextSetIsWrappedStretchByStretchAsItGoesIn) {
    for (const bool crLf : {false, true}) {
        SCOPED_TRACE(crLf ? "CR LF" : "LF");
        QString text = u"-- the nightly load\n"_s + longLines(60, 1000);
        if (crLf) text.replace(u"\n"_s, u"\r\n"_s);
        auto oneGo = wrappedInOneGo(text);
        ASSERT_FALSE(oneGo->isLoading());

        auto c = make();
        setDelay(*c, &EditorDelays::idleResumeMs, 0);
        c->wrapSlice = 2500; // two lines a stretch
        c->setWordWrap(true);
        SQLTextView* v = c->textView();
        c->setText(text);
        ASSERT_TRUE(c->isLoading());
        EXPECT_TRUE(v->isReadOnly());
        const int gutter = c->gutterWidth();
        int turns = 0;
        while (c->isLoading() && turns < 1000) {
            QCoreApplication::processEvents();
            ++turns;
            ASSERT_EQ(firstUnwrapped(v, 1), std::nullopt) << "after turn " << turns;
            ASSERT_EQ(c->gutterWidth(), gutter) << "after turn " << turns;
        }
        EXPECT_GE(turns, 20);
        ASSERT_FALSE(c->isLoading());
        EXPECT_EQ(c->text(), text);
        EXPECT_FALSE(v->isReadOnly());
        EXPECT_EQ(sci(v, IdleSci::SCI_CANUNDO), 0);
        EXPECT_EQ(c->selection(), (TextRange{0, 0}));
        settleLayout(*c);
        EXPECT_EQ(lineHeights(v), lineHeights(oneGo->textView()));
        EXPECT_EQ(firstStyleDifference(v, oneGo->textView()), std::nullopt);

        QTest::keyClick(v, Qt::Key_X);
        EXPECT_EQ(c->text(), u'x' + text);
        QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(c->text(), text);
    }
}

// With wrap on, undo and redo that put long lines back (a paste redone, a deletion undone) put them
// in by wrapped stretches, a turn each, read-only meanwhile: after every turn each line in so far is
// wrapped. Each ends with the text, the selection and the undo history Scintilla's own step leaves
// (an unwrapped twin takes the same keys), one step per user action, and the lines wrapped as when
// they were pasted. The Edit menu's Undo and Redo take the same road as the keys.
TEST_F(EditorIdleLayout, UndoAndRedoPutLongLinesBackStretchByStretch) {
    const QString head = u"-- the report\n"_s;
    const QString pasted = longLines(60, 1000);
    auto c = wrapped(head);
    c->wrapSlice = 2500;
    auto twin = make();
    twin->setText(head);
    SQLTextView* v = c->textView();
    QApplication::processEvents();
    for (SQLEditorControllerPrivate* e : {c.get(), twin.get()})
        e->setSelection({head.size(), head.size()});
    QGuiApplication::clipboard()->setText(pasted);
    for (SQLEditorControllerPrivate* e : {c.get(), twin.get()})
        QTest::keyClick(e->textView(), Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(c->isPasting());
    while (c->isPasting())
        QCoreApplication::processEvents();
    settleLayout(*c);
    const std::vector<qint64> wrappedAsPasted = lineHeights(v);
    const int gutter = c->gutterWidth();

    // Each step by its key, or by the Edit menu; whether it puts long lines back.
    struct Step {
        const char* name;
        std::function<void(SQLEditorControllerPrivate&)> press;
        bool putsBack;
    };
    const auto key = [](Qt::Key k, Qt::KeyboardModifiers mods) {
        return [k, mods](SQLEditorControllerPrivate& e) { QTest::keyClick(e.textView(), k, mods); };
    };
    const auto menu = [](EditCommand command) {
        return [command](SQLEditorControllerPrivate& e) { EditCommands::perform(command, e.textView()); };
    };
    const Step steps[] = {
        {"undo the paste", key(Qt::Key_Z, Qt::ControlModifier), false},
        {"redo it", key(Qt::Key_Y, Qt::ControlModifier), true},
        {"undo it from the menu", menu(EditCommand::undo), false},
        {"redo it from the menu", menu(EditCommand::redo), true},
        {"delete it all", key(Qt::Key_Delete, Qt::NoModifier), false},
        {"undo the deletion", key(Qt::Key_Z, Qt::ControlModifier), true},
        {"redo the deletion", key(Qt::Key_Y, Qt::ControlModifier), false},
        {"undo it again", key(Qt::Key_Z, Qt::ControlModifier), true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (std::string_view(step.name) == "delete it all") {
            for (SQLEditorControllerPrivate* e : {c.get(), twin.get()})
                e->setSelection({head.size(), e->text().size()});
        }
        for (SQLEditorControllerPrivate* e : {c.get(), twin.get()})
            step.press(*e);
        ASSERT_EQ(c->isRestoring(), step.putsBack);
        if (step.putsBack) {
            EXPECT_TRUE(v->isReadOnly());
        }
        int turns = 0;
        while (c->isRestoring() && turns < 1000) {
            QCoreApplication::processEvents();
            ++turns;
            ASSERT_EQ(firstUnwrapped(v, 1), std::nullopt) << "after turn " << turns;
            ASSERT_EQ(c->gutterWidth(), gutter) << "after turn " << turns;
        }
        if (step.putsBack) {
            EXPECT_GE(turns, 20);
        }
        EXPECT_FALSE(v->isReadOnly());
        EXPECT_EQ(c->text(), twin->text());
        EXPECT_EQ(c->selection(), twin->selection());
        for (const int can : {IdleSci::SCI_CANUNDO, IdleSci::SCI_CANREDO})
            EXPECT_EQ(sci(v, can), sci(twin->textView(), can));
        if (step.putsBack) {
            EXPECT_EQ(c->text(), head + pasted);
            settleLayout(*c);
            EXPECT_EQ(lineHeights(v), wrappedAsPasted);
        }
    }
    // A key typed then goes where the caret shows, and one undo takes the text back to the paste's.
    const qsizetype caret = c->selection().end;
    QTest::keyClick(v, Qt::Key_X);
    QTest::keyClick(twin->textView(), Qt::Key_X);
    EXPECT_EQ(c->text(), twin->text());
    EXPECT_EQ(c->text(), QString(head + pasted).insert(caret, u'x'));
    QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(c->text(), head + pasted);
}

// With wrap on, a file of long lines dropped in, and a format whose result replaces long lines, go
// in by wrapped stretches as a paste of them does, read-only meanwhile: the drop's lines are wrapped
// after every turn. Each ends with the text and selection an unwrapped twin has from the same act,
// as one undo step, and the lines wrapped as in a text set at once.
TEST_F(EditorIdleLayout, ALongLinedDropOrFormatGoesInByWrappedStretches) {
    const QString head = u"-- the report\n"_s;
    const QString lines = longLines(40, 1000);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"lines.sql"_s);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(lines.toUtf8()) > 0);
    }
    struct Road {
        const char* name;
        QString start;
        std::function<void(SQLEditorControllerPrivate&)> act;
        bool linesWrapEachTurn;
    };
    const auto drop = [path](SQLEditorControllerPrivate& e) {
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(path)});
        QWidget* viewport = e.textView()->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDropEvent event(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
        e.pendingDrop().waitForFinished();
        for (int i = 0; i < 50 && !e.isPasting() && e.text().size() < 1000; ++i)
            QCoreApplication::processEvents();
        delete mime;
    };
    const auto formatAll = [](SQLEditorControllerPrivate& e) {
        e.setSelection({0, e.text().size()});
        ASSERT_TRUE(e.format(FormatOptions{}).has_value());
    };
    const Road roads[] = {
        {"a dropped file", QString(), drop, true},
        {"Format Document", head + lines, formatAll, false},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        auto c = wrapped(road.start);
        c->wrapSlice = 2500;
        auto twin = make();
        twin->setText(road.start);
        SQLTextView* v = c->textView();
        settleLayout(*c);
        road.act(*twin);
        ASSERT_FALSE(twin->isPasting());
        road.act(*c);
        ASSERT_TRUE(c->isPasting());
        EXPECT_TRUE(v->isReadOnly());
        int turns = 0;
        while (c->isPasting() && turns < 1000) {
            QCoreApplication::processEvents();
            ++turns;
            if (road.linesWrapEachTurn) {
                ASSERT_EQ(firstUnwrapped(v, 1), std::nullopt) << "after turn " << turns;
            }
        }
        EXPECT_GE(turns, 5);
        EXPECT_FALSE(v->isReadOnly());
        EXPECT_EQ(c->text(), twin->text());
        EXPECT_EQ(c->selection(), twin->selection());
        settleLayout(*c);
        EXPECT_EQ(lineHeights(v), lineHeights(wrappedInOneGo(c->text())->textView()));
        // Undone, long lines the format took out are put back by stretches in turn.
        QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
        while (c->isRestoring())
            QCoreApplication::processEvents();
        EXPECT_EQ(c->text(), road.start);
    }
}

namespace {

// Runs `during` once QScintilla starts a drag of the view's selection (it makes the drag a child
// of the view first), while the drag is under way: on this platform a drag ends at once, so the
// drop it would lead to is sent from here.
class DragStartWatch : public QObject {
public:
    explicit DragStartWatch(QObject* view, std::function<void()> during)
        : m_view(view)
        , m_during(std::move(during)) {
        view->installEventFilter(this);
    }
    bool started() const { return m_started; }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_view && event->type() == QEvent::ChildAdded && !m_started) {
            m_started = true;
            m_during();
        }
        return false;
    }

private:
    QObject* m_view;
    std::function<void()> m_during;
    bool m_started = false;
};

// A point of the viewport over the place before the text's `offset`, the line scrolled into view.
QPoint pointBefore(SQLEditorControllerPrivate& e, qsizetype offset) {
    QsciScintillaBase* v = e.textView();
    const qint64 position = sci(v, IdleSci::SCI_POSITIONRELATIVECODEUNITS, 0, offset);
    const qint64 line = sci(v, IdleSci::SCI_LINEFROMPOSITION, position);
    sci(v, IdleSci::SCI_SETXOFFSET, 0);
    sci(v, IdleSci::SCI_SETFIRSTVISIBLELINE, sci(v, IdleSci::SCI_VISIBLEFROMDOCLINE, line));
    return QPoint(int(sci(v, IdleSci::SCI_POINTXFROMPOSITION, 0, position)),
                  int(sci(v, IdleSci::SCI_POINTYFROMPOSITION, 0, position) +
                      sci(v, IdleSci::SCI_TEXTHEIGHT, line) / 2));
}

// What the drag's source is told became of its text: the action taken, or none.
Qt::DropAction sendDrop(QWidget* viewport, QPoint at, const QMimeData& mime, Qt::DropActions actions,
                        Qt::KeyboardModifiers mods) {
    QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, mods);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, mods);
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(at), actions, &mime, Qt::LeftButton, mods);
    QApplication::sendEvent(viewport, &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

} // namespace

// With wrap on, a text of long lines dropped with the mouse goes in by wrapped stretches, read-only
// meanwhile: from elsewhere, or the view's own selection copied (Ctrl) or moved by a drag, ahead of
// itself or behind. Each ends as Scintilla's own drop ends in an unwrapped twin given the same drop:
// the same text, line breaks made the text's own, the dropped text selected, and one undo step that
// gives the text back exactly. A drop onto the dragged selection (a move onto its edges too) only
// places the caret, and a move from another window is left to its source as before.
TEST_F(EditorIdleLayout, ALongLinedTextDroppedWithTheMouseGoesInByWrappedStretches) {
    const QString script = u"-- the report\n"_s + longLines(40, 1000);
    const auto lineStart = [&script](int line) {
        qsizetype at = 0;
        for (int i = 0; i < line; ++i)
            at = script.indexOf(u'\n', at) + 1;
        return at;
    };
    const qsizetype from = lineStart(8) + 10;
    const qsizetype to = lineStart(30) + 10;
    const QString elsewhere = longLines(20, 1000);
    // Held at the drop of a drag that offers both: Ctrl copies, Shift moves. (With nothing held a drag
    // of the selection moves, which only a drag this platform runs would say.)
    const Qt::KeyboardModifiers copy = Qt::ControlModifier;
    const Qt::KeyboardModifiers move = Qt::ShiftModifier;
    struct Case {
        const char* name;
        bool crLf;
        bool dragged; // the view's own selection [from, to), else a text from elsewhere
        Qt::KeyboardModifiers held;
        qsizetype pressAt;
        qsizetype dropAt;
        bool paced;
    };
    const qsizetype middle = lineStart(12) + 5;
    const Case cases[] = {
        {"a text from elsewhere", false, false, copy, 0, middle, true},
        {"a text from elsewhere into CR LF lines", true, false, copy, 0, middle, true},
        {"a text moved from another window", false, false, move, 0, middle, false},
        {"the selection copied after itself", false, true, copy, to - 3, to + 10, true},
        {"the selection copied onto its start", false, true, copy, from + 3, from, true},
        {"the selection moved after itself", false, true, move, to - 3, to + 10, true},
        {"the selection moved before itself", false, true, move, from + 3, from - 5, true},
        {"the selection moved onto itself", false, true, move, from + 3, from + 6, false},
        {"the selection moved onto its start", false, true, move, from + 3, from, false},
        {"the selection copied onto itself", false, true, copy, from + 3, from + 6, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        QString text = script;
        if (k.crLf) text.replace(u"\n"_s, u"\r\n"_s);
        // An offset of the script, in the text as it is given.
        const auto in = [&](qsizetype at) { return k.crLf ? at + script.first(at).count(u'\n') : at; };
        auto c = wrapped(text);
        c->wrapSlice = 2500;
        while (c->isLoading())
            QCoreApplication::processEvents();
        auto twin = make();
        twin->setText(text);
        QMimeData mime;
        mime.setText(k.dragged ? script.mid(from, to - from) : elsewhere);
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        Qt::DropAction taken = Qt::IgnoreAction;
        for (SQLEditorControllerPrivate* e : {twin.get(), c.get()}) {
            QWidget* viewport = e->textView()->viewport();
            if (!k.dragged) {
                taken = sendDrop(viewport, pointBefore(*e, in(k.dropAt)), mime, offered, k.held);
                continue;
            }
            e->setSelection({from, to});
            const QPoint press = pointBefore(*e, in(k.pressAt));
            QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, press);
            DragStartWatch watch(e->textView(), [&] {
                taken = sendDrop(viewport, pointBefore(*e, in(k.dropAt)), mime, offered, k.held);
            });
            QTest::mouseMove(viewport, press + QPoint(30, 0));
            QTest::mouseMove(viewport, press + QPoint(60, 0));
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, press + QPoint(60, 0));
            ASSERT_TRUE(watch.started());
        }
        ASSERT_FALSE(twin->isPasting());
        ASSERT_EQ(c->isPasting(), k.paced);
        SQLTextView* v = c->textView();
        int turns = 0;
        if (k.paced) {
            EXPECT_TRUE(v->isReadOnly());
            // A move taken in here is no text for its source to take out again.
            EXPECT_EQ(taken, Qt::CopyAction);
        }
        while (c->isPasting() && turns < 1000) {
            QCoreApplication::processEvents();
            ++turns;
            ASSERT_EQ(firstUnwrapped(v, 1), std::nullopt) << "after turn " << turns;
        }
        if (k.paced) {
            EXPECT_GE(turns, 5);
        }
        EXPECT_FALSE(v->isReadOnly());
        ASSERT_EQ(c->text(), twin->text());
        for (const int end : {IdleSci::SCI_GETANCHOR, IdleSci::SCI_GETCURRENTPOS})
            EXPECT_EQ(sci(v, end), sci(twin->textView(), end));
        if (k.paced) {
            const TextRange selected = c->selection();
            QString dropped = mime.text();
            if (k.crLf) dropped.replace(u"\n"_s, u"\r\n"_s);
            EXPECT_EQ(c->text().mid(selected.start, selected.length()), dropped);
            EXPECT_NE(c->text(), text);
            settleLayout(*c);
            EXPECT_EQ(lineHeights(v), lineHeights(wrappedInOneGo(c->text())->textView()));
        }
        // One step takes it all back.
        QTest::keyClick(v, Qt::Key_Z, Qt::ControlModifier);
        while (c->isRestoring())
            QCoreApplication::processEvents();
        EXPECT_EQ(c->text(), text);
        EXPECT_EQ(sci(v, IdleSci::SCI_CANUNDO), 0);
    }
}

} // namespace orvek

namespace orvek {

namespace {

// Every line's display rows, as Scintilla holds them now.
std::vector<qint64> rowsOfEachLine(QsciScintillaBase* v) {
    std::vector<qint64> rows;
    const qint64 lines = sci(v, IdleSci::SCI_GETLINECOUNT);
    for (qint64 line = 0; line < lines; ++line)
        rows.push_back(heightOf(v, line));
    return rows;
}

// Runs the event loop until the long lines are laid out ahead and Scintilla's steps have wrapped
// them all; returns the turns the laying out took.
int settleCatchUp(SQLEditorControllerPrivate& c) {
    int turns = 0;
    while (c.textView()->wrapCatchUp().running() && turns < 5000) {
        QCoreApplication::processEvents();
        ++turns;
    }
    settleLayout(c);
    return turns;
}

} // namespace

// A new width, or wrap turned on, over lines thousands of characters long: Scintilla's idle steps
// wait while the lines are laid out ahead, one at most a turn here, in text order, and then only
// break them anew; the text ends wrapped, line by line, as Scintilla wraps the same text whole at
// that width, coloured as before, with the caret and the top line where they were. Over ordinary
// lines nothing waits: Scintilla's own steps are cheap there.
TEST_F(EditorIdleLayout, ANewWidthOrWrapTurnedOnLaysTheLongLinesOutAheadAndWrapsThemAsBefore) {
    struct Case {
        const char* name;
        QString text;
        bool turnWrapOn; // else: wrapped first, then resized
        int width;
        bool aheadOfScintilla;
    };
    const QString longText = longLines(60, 3000);
    const Case cases[] = {
        {"narrower", longText, false, 540, true},
        {"wider", longText, false, 760, true},
        {"much narrower", longText, false, 260, true},
        {"wrap turned on", longText, true, 600, true},
        {"ordinary lines narrower", wrappingScript(600), false, 540, false},
        {"ordinary lines, wrap turned on", wrappingScript(600), true, 600, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The same text wrapped by Scintilla alone at the final width.
        auto reference = make();
        setDelay(*reference, &EditorDelays::idleResumeMs, 0);
        reference->textView()->resize(k.width, 300);
        QCoreApplication::processEvents();
        reference->setText(k.text);
        reference->setWordWrap(true);
        settleLayout(*reference);

        auto c = make();
        setDelay(*c, &EditorDelays::idleResumeMs, 0);
        c->setText(k.text);
        QsciScintillaBase* v = c->textView();
        WrapCatchUp& ahead = c->textView()->wrapCatchUp();
        ahead.setTurnMs(0);
        if (!k.turnWrapOn) {
            c->setWordWrap(true);
            settleCatchUp(*c);
        }
        // The caret and the top line somewhere in the middle.
        const qint64 caretLine = 31;
        qsizetype caret = 0;
        for (qint64 line = 0; line < caretLine; ++line)
            caret = c->text().indexOf(u'\n', caret) + 1;
        caret += 17;
        sci(v, IdleSci::SCI_GOTOLINE, caretLine);
        c->setSelection({caret, caret + 3});
        sci(v, IdleSci::SCI_SETFIRSTVISIBLELINE, sci(v, IdleSci::SCI_VISIBLEFROMDOCLINE, caretLine));
        v->repaint();
        const qint64 top = topDocLine(*c);
        const std::vector<qint64> before = rowsOfEachLine(v);

        if (k.turnWrapOn)
            c->setWordWrap(true);
        else
            v->resize(k.width, 300);
        ASSERT_EQ(ahead.running(), k.aheadOfScintilla);
        if (k.aheadOfScintilla) {
            // Held while the lines are laid out ahead: the last lines keep their rows so far.
            const qint64 last = sci(v, IdleSci::SCI_GETLINECOUNT) - 2;
            for (int turn = 1; turn <= 20; ++turn) {
                QCoreApplication::processEvents();
                ASSERT_TRUE(ahead.running());
                EXPECT_LE(ahead.nextLine(), turn) << "after turn " << turn;
                EXPECT_EQ(heightOf(v, last), k.turnWrapOn ? 1 : before[last]) << "after turn " << turn;
            }
        }
        const int turns = settleCatchUp(*c);
        if (k.aheadOfScintilla) {
            EXPECT_GE(turns, 30);
        }
        EXPECT_EQ(rowsOfEachLine(v), rowsOfEachLine(reference->textView()));
        std::vector<qint64> whole;
        for (qint64 line = 0; line < sci(v, IdleSci::SCI_GETLINECOUNT); ++line)
            whole.push_back(sci(v, IdleSci::SCI_WRAPCOUNT, line));
        EXPECT_EQ(rowsOfEachLine(v), whole);
        EXPECT_EQ(topDocLine(*c), top);
        EXPECT_EQ(c->selection(), (TextRange{caret, caret + 3}));
        // Coloured as the text set whole, the last line too.
        for (qint64 line : {qint64(5), sci(v, IdleSci::SCI_GETLINECOUNT) - 2}) {
            QsciScintillaBase* r = reference->textView();
            sci(r, IdleSci::SCI_SETFIRSTVISIBLELINE, sci(r, IdleSci::SCI_VISIBLEFROMDOCLINE, line));
            sci(v, IdleSci::SCI_SETFIRSTVISIBLELINE, sci(v, IdleSci::SCI_VISIBLEFROMDOCLINE, line));
            r->repaint();
            v->repaint();
            const qint64 start = sci(r, IdleSci::SCI_POSITIONFROMLINE, line);
            const qint64 end = sci(r, IdleSci::SCI_GETLINEENDPOSITION, line);
            for (qint64 at = start; at < end; ++at)
                ASSERT_EQ(sci(v, IdleSci::SCI_GETSTYLEAT, at), sci(r, IdleSci::SCI_GETSTYLEAT, at))
                    << "line " << line << " at " << at - start;
        }
    }
}

// A run of resizes, one a turn as a window's edge is dragged, lays the lines out ahead once more
// for each new width and ends wrapped as at the last one; a view hidden meanwhile lays nothing out
// until it shows again.
TEST_F(EditorIdleLayout, ADraggedOrHiddenResizeEndsWrappedAsAtItsLastWidth) {
    const QString text = longLines(60, 3000);
    auto reference = make();
    reference->textView()->resize(450, 300);
    reference->setText(text);
    reference->setWordWrap(true);
    settleLayout(*reference);

    auto c = wrapped(text);
    QsciScintillaBase* v = c->textView();
    WrapCatchUp& ahead = c->textView()->wrapCatchUp();
    settleCatchUp(*c);
    ahead.setTurnMs(0);
    for (int width = 590; width >= 450; width -= 20) {
        v->resize(width, 300);
        QCoreApplication::processEvents();
        ASSERT_TRUE(ahead.running()) << "at " << width;
        EXPECT_LE(ahead.nextLine(), 1) << "at " << width;
    }
    v->hide();
    const qint64 reached = ahead.nextLine();
    for (int i = 0; i < 30; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(ahead.nextLine(), reached);
    EXPECT_TRUE(ahead.running());
    v->show();
    settleCatchUp(*c);
    EXPECT_FALSE(c->textView()->idleGate().holding());
    EXPECT_EQ(rowsOfEachLine(v), rowsOfEachLine(reference->textView()));
}

// Word wrap turned off or on over lines thousands of characters long lays every line out anew:
// the view keeps what it showed, painting nothing, while the lines a paint would lay out are laid
// out a few a turn; it then paints them as an editor showing the text that way all along does, the
// line first in view first again (unwrapped, up to where the last line meets the bottom). Over
// ordinary lines the view paints at once.
TEST_F(EditorIdleLayout, WrapTurnedOffOrOnShowsTheOldViewUntilTheLinesInViewAreLaidOut) {
    struct Case {
        const char* name;
        QString text;
        bool wrapOn; // else turned off
        bool atEnd;  // else the top line in the middle
        bool held;
    };
    const QString longText = longLines(80, 3000);
    const Case cases[] = {
        {"off, middle", longText, false, false, true},
        {"off, at the end", longText, false, true, true},
        {"on, middle", longText, true, false, true},
        {"on, at the end", longText, true, true, true},
        {"ordinary lines, off", wrappingScript(600), false, false, false},
        {"ordinary lines, on", wrappingScript(600), true, false, false},
    };
    // Counts the paints of a view's viewport.
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    };
    // The text and its gutter as painted, over the rows both views have (one may show a horizontal
    // scroll bar the other has yet to measure its lines for).
    const auto shown = [](SQLEditorControllerPrivate& c, int height) {
        // The caret blinks; its statement's shading is found off the window's thread.
        sci(c.textView(), IdleSci::SCI_SETCARETSTYLE, IdleSci::CARETSTYLE_INVISIBLE);
        for (int i = 0; i < 3; ++i) {
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
        }
        QWidget* viewport = c.textView()->viewport();
        viewport->repaint();
        return viewport->grab(QRect(0, 0, viewport->width(), height)).toImage();
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto c = make();
        setDelay(*c, &EditorDelays::idleResumeMs, 0);
        setDelay(*c, &EditorDelays::statementMs, 0);
        c->setText(k.text);
        c->setWordWrap(!k.wrapOn);
        settleCatchUp(*c);
        QsciScintillaBase* v = c->textView();
        WrapCatchUp& ahead = c->textView()->wrapCatchUp();
        ahead.setTurnMs(0);
        const qint64 lines = sci(v, IdleSci::SCI_GETLINECOUNT);
        const qint64 line = k.atEnd ? lines - 1 : lines / 2;
        sci(v, IdleSci::SCI_GOTOLINE, line);
        sci(v, IdleSci::SCI_SETFIRSTVISIBLELINE, sci(v, IdleSci::SCI_VISIBLEFROMDOCLINE, line));
        v->repaint();
        const qint64 onScreen = sci(v, IdleSci::SCI_LINESONSCREEN);
        const qint64 topBefore = topDocLine(*c);

        c->setWordWrap(k.wrapOn);
        // Wrap turned on hides the horizontal scroll bar, when the lines had been measured for one
        // yet: the view gains a row, and at the end of the text Scintilla brings one more line in
        // at the top before any line wraps.
        const qint64 rowsGained = sci(v, IdleSci::SCI_LINESONSCREEN) - onScreen;
        PaintCount counted;
        v->viewport()->installEventFilter(&counted);
        EXPECT_EQ(ahead.holdingView(), k.held);
        int heldTurns = 0;
        while (ahead.holdingView() && heldTurns < 500) {
            v->viewport()->repaint();
            ASSERT_EQ(counted.paints, 0) << "after turn " << heldTurns;
            QCoreApplication::processEvents();
            ++heldTurns;
        }
        EXPECT_FALSE(ahead.holdingView());
        if (k.held) {
            EXPECT_GT(heldTurns, k.wrapOn && k.atEnd ? 3 : 10); // a line a turn here
        }
        v->viewport()->repaint();
        EXPECT_GT(counted.paints, 0);
        v->viewport()->removeEventFilter(&counted);
        settleCatchUp(*c);
        const qint64 top = !k.atEnd ? topBefore : k.wrapOn ? topBefore - rowsGained : lines - onScreen;
        if (k.held) {
            EXPECT_NEAR(topDocLine(*c), top, k.wrapOn || !k.atEnd ? 0 : 1);
        }

        // The same text shown that way all along, at the same top line.
        auto reference = make();
        setDelay(*reference, &EditorDelays::idleResumeMs, 0);
        setDelay(*reference, &EditorDelays::statementMs, 0);
        reference->setText(k.text);
        reference->setWordWrap(k.wrapOn);
        settleCatchUp(*reference);
        QsciScintillaBase* r = reference->textView();
        reference->setSelection(c->selection());
        settleCatchUp(*reference);
        sci(r, IdleSci::SCI_SETFIRSTVISIBLELINE, sci(v, IdleSci::SCI_GETFIRSTVISIBLELINE));
        EXPECT_EQ(topDocLine(*reference), topDocLine(*c));
        const int height = std::min(v->viewport()->height(), r->viewport()->height());
        const QImage a = shown(*c, height).convertToFormat(QImage::Format_RGB32);
        const QImage b = shown(*reference, height).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(a.size(), b.size());
        QRect differs;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y)) differs |= QRect(x, y, 1, 1);
        EXPECT_TRUE(differs.isNull())
            << differs.x() << "," << differs.y() << " " << differs.width() << "x" << differs.height();
    }
}

} // namespace orvek
