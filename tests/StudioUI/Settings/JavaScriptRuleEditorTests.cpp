// The JavaScript rule sheet over the real JavaScriptCore engine: what blocks Save, Inline and File
// kept apart, and the trial run after its pause (set to none here), each under a session of its own.

#include "StudioUI/Settings/CustomRuleTrial.h"
#include "StudioUI/Settings/JavaScriptRuleEditor.h"

#include "OrvekUI/Modal/Modal.h"
#include "QStringPrinting.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// Each test edits one rule sheet whose home folder is a fresh temporary one, where the script
// files are written as well.
class JavaScriptSheetTests : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // Modal keeps the dialogs shown, the queued answers and the chosen paths in static state,
        // so what an earlier test left there must be cleared.
        Modal::clearShown();
        Modal::clearAnswers();
        Modal::setChosenPaths({});
    }

    static CustomRuleSpec inlineRule(const QString& js, const QString& id = u"JS_1"_s) {
        CustomRuleSpec rule(id, u"Avoid NOLOCK"_s);
        rule.js = js;
        return rule;
    }
    // `taken` holds the IDs of the other custom rules, which the sheet must refuse.
    std::unique_ptr<JavaScriptRuleEditor> sheet(CustomRuleSpec rule, QSet<QString> taken = {}) {
        auto made = std::make_unique<JavaScriptRuleEditor>(std::move(rule), std::move(taken), home.path());
        // Even with no pause the trial waits for the event loop, so a test can still make changes
        // or attach a spy before it runs.
        made->setTrialPause(std::chrono::milliseconds(0));
        return made;
    }
    // Waits for the trial the last change started to store its lines.
    static bool trialDone(JavaScriptRuleEditor& editor) {
        // The spy sees only signals sent after it was made. Call this right after the change, with
        // no event processing in between, or the signal may already be gone and the wait ends in
        // false after 10 seconds.
        QSignalSpy finished(&editor, &JavaScriptRuleEditor::trialFinished);
        return finished.wait(10000);
    }
    // Replaces a file of the same name and returns the full path. A folder within `name` has to
    // exist already.
    QString writeScript(const QString& name, const QByteArray& text) const {
        const QString path = home.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text);
        return path;
    }

    QTemporaryDir home;
};

// A rule reporting `count` findings, each the length given, starting at the sample's third line.
QString jsSheetFindingsScript(int count, int length, const char* severity = "error") {
    // The two nested searches find the second line break, and the next character starts the third
    // line. In "SELECT 1\nSELECT 2\nSELECT 3" the breaks are at 8 and 17, so the start is 18. With
    // fewer than two breaks the search gives -1 and the start becomes 0. All findings share this
    // one offset.
    return u"function check(context) {\n"
           u"  const start = context.text.indexOf('\\n', context.text.indexOf('\\n') + 1) + 1;\n"
           u"  const out = [];\n"
           u"  for (let i = 0; i < %1; ++i)\n"
           u"    out.push({ offset: start, length: %2, message: 'found ' + i, severity: '%3' });\n"
           u"  return out;\n"
           u"}"_s.arg(count)
               .arg(length)
               .arg(QString::fromLatin1(severity));
}

} // namespace

TEST_F(JavaScriptSheetTests, TheStarterRuleFindsTheHintButNotTheStringOrComment) {
    // Built without sheet(), which would set the pause to none and hide the default pause checked
    // here.
    auto editor = std::make_unique<JavaScriptRuleEditor>(CustomRuleTrial::newJavaScriptRule(1),
                                                         QSet<QString>{}, home.path());
    // 300 ms unless set: nothing has run yet.
    EXPECT_TRUE(editor->trialPending());
    EXPECT_EQ(editor->trialRuns(), 0);
    EXPECT_EQ(editor->sampleEditor()->toPlainText(),
              u"SELECT * FROM dbo.Orders WITH (NOLOCK)\nSELECT 'NOLOCK' -- nolock"_s);
    editor->setTrialPause(std::chrono::milliseconds(0));
    ASSERT_TRUE(trialDone(*editor));
    // The sample has the word three times: as a hint, in a string and in a comment. Only the hint
    // may be reported.
    EXPECT_EQ(editor->results(),
              QStringList{u"line 1 [warning] NOLOCK: Avoid NOLOCK: it reads uncommitted rows"_s});
    EXPECT_EQ(editor->summaryLabel()->text(), u"1 finding"_s);
    ASSERT_EQ(editor->shownLines().size(), 1u);
    // Each shown line is a text with a flag. The flag is false for a finding and true for a note
    // about the rule itself.
    EXPECT_FALSE(editor->shownLines().front().second);
    EXPECT_TRUE(editor->saveButton()->isEnabled());
}

TEST_F(JavaScriptSheetTests, ProblemsBlockSaveAndEmptyTheLines) {
    struct Case {
        const char* name;
        std::function<void(JavaScriptRuleEditor&)> act;
        QString problem;
    };
    const QString missing = home.filePath(u"missing.js"_s);
    const std::vector<Case> cases = {
        {"taken in another case", [](JavaScriptRuleEditor& e) { e.idField()->setText(u"js_9"_s); },
         u"Another custom rule has the ID js_9"_s},
        {"file without a path", [](JavaScriptRuleEditor& e) { e.fileButton()->click(); },
         u"Choose the .js file"_s},
        {"blank script", [](JavaScriptRuleEditor& e) { e.scriptEditor()->setPlainText(u"  \n\t"_s); },
         u"JavaScript rule 'JS_1' has no script"_s},
        {"unreadable file",
         [missing](JavaScriptRuleEditor& e) {
             // The sheet has to be on File first, because the path counts only there.
             e.fileButton()->click();
             e.scriptField()->setText(missing);
         },
         u"JavaScript rule 'JS_1': its script "_s + missing + u" couldn't be read"_s},
        {"a built-in rule's ID", [](JavaScriptRuleEditor& e) { e.idField()->setText(u"OV007"_s); },
         u"Custom rule 'OV007' uses a built-in rule's ID; it was skipped"_s},
        {"taken and malformed", [](JavaScriptRuleEditor& e) { e.idField()->setText(u"a b"_s); },
         u"Another custom rule has the ID a b"_s},
    };
    for (const Case& c : cases) {
        // The two taken IDs serve the first and the last case. "js_9" matches "JS_9" and "a b"
        // matches "A B", since letter case is ignored. The last one also shows that a taken ID is
        // reported ahead of a malformed one.
        auto editor = sheet(CustomRuleTrial::newJavaScriptRule(1), {u"JS_9"_s, u"A B"_s});
        editor->show();
        // A good trial comes first, so that there are lines for the problem to clear.
        ASSERT_TRUE(trialDone(*editor)) << c.name;
        ASSERT_FALSE(editor->results().isEmpty()) << c.name;
        const int runs = editor->trialRuns();
        c.act(*editor);
        EXPECT_EQ(editor->problem(), c.problem) << c.name;
        EXPECT_TRUE(editor->results().isEmpty()) << c.name;
        EXPECT_TRUE(editor->problemLabel()->isVisible()) << c.name;
        EXPECT_EQ(editor->problemLabel()->text(), c.problem) << c.name;
        EXPECT_FALSE(editor->summaryLabel()->isVisible()) << c.name;
        EXPECT_TRUE(editor->shownLines().empty()) << c.name;
        EXPECT_FALSE(editor->saveButton()->isEnabled()) << c.name;
        EXPECT_FALSE(editor->trialPending()) << c.name;
        // With no pause a trial that was still queued would start here, so an unchanged count
        // shows that it was called off.
        QApplication::processEvents();
        EXPECT_EQ(editor->trialRuns(), runs) << c.name; // nothing runs while the rule is faulty
    }
}

TEST_F(JavaScriptSheetTests, InlineAndFileKeepTheirTextsAndSaveStoresTheChosenOne) {
    auto editor = sheet(inlineRule(u"function check(c) { return []; }"_s));
    EXPECT_FALSE(editor->fromFile());
    EXPECT_TRUE(editor->inlineButton()->isChecked());
    editor->show();
    EXPECT_FALSE(editor->scriptField()->isVisible());
    editor->fileButton()->click();
    EXPECT_TRUE(editor->fromFile());
    EXPECT_TRUE(editor->scriptField()->isVisible());
    EXPECT_FALSE(editor->scriptEditor()->isVisible());
    editor->scriptField()->setText(u"rules/nolock.js"_s);
    editor->inlineButton()->click();
    EXPECT_EQ(editor->scriptEditor()->toPlainText(), u"function check(c) { return []; }"_s);
    EXPECT_EQ(editor->scriptField()->text(), u"rules/nolock.js"_s); // kept while unseen
    // saved() fills only the source that is chosen and leaves the other unset, although the sheet
    // still holds the text of both.
    EXPECT_EQ(editor->saved().js, u"function check(c) { return []; }"_s);
    EXPECT_FALSE(editor->saved().script.has_value());
    editor->fileButton()->click();
    EXPECT_EQ(editor->saved().script, u"rules/nolock.js"_s);
    EXPECT_FALSE(editor->saved().js.has_value());

    // A path relative to the home folder is stored as typed and read from there.
    QDir(home.path()).mkpath(u"rules"_s);
    writeScript(u"rules/nolock.js"_s, jsSheetFindingsScript(1, 6, "info").toUtf8());
    editor->sampleEditor()->setPlainText(u"SELECT 1\nSELECT 2\nSELECT 3"_s);
    ASSERT_TRUE(trialDone(*editor));
    EXPECT_EQ(editor->results(), QStringList{u"line 3 [info] SELECT: found 0"_s});
    // resolved() carries the script's text, read from the file, as what the trial runs, while
    // saved() keeps the path.
    EXPECT_EQ(editor->resolved().js, jsSheetFindingsScript(1, 6, "info"));

    std::optional<CustomRuleSpec> saved;
    QObject::connect(editor.get(), &JavaScriptRuleEditor::ruleSaved, editor.get(),
                     [&](const CustomRuleSpec& rule) { saved = rule; });
    // Typing and then clearing leaves an empty field, which has to be saved as no explanation at
    // all. Otherwise the rule would differ from the expected one below.
    editor->explanationField()->setPlainText(u"Why"_s);
    editor->explanationField()->clear();
    editor->saveButton()->click();
    ASSERT_TRUE(saved.has_value());
    CustomRuleSpec expected(u"JS_1"_s, u"Avoid NOLOCK"_s);
    expected.script = u"rules/nolock.js"_s;
    EXPECT_EQ(*saved, expected); // no explanation, no inline script
}

TEST_F(JavaScriptSheetTests, ARuleFromAFileStartsOnFileAndChooseStoresAnAbsolutePath) {
    CustomRuleSpec rule(u"JS_2"_s, QString());
    rule.script = u"~/old.js"_s;
    auto editor = sheet(rule);
    // A rule that has a script path opens on File, with the path shown as it was stored and "~"
    // not expanded.
    EXPECT_TRUE(editor->fromFile());
    EXPECT_EQ(editor->scriptField()->text(), u"~/old.js"_s);

    editor->chooseButton()->click(); // cancelled: nothing changes
    EXPECT_EQ(editor->scriptField()->text(), u"~/old.js"_s);
    ASSERT_EQ(Modal::shown().size(), 1u);
    const auto* request = std::get_if<ModalFileRequest>(&Modal::shown().front());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->kind, ModalFileRequest::Kind::openFile);
    EXPECT_TRUE(request->nameFilters.join(u' ').contains(u"*.js"_s));

    const QString chosen = writeScript(u"chosen.js"_s, "function check(c) { return []; }");
    Modal::setChosenPaths({chosen});
    // The dialog needs both a chosen path and an OK answer. The first click had neither and so
    // counted as cancelled.
    Modal::queueAnswer(ModalAnswer::ok);
    editor->chooseButton()->click();
    EXPECT_EQ(editor->scriptField()->text(), chosen);
    EXPECT_TRUE(QFileInfo(editor->saved().script.value_or(QString())).isAbsolute());
    EXPECT_FALSE(editor->problem().has_value());
    ASSERT_TRUE(trialDone(*editor));
    // The script returns an empty list, so this text also shows that the chosen file was read and
    // run.
    EXPECT_EQ(editor->summaryLabel()->text(), u"No findings"_s);
}

TEST_F(JavaScriptSheetTests, LinesGiveTheLineTheSeverityAndAFortyUnitExcerpt) {
    auto editor = sheet(inlineRule(jsSheetFindingsScript(9, 60)));
    // The third line has 70 characters, so a finding of 60 lies within it and the excerpt is cut
    // at 40 by its own limit.
    editor->sampleEditor()->setPlainText(u"SELECT 1\nSELECT 2\n"_s + QString(70, u'x'));
    ASSERT_TRUE(trialDone(*editor));
    ASSERT_EQ(editor->results().size(), 9);
    EXPECT_EQ(editor->results().front(), u"line 3 [error] "_s + QString(40, u'x') + u": found 0"_s);
    EXPECT_EQ(editor->summaryLabel()->text(), u"9 findings"_s);
    // The sheet shows at most 8 lines here, while results() and the summary still count all 9
    // findings.
    EXPECT_EQ(editor->shownLines().size(), 8u);
}

TEST_F(JavaScriptSheetTests, ARuleOverItsBudgetShowsTheNoteAndRunsAgainOnTheNextEdit) {
    // The loop never ends, so the run finishes only because the engine stops it at its time limit.
    auto editor = sheet(inlineRule(u"function check(c) { while (true) {} }"_s));
    ASSERT_TRUE(trialDone(*editor));
    const QString note =
        u"!JavaScript rule 'JS_1' took over 200 ms and was stopped; it's off for this session."_s;
    // The "!" in front marks a note in results(). The shown line drops it and sets its flag
    // instead.
    EXPECT_EQ(editor->results(), QStringList{note});
    // A note isn't a finding, so the summary still says there are none.
    EXPECT_EQ(editor->summaryLabel()->text(), u"No findings"_s);
    ASSERT_EQ(editor->shownLines().size(), 1u);
    EXPECT_EQ(editor->shownLines().front().first, note.mid(1));
    EXPECT_TRUE(editor->shownLines().front().second); // orange
    // A session of its own each run: the rule is evaluated again, not found switched off.
    editor->sampleEditor()->setPlainText(u"SELECT 2"_s);
    ASSERT_TRUE(trialDone(*editor));
    EXPECT_EQ(editor->results(), QStringList{note});
    EXPECT_EQ(editor->trialRuns(), 2);
}

TEST_F(JavaScriptSheetTests, TitleSeverityAndExplanationDoNotRunTheTrialAgain) {
    auto editor = sheet(inlineRule(CustomRuleTrial::starterScript()));
    ASSERT_TRUE(trialDone(*editor));
    const QStringList before = editor->results();
    // Title, severity and explanation don't affect which places the script finds, so changing them
    // must not queue a run.
    editor->titleField()->setText(u"Other title"_s);
    editor->severityPicker()->setCurrentIndex(editor->severityPicker()->findText(u"Error"_s));
    editor->explanationField()->setPlainText(u"Because"_s);
    EXPECT_FALSE(editor->trialPending());
    QApplication::processEvents();
    EXPECT_EQ(editor->trialRuns(), 1);
    EXPECT_EQ(editor->results(), before); // still the last run's severity words
    // The picker now says Error, but the lines keep the severity that was set when the trial ran.
    EXPECT_TRUE(before.front().contains(u"[warning]"_s));
    editor->idField()->setText(u"JS_7"_s); // the ID is part of what runs
    EXPECT_TRUE(editor->trialPending());
}

TEST_F(JavaScriptSheetTests, AResultOvertakenByAnEditIsDropped) {
    // Slow enough that the next edit comes while it still runs; the message tells the runs apart.
    auto editor =
        sheet(inlineRule(u"function check(c) { const t = Date.now(); while (Date.now() - t < 120) {}\n"
                         u"  return [{ offset: 0, length: 1, message: 'saw ' + c.text }]; }"_s));
    // The script waits 120 ms, long enough to be overtaken and still below the 200 ms at which a
    // rule is stopped.
    editor->sampleEditor()->setPlainText(u"A"_s);
    // Runs the event loop until the first trial has been counted. The script is then still in its
    // wait, so the next edit arrives before its result.
    QTRY_COMPARE(editor->trialRuns(), 1);
    editor->sampleEditor()->setPlainText(u"B"_s);
    ASSERT_TRUE(trialDone(*editor));
    // The message repeats the whole sample, so a late result of the first run would read "saw A"
    // and fail here.
    EXPECT_EQ(editor->results(), QStringList{u"line 1 [warning] B: saw B"_s});
    // The dropped run stays in the count: one for A and one for B.
    EXPECT_EQ(editor->trialRuns(), 2);
}
