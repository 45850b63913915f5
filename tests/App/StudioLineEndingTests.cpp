// A script's line endings through the composed window: opened from disk, edited through the keys
// and the commands, and saved, the file holds the bytes it had but for the edit. Return, a format
// (of the whole text and of the statement at the caret) and every other road text comes in by
// (paste, snippets, completion, quick fixes, the assistant) write the script's own ending; the
// lines an edit leaves alone keep theirs, also in a script of mixed endings, whose ending is the
// one most of its lines have.
#include "AppLogic/Settings/KeymapStore.h"
#include "AppLogic/Workspace/EditorTabModel.h"
#include "AppLogic/Workspace/EditorWindowModel.h"
#include "AppLogic/Workspace/FileTabError.h"
#include "OrvekUI/Editor/CompletionPopup.h"
#include "OrvekUI/Editor/LineLabel.h"
#include "OrvekUI/Editor/SQLEditorControllerPrivate.h"
#include "OrvekUI/Editor/SQLTextView.h"
#include "SQLKit/Diagnostics/SQLDiagnostics.h"
#include "SQLKit/Text/LineEnding.h"
#include "StudioTestHarness.h"
#include "StudioUI/Hubs/EditorControllers.h"
#include "StudioUI/Tabs/EditorGroupsArea.h"
#include "StudioUI/Tabs/EditorTabView.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <functional>

namespace orvek::apptest {
namespace {

// The script's lines; the breaks between them are each case's. A comment and a string span two
// lines: their breaks are the script's own text, which no layout changes.
const QStringList scriptLines{u"-- nightly maintenance"_s,
                              u"select a,b from t where x=1;"_s,
                              u"/* kept"_s,
                              u"as written */"_s,
                              u"select 'two"_s,
                              u"lines' as s from u;"_s};
const QString blockComment = u"/* kept\nas written */"_s;
const QString twoLineString = u"'two\nlines'"_s;

struct Endings {
    const char* name;
    // The break after each line; the last one empty: no final line break.
    QStringList breaks;
    // What an insertion writes.
    QString written;
};

QString scriptWith(const QStringList& breaks) {
    QString out;
    for (qsizetype i = 0; i < scriptLines.size(); ++i)
        out += scriptLines[i] + breaks[i];
    return out;
}

QStringList same(const QString& ending, bool finalBreak = true) {
    QStringList breaks(scriptLines.size(), ending);
    if (!finalBreak) breaks.last().clear();
    return breaks;
}

const std::vector<Endings> endings{
    {"CR LF", same(u"\r\n"_s), u"\r\n"_s},
    {"LF", same(u"\n"_s), u"\n"_s},
    {"lone CR", same(u"\r"_s), u"\r"_s},
    // The first break is LF, most are CR LF: the script is a CR LF one.
    {"mixed, most CR LF", {u"\n"_s, u"\r\n"_s, u"\n"_s, u"\r\n"_s, u"\r\n"_s, u"\r\n"_s}, u"\r\n"_s},
    {"mixed, most LF", {u"\r\n"_s, u"\n"_s, u"\n"_s, u"\n"_s, u"\r\n"_s, u"\n"_s}, u"\n"_s},
    {"CR LF, no final line break", same(u"\r\n"_s, false), u"\r\n"_s},
    {"LF, no final line break", same(u"\n"_s, false), u"\n"_s},
};

// The same script with LF between the lines, the comment and the string as they are: what an
// edit gives there is the edit itself.
QStringList lfTwin(const Endings& e) {
    QStringList breaks = same(u"\n"_s, !e.breaks.last().isEmpty());
    breaks[2] = e.breaks[2];
    breaks[4] = e.breaks[4];
    return breaks;
}

QString commentIn(const Endings& e) {
    return u"/* kept"_s + e.breaks[2] + u"as written */"_s;
}
QString stringIn(const Endings& e) {
    return u"'two"_s + e.breaks[4] + u"lines'"_s;
}

// What an edit that laid out text anew gave in the LF twin, with the layout's breaks written as
// the case's and those inside the comment and the string as they are.
QString asWritten(QString lfResult, const Endings& e) {
    lfResult.replace(commentIn(e), u"\x01"_s).replace(stringIn(e), u"\x02"_s);
    lfResult.replace(u"\n"_s, e.written);
    lfResult.replace(u"\x01"_s, commentIn(e)).replace(u"\x02"_s, stringIn(e));
    return lfResult;
}

EditorTabView* scriptTabView(EditorWindow& window) {
    return qobject_cast<EditorTabView*>(window.groupsArea()->groupView(0)->content());
}

// Bytes with their breaks spelled out, one a line, so that a difference shows where it is. The
// scripts have no backslash, so that equal spellings are equal bytes.
std::string spelled(QByteArray bytes) {
    return bytes.replace("\r", "\\r").replace("\n", "\\n\n").toStdString();
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A window with scripts written to disk, each opened through File > Open, edited and saved.
class LineEndingWindow {
public:
    LineEndingWindow()
        : window(app.start()) {}

    // Writes the script, opens it and gives its editor, the caret at the start.
    SQLEditorController* open(const QString& text) {
        const QString path = m_dir.filePath(u"script%1.sql"_s.arg(++m_files));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0) return nullptr;
        file.close();
        Modal::setChosenPaths({path});
        Modal::queueAnswer(ModalAnswer::ok);
        app.menuItem(u"File"_s, u"Open\u2026"_s)->trigger();
        const bool shown = test::waitUntil([&] {
            tab = app.model().selectedTab();
            EditorTabView* view = scriptTabView(window);
            return tab && tab->title() == QFileInfo(path).fileName() && view && view->tab() == tab &&
                   view->controller().text() == text;
        });
        Modal::setChosenPaths({});
        if (!shown) return nullptr;
        m_path = path;
        SQLEditorController* editor = &scriptTabView(window)->controller();
        editor->view()->setFocus();
        editor->setSelection({0, 0});
        return editor;
    }
    // Saves the open script and gives its bytes on disk.
    QByteArray save() {
        const FileTabResult saved = QCoro::waitFor(app.model().save(*tab));
        EXPECT_TRUE(saved.has_value());
        return bytesOf(m_path);
    }
    void press(QKeyCombination keys) { app.press(scriptTabView(window)->controller().view(), keys); }
    void press(KeyCommand command) {
        const auto chord = window.hub().keys().chord(command);
        ASSERT_TRUE(chord && chord->qtKeyCombination());
        press(*chord->qtKeyCombination());
    }

    StudioHarness app;
    EditorWindow& window;
    EditorTabModel* tab = nullptr;

private:
    QTemporaryDir m_dir;
    QString m_path;
    int m_files = 0;
};

// What one edit does to a script: run on its editor, after which the script is saved.
struct ScriptEdit {
    const char* name;
    std::function<void(LineEndingWindow&, SQLEditorController&)> run;
    // The bytes expected on disk from the script and what the edit gave in its LF twin; none: the
    // edit is checked against the script alone.
    std::function<QString(const QString& script, const QString& lfResult, const Endings&)> expected;
};

// The end of the first line's text: before its break.
qsizetype firstLineEnd() {
    return scriptLines[0].size();
}

TEST(StudioLineEndings, OpenTypeFormatAndSaveKeepEachScriptsBytesButForTheEdit) {
    LineEndingWindow w;
    const std::vector<ScriptEdit> edits{
        {"open and save", [](LineEndingWindow&, SQLEditorController&) {},
         [](const QString& script, const QString&, const Endings&) { return script; }},
        {"type a character",
         [](LineEndingWindow&, SQLEditorController& editor) {
             editor.setSelection({firstLineEnd(), firstLineEnd()});
             QTest::keyClicks(editor.view(), u"!"_s);
         },
         [](const QString& script, const QString&, const Endings&) {
             return QString(script).insert(firstLineEnd(), u'!');
         }},
        {"Return",
         [](LineEndingWindow& w, SQLEditorController& editor) {
             editor.setSelection({firstLineEnd(), firstLineEnd()});
             w.press(QKeyCombination(Qt::Key_Return));
         },
         [](const QString& script, const QString&, const Endings& e) {
             return QString(script).insert(firstLineEnd(), e.written);
         }},
        {"format the whole text",
         [](LineEndingWindow& w, SQLEditorController& editor) {
             editor.setSelection({0, editor.text().size()});
             w.press(KeyCommand::format);
         },
         [](const QString&, const QString& lfResult, const Endings& e) { return asWritten(lfResult, e); }},
        {"format the statement at the caret",
         [](LineEndingWindow& w, SQLEditorController& editor) {
             const qsizetype inStatement = editor.text().indexOf(u"from t"_s);
             editor.setSelection({inStatement, inStatement});
             w.press(KeyCommand::format);
         },
         [](const QString& script, const QString& lfResult, const Endings& e) {
             // The lines before and after the statement are as they were; the statement is laid out
             // in the script's ending.
             const QString lf = scriptWith(lfTwin(e));
             const qsizetype start = lf.indexOf(scriptLines[1]);
             const qsizetype after = lf.size() - (start + scriptLines[1].size());
             const QString statement = lfResult.mid(start, lfResult.size() - after - start);
             const qsizetype scriptStart = script.indexOf(scriptLines[1]);
             return script.left(scriptStart) + QString(statement).replace(u"\n"_s, e.written) +
                    script.mid(scriptStart + scriptLines[1].size());
         }},
    };
    for (const ScriptEdit& edit : edits) {
        for (const Endings& e : endings) {
            SQLEditorController* twin = w.open(scriptWith(lfTwin(e)));
            ASSERT_NE(twin, nullptr) << e.name;
            edit.run(w, *twin);
            const QString lfResult = QString::fromUtf8(w.save());
            const QString script = scriptWith(e.breaks);
            SQLEditorController* editor = w.open(script);
            ASSERT_NE(editor, nullptr) << e.name;
            EXPECT_EQ(editor->lineEnding(), LineEndings::dominant(e.written)) << e.name;
            edit.run(w, *editor);
            const QString expected = edit.expected(script, lfResult, e);
            EXPECT_EQ(spelled(w.save()), spelled(expected.toUtf8())) << edit.name << ", " << e.name;
        }
    }
    // The format changed the text: the rows compared more than the script with itself.
    SQLEditorController* editor = w.open(scriptWith(same(u"\n"_s)));
    ASSERT_NE(editor, nullptr);
    editor->setSelection({0, editor->text().size()});
    w.press(KeyCommand::format);
    EXPECT_NE(editor->text(), scriptWith(same(u"\n"_s)));
    EXPECT_TRUE(editor->text().contains(blockComment));
    EXPECT_TRUE(editor->text().contains(twoLineString));
}

// The roads text comes in by, each into a script of each ending; after each the user types a
// letter, which shows where the caret was left.
struct InsertionRoad {
    const char* name;
    // `other`: a line break other than the script's, for text that brings its own.
    std::function<void(LineEndingWindow&, SQLEditorController&, const QString& other)> run;
};

// Answers the next menu with its item whose text starts with `title`.
void chooseMenuItem(const QString& title) {
    Modal::queueAnswer([title](const Modal::Shown& asked) {
        const QStringList items = std::get<ModalMenu>(asked).items;
        for (qsizetype i = 0; i < items.size(); ++i)
            if (items[i].startsWith(title)) return ModalAnswer{.response = ModalAnswer::firstButton + int(i)};
        ADD_FAILURE() << "no item " << title.toStdString() << " in " << items.join(u", "_s).toStdString();
        return ModalAnswer{};
    });
}

// Fills the three places of the INSERT snippet, then leaves it.
void fillInsertSnippet(LineEndingWindow& w, SQLEditorController& editor) {
    for (const QString& value : {u"dbo.T"_s, u"Id"_s, u"1"_s}) {
        QTest::keyClicks(editor.view(), value);
        w.press(QKeyCombination(Qt::Key_Tab));
    }
}

TEST(StudioLineEndings, EveryRoadTextComesInByWritesTheScriptsEnding) {
    LineEndingWindow w;
    // The caret on the empty second line: after the first line's break.
    const auto emptyLine = [](SQLEditorController& editor) {
        const QString& t = editor.text();
        const qsizetype at = t.indexOf(u';') + (t.mid(t.indexOf(u';') + 1, 2) == u"\r\n"_s ? 3 : 2);
        editor.setSelection({at, at});
    };
    const std::vector<InsertionRoad> roads{
        {"paste",
         [&](LineEndingWindow& w, SQLEditorController& editor, const QString& other) {
             emptyLine(editor);
             QApplication::clipboard()->setText(u"select 2;"_s + other + u"select 3;"_s);
             w.press(QKeyCombination(Qt::ControlModifier, Qt::Key_V));
         }},
        {"snippet",
         [&](LineEndingWindow& w, SQLEditorController& editor, const QString&) {
             emptyLine(editor);
             QTest::keyClicks(editor.view(), u"ii"_s);
             w.press(QKeyCombination(Qt::Key_Tab));
             fillInsertSnippet(w, editor);
         }},
        {"completion",
         [&](LineEndingWindow& w, SQLEditorController& editor, const QString&) {
             emptyLine(editor);
             editor.setAutoCompletion(false);
             QTest::keyClicks(editor.view(), u"ii"_s);
             w.press(KeyCommand::complete);
             CompletionPopup* popup = SQLEditorControllerPrivate::of(editor).completion().popup();
             ASSERT_TRUE(test::waitUntil([&] { return popup->isVisible(); }));
             const auto& items = popup->items();
             const auto snippet = std::ranges::find_if(
                 items, [](const CompletionItem& item) { return item.isSnippet && item.label == u"ii"_s; });
             ASSERT_NE(snippet, items.end());
             for (int row = popup->selectedRow(); row < snippet - items.begin(); ++row)
                 w.press(QKeyCombination(Qt::Key_Down));
             w.press(QKeyCombination(Qt::Key_Return));
             fillInsertSnippet(w, editor);
         }},
        {"quick fix",
         [&](LineEndingWindow& w, SQLEditorController& editor, const QString&) {
             const qsizetype at = editor.text().indexOf(u"@x"_s) + 1;
             editor.setSelection({at, at});
             const QString before = editor.text();
             chooseMenuItem(u"Declare @x"_s);
             w.press(KeyCommand::quickFix);
             ASSERT_TRUE(test::waitUntil([&] { return editor.text() != before; }));
         }},
        {"the assistant's Insert",
         [&](LineEndingWindow& w, SQLEditorController& editor, const QString&) {
             emptyLine(editor);
             ASSERT_TRUE(
                 w.app.model().insert(u"select 2;\nselect 3;"_s, w.tab->id(), w.window.hub().controllers()));
         }},
    };
    const auto script = [](const QString& ending) {
        return u"select 1;"_s + ending + ending + u"select @x;"_s + ending;
    };
    for (const InsertionRoad& road : roads) {
        // What the road gives in an LF script, of LF text.
        SQLEditorController* twin = w.open(script(u"\n"_s));
        ASSERT_NE(twin, nullptr);
        road.run(w, *twin, u"\n"_s);
        QTest::keyClicks(twin->view(), u"Z"_s);
        const QString lfResult = QString::fromUtf8(w.save());
        ASSERT_NE(lfResult, script(u"\n"_s)) << road.name;
        for (const QString& ending : {u"\r\n"_s, u"\n"_s, u"\r"_s}) {
            SQLEditorController* editor = w.open(script(ending));
            ASSERT_NE(editor, nullptr);
            // Text that comes with breaks of its own has them made the script's.
            road.run(w, *editor, ending == u"\n"_s ? u"\r\n"_s : u"\n"_s);
            QTest::keyClicks(editor->view(), u"Z"_s);
            EXPECT_EQ(spelled(w.save()), spelled(QString(lfResult).replace(u"\n"_s, ending).toUtf8()))
                << road.name << ", " << spelled(ending.toUtf8());
        }
    }
}

// The line commands through their chords, and indent through Tab, in a CR LF and a lone-CR script
// without a final break: the lines they move, copy and join break as the script does, with no CR
// left behind past the last line; what they give is what they give in an LF script, in the
// script's ending. Go to line and a run's error lines count the script's own breaks.
TEST(StudioLineEndings, LineCommandsAndIndentWorkOnTheScriptsLines) {
    LineEndingWindow w;
    const QStringList lines{u"select 1;"_s, u"select 2;"_s, u"select 3;"_s};
    const auto caretAt = [](SQLEditorController& editor, const QString& lineText) {
        const qsizetype at = editor.text().indexOf(lineText);
        ASSERT_GE(at, 0) << lineText.toStdString();
        editor.setSelection({at, at});
    };
    const auto run = [&](SQLEditorController& editor) {
        // The middle line down past the last, which has no break.
        caretAt(editor, lines[1]);
        w.press(KeyCommand::moveLineDown);
        // The last line again, now "select 2;", copied after a break of its own.
        w.press(KeyCommand::duplicateLine);
        caretAt(editor, lines[0]);
        w.press(KeyCommand::joinLines);
        editor.setSelection({0, editor.text().size()});
        w.press(QKeyCombination(Qt::Key_Tab));
    };
    SQLEditorController* twin = w.open(lines.join(u'\n'));
    ASSERT_NE(twin, nullptr);
    run(*twin);
    const QString lfResult = QString::fromUtf8(w.save());
    const QString joined = lines[0] + u' ' + lines[2];
    EXPECT_TRUE(lfResult.contains(joined + u'\n')) << spelled(lfResult.toUtf8());
    EXPECT_EQ(lfResult.count(lines[1]), 2) << spelled(lfResult.toUtf8());
    EXPECT_EQ(lfResult.count(u'\n'), 2) << spelled(lfResult.toUtf8());
    EXPECT_FALSE(lfResult.startsWith(joined)) << "indented: " << spelled(lfResult.toUtf8());

    for (const QString& ending : {u"\r\n"_s, u"\r"_s}) {
        SQLEditorController* editor = w.open(lines.join(ending));
        ASSERT_NE(editor, nullptr);
        editor->jump(2);
        const TextRange jumped = editor->selection();
        EXPECT_EQ(editor->text().mid(jumped.start, jumped.length()), lines[2]) << spelled(ending.toUtf8());
        // A run's error on the third line has its gutter icon on the third line.
        editor->setDiagnostics(SQLDiagnostics::lineErrors(editor->text(), {{2, u"Invalid object name"_s}},
                                                          SQLDiagnostic::Source::run),
                               SQLDiagnostic::Source::run);
        EXPECT_EQ(SQLEditorControllerPrivate::of(*editor).problems().runErrorLines(), std::vector<qsizetype>{2})
            << spelled(ending.toUtf8());
        // The gutter numbers every line the script breaks, a lone CR's as well.
        std::vector<qsizetype> numbers;
        for (const LineLabel& label : SQLEditorControllerPrivate::of(*editor).renderer().lineLabels())
            numbers.push_back(label.number);
        EXPECT_EQ(numbers, (std::vector<qsizetype>{1, 2, 3})) << spelled(ending.toUtf8());
        editor->setDiagnostics({}, SQLDiagnostic::Source::run);
        run(*editor);
        EXPECT_EQ(spelled(w.save()), spelled(QString(lfResult).replace(u"\n"_s, ending).toUtf8()))
            << spelled(ending.toUtf8());
    }
}

// Lines chosen with Shift+Down from the first line's start, as a user chooses them, stay chosen up
// to the next line's start through Toggle Comment: Duplicate Line then copies those whole lines
// below them, with the comment marks on or toggled off again, never gluing the copy onto the last
// line or into a comment. In LF and CR LF scripts, through the keys of the keymap, as saved.
TEST(StudioLineEndings, DuplicateAfterToggleCommentCopiesTheChosenLines) {
    LineEndingWindow w;
    const QStringList lines{u"SELECT 1;"_s, u"SELECT 2;"_s, u"SELECT 3;"_s};
    for (const QString& ending : {u"\n"_s, u"\r\n"_s}) {
        for (const int toggles : {2, 1}) {
            SCOPED_TRACE(spelled(ending.toUtf8()) + " toggled " + std::to_string(toggles));
            SQLEditorController* editor = w.open(lines.join(ending) + ending);
            ASSERT_NE(editor, nullptr);
            w.press(QKeyCombination(Qt::ControlModifier, Qt::Key_Home));
            w.press(QKeyCombination(Qt::ShiftModifier, Qt::Key_Down));
            w.press(QKeyCombination(Qt::ShiftModifier, Qt::Key_Down));
            const qsizetype chosen = 2 * (lines[0].size() + ending.size());
            ASSERT_EQ(editor->selection(), (TextRange{0, chosen}));
            for (int i = 0; i < toggles; ++i)
                w.press(KeyCommand::toggleComment);
            const QString mark = toggles == 1 ? u"-- "_s : QString();
            const QString two = mark + lines[0] + ending + mark + lines[1] + ending;
            EXPECT_EQ(editor->selection(), (TextRange{0, two.size()})) << "up to the third line's start";
            w.press(KeyCommand::duplicateLine);
            EXPECT_EQ(editor->selection(), (TextRange{two.size(), 2 * two.size()})) << "the copy";
            EXPECT_EQ(spelled(w.save()), spelled((two + two + lines[2] + ending).toUtf8()));
        }
        // Chosen from inside the first line down to the third line's start: the whole lines too.
        SQLEditorController* editor = w.open(lines.join(ending) + ending);
        ASSERT_NE(editor, nullptr);
        editor->setSelection({3, 3});
        w.press(QKeyCombination(Qt::ShiftModifier, Qt::Key_Down));
        w.press(QKeyCombination(Qt::ShiftModifier, Qt::Key_Down));
        w.press(QKeyCombination(Qt::ShiftModifier, Qt::Key_Home));
        const QString two = lines[0] + ending + lines[1] + ending;
        ASSERT_EQ(editor->selection(), (TextRange{3, two.size()}));
        w.press(KeyCommand::duplicateLine);
        EXPECT_EQ(spelled(w.save()), spelled((two + two + lines[2] + ending).toUtf8()))
            << spelled(ending.toUtf8());
    }
}

} // namespace
} // namespace orvek::apptest
