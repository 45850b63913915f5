/*
 * Drives an editor's problem list from outside: each test sets a text, hands problems over per
 * source, edits or navigates, and checks the merged list and the views derived from it. Positions
 * are half-open offsets into the text, so most expected numbers can be counted off the literal
 * given to setText. The four sources are kept apart on the way in and read back as one list sorted
 * by range, which line numbers, counters, menus and navigation then follow. Local checks and code
 * analysis deliver through the event loop, so their tests wait for a result, whereas clearing is
 * expected within the same call.
 */
#include "DiagnosticsFixture.h"

#include <QKeyEvent>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

TEST_F(DiagnosticsTest, EachSourceReplacesItsOwnListAndNotifiesOnlyOnChange) {
    editor->setText(u"SELECT a, b FROM t;"_s);
    // The spy counts from its construction on, so it has to exist before the first setDiagnostics
    // whose silence is checked.
    QSignalSpy changed(editor.get(), &SQLEditorControllerPrivate::diagnosticsDidChange);
    editor->setDiagnostics({}, S::server); // empty onto empty: silent
    EXPECT_EQ(changed.count(), 0);
    auto d = problem(7, 8);
    d.source = S::analysis; // the producer's source is overwritten
    editor->setDiagnostics({d, problem(0, 6)}, S::run);
    ASSERT_EQ(changed.count(), 1);
    ASSERT_EQ(editor->diagnostics().size(), 2u);
    EXPECT_EQ(editor->diagnostics()[0].range, (TextRange{0, 6})); // sorted by range
    for (const auto& x : editor->diagnostics())
        EXPECT_EQ(x.source, S::run);
    // The order is swapped and d still carries S::analysis here, yet once sorted and given its
    // source the list equals the one held. The count of 2 shows that equal contents do not hold
    // the signal back; only the empty-onto-empty call above was silent.
    editor->setDiagnostics({problem(0, 6), d}, S::run); // the same list again still notifies
    EXPECT_EQ(changed.count(), 2);
    editor->setDiagnostics({}, S::run);
    EXPECT_EQ(changed.count(), 3);
    EXPECT_TRUE(editor->diagnostics().empty());
}

TEST_F(DiagnosticsTest, EqualRangesKeepEverySourceEarlierSourceFirst) {
    editor->setText(u"SELECT a FROM t;"_s);
    // The sources arrive in an order unlike the expected one, so the result below can't come from
    // arrival order: with all four ranges at 7..8, the source alone decides the place.
    for (const S source : {S::analysis, S::run, S::local, S::server}) {
        auto d = problem(7, 8);
        d.message = QString::number(int(source));
        editor->setDiagnostics({d}, source);
    }
    const auto& all = editor->diagnostics();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].source, S::local);
    EXPECT_EQ(all[1].source, S::server);
    EXPECT_EQ(all[2].source, S::run);
    EXPECT_EQ(all[3].source, S::analysis);
}

TEST_F(DiagnosticsTest, EditsMoveKeepOrDropProblems) {
    // The range in replace is counted in the text before the edit, expected in the text after it.
    // Deleting {0, 3} takes three units out ahead of 7..10, which gives 4..7; inserting one unit
    // at 7 gives 8..11. An edit that touches the inside or cuts across the start loses the
    // problem, while one that merely meets its end at 10 leaves it as it was.
    struct Case {
        const char* name;
        TextRange problem;
        TextRange replace;
        const char* with;
        std::optional<TextRange> expected; // none: dropped
    };
    // Text: "SELECT abc FROM t;" with the problem on "abc" (7..10) unless stated.
    const Case cases[] = {
        {"typing at its start moves it", {7, 10}, {7, 7}, "x", TextRange{8, 11}},
        {"typing right after its end leaves it", {7, 10}, {10, 10}, "x", TextRange{7, 10}},
        {"typing inside drops it", {7, 10}, {8, 8}, "x", std::nullopt},
        {"an empty range stays on insertion at it", {7, 7}, {7, 7}, "x", TextRange{7, 7}},
        {"deleting over its start drops it", {7, 10}, {5, 8}, "", std::nullopt},
        {"deleting wholly before moves it left", {7, 10}, {0, 3}, "", TextRange{4, 7}},
        {"replacing inside drops it", {7, 10}, {8, 9}, "Z", std::nullopt},
    };
    for (const auto& c : cases) {
        editor->setText(u"SELECT abc FROM t;"_s);
        editor->setDiagnostics({}, S::server);
        editor->setDiagnostics({problem(c.problem.start, c.problem.end)}, S::server);
        editor->replace(c.replace, QString::fromUtf8(c.with));
        const auto& all = editor->diagnostics();
        // A dropped problem leaves no entry to compare, so the case has to end before all[0] is
        // read.
        if (!c.expected) {
            EXPECT_TRUE(all.empty()) << c.name;
            continue;
        }
        // ASSERT returns from the whole test, so a wrong count also skips the cases that follow;
        // going on would index past the end of an empty list.
        ASSERT_EQ(all.size(), 1u) << c.name;
        EXPECT_EQ(all[0].range, *c.expected) << c.name;
    }
}

TEST_F(DiagnosticsTest, SameLengthReplacementBeforeProblemsIsSilent) {
    editor->setText(u"SELECT abc FROM t;"_s);
    editor->setDiagnostics({problem(7, 10)}, S::server);
    // Made after the problems are set, so that their own notification is not counted.
    QSignalSpy changed(editor.get(), &SQLEditorControllerPrivate::diagnosticsDidChange);
    // Six units replace six, a shift of 0, and the replaced range ends at 6, before the problem's
    // start at 7. Nothing in the list changes, hence no signal.
    editor->replace({0, 6}, u"select"_s);
    EXPECT_EQ(changed.count(), 0);
    ASSERT_EQ(editor->diagnostics().size(), 1u);
    EXPECT_EQ(editor->diagnostics()[0].range, (TextRange{7, 10}));
}

TEST_F(DiagnosticsTest, AnEditOverAFixEditDropsOnlyTheFix) {
    editor->setText(u"SELECT a FROM t WHERE x = 1;"_s);
    auto d = problem(0, 6, V::warning);
    // The fix would replace the x at 22..23, far from the problem's own range 0..6. An edit there
    // makes the fix stale but not the problem, and since the entry has changed, one notification
    // is due although no range moved.
    d.fix = AnalysisFix{u"Fix"_s, {AnalysisEdit{{22, 23}, u"y"_s}}};
    editor->setDiagnostics({d}, S::server);
    QSignalSpy changed(editor.get(), &SQLEditorControllerPrivate::diagnosticsDidChange);
    editor->replace({22, 23}, u"z"_s);
    ASSERT_EQ(editor->diagnostics().size(), 1u);
    EXPECT_FALSE(editor->diagnostics()[0].fix.has_value());
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(DiagnosticsTest, OtherLanguagesShowNoProblems) {
    editor->setText(u"SELECT 1;\nSELECT 2;"_s);
    // The second statement starts at 10, after nine units and the line break, so each line holds
    // one problem and the counter shows one of each kind.
    editor->setDiagnostics({problem(0, 6), problem(10, 16, V::warning)}, S::server);
    ASSERT_NE(editor->problems().counter(), nullptr);
    EXPECT_EQ(editor->problems().counter()->counts(), std::make_pair(1, 1));
    editor->setLanguage(EditorLanguage::json);
    EXPECT_TRUE(editor->diagnostics().empty());
    EXPECT_TRUE(editor->problems().lines().empty());
    EXPECT_EQ(editor->problems().counter()->counts(), std::make_pair(0, 0));
    EXPECT_TRUE(editor->problems().counter()->isHidden());
}

// Checks EditorDiagnosticsState without an editor. The expected list is built the plain way, by
// sorting each source, joining them in allSources order and sorting the whole stably, and must
// equal what the state merges.
TEST(EditorDiagnosticsMerge, OnePassMergeMatchesASortOfAllSourcesInOrder) {
    // Problems spread over a script the way the producers make them: runs of statements with a
    // problem each, shared ranges between sources, nested ranges, and sources left empty.
    const auto spread = [](int count, int stride, int offset, int width, SQLDiagnostic::Severity severity) {
        std::vector<SQLDiagnostic> list;
        // With stride 60, offset 0 and width 6, i = 5 gives 300..308: the remainder i % 3 = 2
        // widens it by two. The varying widths make ranges of two sources that share a start
        // sometimes equal and sometimes nested.
        for (int i = 0; i < count; ++i)
            list.push_back(problem(i * stride + offset, i * stride + offset + width + i % 3, severity,
                                   i % 2 ? "odd" : "even"));
        return list;
    };
    using V = SQLDiagnostic::Severity;
    using S = SQLDiagnostic::Source;
    const std::vector<SQLDiagnostic> none;
    using Lists = std::array<std::vector<SQLDiagnostic>, 4>; // local, server, run, analysis
    // In the third case local and server meet every 120 units: at 120 they are 120..128 and
    // 120..127, one inside the other, while at 360 both are 360..366 and only the source order
    // separates them. In the last case the local 100..600 encloses many short server ranges, the
    // first at 110..111.
    const std::vector<Lists> cases{
        Lists{{spread(40, 60, 0, 6, V::error), none, none, none}},
        Lists{{none, none, none, spread(40, 60, 7, 4, V::info)}},
        Lists{{spread(40, 60, 0, 6, V::error), spread(20, 120, 0, 6, V::error),
               spread(10, 60, 30, 8, V::warning), spread(40, 60, 0, 6, V::info)}},
        Lists{{none, spread(30, 45, 3, 2, V::warning), none, spread(50, 27, 3, 2, V::info)}},
        Lists{{spread(5, 600, 100, 500, V::error), spread(60, 50, 110, 1, V::warning), none, none}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        EditorDiagnosticsState state;
        std::vector<SQLDiagnostic> plain;
        for (const S source : SQLDiagnostic::allSources) {
            std::vector<SQLDiagnostic> list = cases[c][size_t(source)];
            for (SQLDiagnostic& d : list)
                d.source = source;
            // The sort must be stable, here and for the joined list: entries that compare equal
            // keep the order they were given in, and across sources the order of joining.
            std::stable_sort(list.begin(), list.end(), EditorDiagnosticsState::before);
            plain.insert(plain.end(), list.begin(), list.end());
            // The state receives the list as built, not the stamped and sorted copy, so it has to
            // set the source and the order itself.
            state.set(cases[c][size_t(source)], source);
        }
        std::stable_sort(plain.begin(), plain.end(), EditorDiagnosticsState::before);
        EXPECT_EQ(state.all(), plain) << "case " << c;
    }
}

TEST_F(DiagnosticsTest, RunErrorLinesOfShownLinesAreTheWholeListsLinesAmongThem) {
    // Sixty statements, a run error on every seventh (the last line among them) and two on one line,
    // between problems of the other sources; then an edit moves them all.
    QString text;
    // The number is padded to two digits, so every line has the same length and line n starts at n
    // * 19; the positions below rely on it.
    for (int i = 0; i < 60; ++i)
        text += u"SELECT c%1 FROM t;\n"_s.arg(i, 2, 10, QChar(u'0'));
    editor->setText(text);
    const qsizetype lineLength = 19; // "SELECT cNN FROM t;" and its break
    std::vector<SQLDiagnostic> run, server, analysis;
    for (int line = 0; line < 60; ++line) {
        const qsizetype at = line * lineLength;
        if (line % 7 == 3 || line == 59) run.push_back(problem(at + 7, at + 10));
        if (line % 5 == 0) server.push_back(problem(at, at + 6, V::warning));
        if (line % 7 == 3) analysis.push_back(problem(at + 7, at + 10, V::info));
    }
    run.push_back(problem(3 * lineLength, 3 * lineLength + 4)); // a second one on a line
    editor->setDiagnostics(run, S::run);
    editor->setDiagnostics(server, S::server);
    editor->setDiagnostics(analysis, S::analysis);
    // Both ends are inclusive and may lie outside the text. {3, 3} is the line with two errors,
    // {4, 9} falls between error lines and {60, 90} lies past the last one. After the edit the
    // roles change: the errors sit on 5, 12 and so on to 61, so {4, 9} and {60, 90} find one each
    // and {24, 24} none.
    const std::pair<qsizetype, qsizetype> shown[] = {{0, 0},   {0, 59},  {3, 3},   {4, 9},  {10, 40},
                                                     {52, 59}, {59, 80}, {60, 90}, {-5, 2}, {24, 24}};
    const auto expectShownLines = [&](const char* when) {
        const std::vector<qsizetype> whole = editor->problems().runErrorLines();
        for (const auto& [first, last] : shown) {
            std::vector<qsizetype> among;
            std::copy_if(whole.begin(), whole.end(), std::back_inserter(among),
                         [&](qsizetype line) { return line >= first && line <= last; });
            EXPECT_EQ(editor->problems().runErrorLines(first, last), among)
                << when << ", lines " << first << "-" << last;
        }
    };
    expectShownLines("set");
    EXPECT_EQ(editor->problems().runErrorLines().size(), 9u);
    editor->replace({0, 0}, u"-- one\n-- two\n"_s);
    expectShownLines("after an edit");
}

TEST_F(DiagnosticsTest, LineNumbersStandBesideTheirProblemsThroughSourcesAndEdits) {
    editor->setText(u"SELECT a\n  FROM t\r\nWHERE a = 1;\nGO\nSELECT b FROM u;\n"_s);
    const auto expectBeside = [&](const char* when) {
        const auto pairs = editor->problems().lines();
        const std::vector<qsizetype>& numbers = editor->problems().lineNumbers();
        // ASSERT inside the lambda leaves only the lambda, so the test goes on after a failure
        // here; the check keeps the loop below within both lists.
        ASSERT_EQ(numbers.size(), editor->diagnostics().size()) << when;
        ASSERT_EQ(pairs.size(), numbers.size()) << when;
        for (size_t i = 0; i < numbers.size(); ++i) {
            EXPECT_EQ(pairs[i].first, editor->diagnostics()[i]) << when << ", entry " << i;
            EXPECT_EQ(pairs[i].second, numbers[i]) << when << ", entry " << i;
        }
    };
    // Handed over out of order, from three sources, one on the last line.
    editor->setDiagnostics({problem(39, 40), problem(7, 8), problem(13, 14, V::warning)}, S::server);
    editor->setDiagnostics({problem(19, 24), problem(0, 6)}, S::run);
    editor->setDiagnostics({problem(36, 38, V::info)}, S::analysis);
    expectBeside("merged");
    EXPECT_EQ(editor->problems().lineNumbers(), (std::vector<qsizetype>{0, 0, 1, 2, 4, 4}));
    EXPECT_EQ(editor->problems().runErrorLines(), (std::vector<qsizetype>{0, 2}));
    // Two lines go in before them all: every problem moves down.
    editor->replace({0, 0}, u"-- one\n-- two\n"_s);
    expectBeside("after an edit");
    EXPECT_EQ(editor->problems().runErrorLines(), (std::vector<qsizetype>{2, 4}));
    editor->setLanguage(EditorLanguage::xml);
    // With nothing shown in XML all sizes are 0 and the loop makes no turn, so the emptiness needs
    // its own check below.
    expectBeside("in XML");
    EXPECT_TRUE(editor->problems().lineNumbers().empty());
}

TEST_F(DiagnosticsTest, LocalChecksRunWhenSwitchedOnAndFollowEdits) {
    editor->setText(u"SELECT 'open"_s);
    EXPECT_TRUE(of(S::local).empty());
    editor->setLocalDiagnosticsEnabled(true); // checks at once
    ASSERT_TRUE(waitFor([&] { return !of(S::local).empty(); }));
    // The text is 12 units long, so this appends the closing quote and ends the open string;
    // taking 12..13 out again reopens it.
    editor->replace({12, 12}, u"'"_s);
    ASSERT_TRUE(waitFor([&] { return of(S::local).empty(); }));
    editor->replace({12, 13}, QString());
    ASSERT_TRUE(waitFor([&] { return !of(S::local).empty(); }));
    editor->setLocalDiagnosticsEnabled(false); // clears at once
    EXPECT_TRUE(of(S::local).empty());
    editor->setLanguage(EditorLanguage::xml);
    editor->recheckDiagnostics();
    // An absence can't be waited for: these rounds of the event loop give a late result time to
    // land before the list is read.
    settle();
    EXPECT_TRUE(of(S::local).empty());
}

TEST_F(DiagnosticsTest, AnalysisRunsAtOnceDropsStaleResultsAndStopsAboveTheLimit) {
    int runs = 0;
    editor->setText(u"SELECT 1;"_s);
    editor->setCodeAnalysis([&runs](const QString& text, const std::optional<SchemaSnapshot>&) {
        ++runs;
        auto d = problem(0, 1, SQLDiagnostic::Severity::warning);
        // The message carries the start of the text analysed, which lets the checks below tell
        // which text a shown result belongs to.
        d.message = text.left(20);
        d.ruleID = u"SR0001"_s;
        return std::vector<SQLDiagnostic>{d};
    });
    // An edit before the first result lands: only the result for the new text is shown.
    editor->replace({7, 8}, u"2"_s);
    ASSERT_TRUE(waitFor([&] { return !of(S::analysis).empty(); }));
    settle();
    EXPECT_EQ(of(S::analysis)[0].message, u"SELECT 2;"_s);
    EXPECT_EQ(of(S::analysis)[0].source, S::analysis);

    // Exactly 1,000,000 units are analysed; one more clears the analysis problems at once.
    // In lines, as scripts are: a line this long would be shown read-only, in rows.
    QString big(EditorProblems::maxCheckedLength, u' ');
    for (qsizetype at = 999; at < big.size(); at += 1000)
        big[at] = u'\n';
    // Eight units for eight, so the text stays exactly at the limit.
    big.replace(0, 8, u"SELECT 3"_s);
    editor->setText(big);
    editor->recheckDiagnostics();
    // The result for an earlier text may still be listed, so a non-empty list is not enough. The
    // message holds 20 units, the statement followed by spaces, hence the prefix comparison.
    ASSERT_TRUE(waitFor(
        [&] { return !of(S::analysis).empty() && of(S::analysis)[0].message.startsWith(u"SELECT 3"_s); }));
    editor->replace({big.size(), big.size()}, u" "_s);
    EXPECT_TRUE(of(S::analysis).empty());

    editor->setText(u"SELECT 4;"_s);
    editor->recheckDiagnostics();
    ASSERT_TRUE(waitFor([&] { return !of(S::analysis).empty(); }));
    editor->setCodeAnalysis(nullptr); // none clears at once
    EXPECT_TRUE(of(S::analysis).empty());
    // A lower bound, as the test does not pin down whether the overtaken first text was ever
    // analysed.
    EXPECT_GE(runs, 2);
}

TEST_F(DiagnosticsTest, RuleCommandsOncePerRuleInOrder) {
    editor->setText(u"SELECT * FROM t;\nSELECT 2;"_s);
    std::vector<AnalysisRuleCommand> asked;
    EXPECT_TRUE(editor->menus().analysisCommandItems(7).empty()); // without a handler
    editor->setOnAnalysisCommand([&](const AnalysisRuleCommand& c) { asked.push_back(c); });
    // Offset 7 lies in the first statement, which holds three problems of one rule and one of
    // another; the second statement starts at 17. Each rule there yields a pair of items, disable
    // then explain, so four are expected, not eight.
    auto a1 = problem(7, 8, V::warning), a2 = problem(0, 6, V::warning), a3 = problem(9, 13, V::info),
         b = problem(7, 8, V::warning), other = problem(17, 23, V::warning);
    a1.ruleID = a2.ruleID = a3.ruleID = u"SR0001"_s;
    b.ruleID = u"OR0002"_s;
    other.ruleID = u"OR0099"_s; // another statement
    editor->setDiagnostics({a1, a2, a3, b, other}, S::analysis);
    const auto items = editor->menus().analysisCommandItems(7);
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].title, u"Disable SR0001 in Settings"_s);
    EXPECT_EQ(items[1].title, u"Explain SR0001…"_s);
    EXPECT_EQ(items[2].title, u"Disable OR0002 in Settings"_s);
    EXPECT_EQ(items[3].title, u"Explain OR0002…"_s);
    // Run out of order, so that the commands received show each item bound to its own rule and
    // kind.
    items[3].action();
    items[0].action();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0], (AnalysisRuleCommand{AnalysisRuleCommand::Kind::explain, u"OR0002"_s}));
    EXPECT_EQ(asked[1], (AnalysisRuleCommand{AnalysisRuleCommand::Kind::disable, u"SR0001"_s}));
}

TEST_F(DiagnosticsTest, NavigationSkipsProblemsAtTheCaretAndWraps) {
    editor->setText(u"SELECT a, b, c FROM t;"_s);
    editor->setDiagnostics({problem(7, 8), problem(7, 8, V::warning), problem(10, 11), problem(13, 13)},
                           S::server);
    // Two problems start at the caret; both are skipped, and the next stop is 10. Each stop leaves
    // an empty selection at the problem's start, from which the following call goes on.
    caret(7);
    EXPECT_TRUE(editor->problems().goTo(true));
    EXPECT_EQ(editor->selection(), (TextRange{10, 10}));
    EXPECT_TRUE(editor->problems().goTo(true));
    EXPECT_EQ(editor->selection(), (TextRange{13, 13}));
    EXPECT_EQ(editor->problems().flashedRange(), (TextRange{13, 14})); // an empty problem flashes one unit
    EXPECT_TRUE(editor->problems().goTo(true));                 // wraps
    EXPECT_EQ(editor->selection(), (TextRange{7, 7}));
    EXPECT_TRUE(editor->problems().goTo(false)); // wraps back
    EXPECT_EQ(editor->selection(), (TextRange{13, 13}));
    EXPECT_EQ(beeps(), 0);
}

TEST_F(DiagnosticsTest, NextProblemKeyBeepsWithoutProblemsConsumedInSQLOnly) {
    editor->setText(u"SELECT 1;"_s);
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
    // The key counts as handled even with nothing to go to, and the beep is the only answer.
    EXPECT_TRUE(editor->handleDiagnosticsKey(f2));
    EXPECT_EQ(beeps(), 1);
    editor->setDiagnostics({problem(0, 6)}, S::run);
    // The caret stands inside the sole problem, 0..6, whose start lies behind it, so going forward
    // wraps to 0 without a beep.
    caret(3);
    key(Qt::Key_F2); // through the text view and the keymap
    EXPECT_EQ(editor->selection(), (TextRange{0, 0}));
    EXPECT_EQ(beeps(), 1);
    editor->setLanguage(EditorLanguage::json);
    // Outside SQL the key is left unhandled and silent, free for others to take.
    EXPECT_FALSE(editor->handleDiagnosticsKey(f2));
    EXPECT_EQ(beeps(), 1);
}

} // namespace orvek
