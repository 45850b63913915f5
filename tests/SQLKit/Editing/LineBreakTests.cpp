// The line commands, indent, outdent, comment toggling and the line numbers of the editor's text
// over each way a script breaks its lines: every case is written with LF, run again with each line
// break made CR LF and lone CR (the result and the selection converted alike), and a few scripts
// of mixed breaks show that each line keeps its own.
#include "SQLKit/Diagnostics/SQLDiagnostics.h"
#include "SQLKit/Editing/LineEdits.h"
#include "SQLKit/Lexing/CommentToggler.h"
#include "SQLKit/Lexing/EditorText.h"
#include "SQLKit/Lexing/Indenter.h"
#include "SQLKit/Text/LineEnding.h"

#include <QString>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace orvek::lineBreakTests {

// A text with its selection marked: `|` a caret, `[` and `]` a selection.
struct Marked {
    // The plain script, with the marks taken out.
    QString text;
    // Offsets into `text`, not into the marked string it came from; a caret has start and end
    // equal.
    TextRange selection;
};

// Copies everything but the marks, so a mark's offset is the length of the output when it is met.
// `[a\n]b` gives the text `a\nb` with the selection 0 to 2, and `a\n|b` gives a caret at 2. A
// script that holds `|`, `[` or `]` as its own text can't be written this way, and one with no
// mark leaves both ends at -1.
Marked unmarked(const QString& marked) {
    Marked out;
    qsizetype start = -1;
    qsizetype end = -1;
    for (const QChar c : marked) {
        if (c == u'|') {
            start = end = out.text.size();
        } else if (c == u'[') {
            start = out.text.size();
        } else if (c == u']') {
            end = out.text.size();
        } else {
            out.text += c;
        }
    }
    out.selection = {start, end};
    return out;
}

// The marked LF text with every break made `ending`, the selection where it lands.
Marked converted(const QString& lfMarked, LineEnding ending) {
    // The marks come out first, because their offsets count LF breaks and `offset` carries them
    // over to the new text. With CR LF, `a\n|b` becomes `a\r\nb` and its caret moves from 2 to 3.
    const Marked lf = unmarked(lfMarked);
    const LineEndedText text(lf.text, ending);
    return {text.text(), {text.offset(lf.selection.start), text.offset(lf.selection.end)}};
}

// Puts the marks back and spells out the breaks, so one string comparison covers text and
// selection together and a failure shows which break differs.
std::string shown(const QString& text, TextRange selection) {
    QString out = text;
    // The end mark goes in before the start mark: inserting at the start first would shift the end
    // by one. The breaks are escaped last for the same reason, since `\n` spelled out takes two
    // characters and the offsets count one.
    out.insert(selection.end, selection.isEmpty() ? u"|"_s : u"]"_s);
    if (!selection.isEmpty()) out.insert(selection.start, u'[');
    return out.replace(u"\r"_s, u"\\r"_s).replace(u"\n"_s, u"\\n"_s).toStdString();
}

const LineEnding everyEnding[] = {LineEnding::lf, LineEnding::crLf, LineEnding::cr};

using LineCommand = std::function<std::optional<TextEdit>(const QString&, TextRange, LineEnding)>;

// Takes the script's ending because a copy of the last line needs a break that the line itself
// lacks: `c` at the end of `a\nb\n|c` becomes `c\n|c`. The other commands here leave the ending
// unused and work with the breaks already in the text.
const LineCommand duplicateLine = [](const QString& t, TextRange s, LineEnding e) {
    return std::optional(LineEdits::duplicate(t, s, e));
};
const LineCommand deleteLine = [](const QString& t, TextRange s, LineEnding) {
    return std::optional(LineEdits::deleteLines(t, s));
};
const LineCommand moveUp = [](const QString& t, TextRange s, LineEnding) {
    return LineEdits::moveLines(t, s, true);
};
const LineCommand moveDown = [](const QString& t, TextRange s, LineEnding) {
    return LineEdits::moveLines(t, s, false);
};
const LineCommand join = [](const QString& t, TextRange s, LineEnding) { return LineEdits::joinLines(t, s); };

struct LineCommandCase {
    const char* name;
    // Refers to one of the command objects above, which live as long as the program, so a case
    // holds no copy.
    const LineCommand& command;
    QString before;
    // Empty: the command does nothing (and beeps).
    QString after;
};

// Runs one case. No `after` means that the command must return no edit; otherwise the edit is
// applied to `before` and compared along with its selection.
void expectLineCommand(const LineCommandCase& c, const Marked& before, const std::optional<Marked>& after,
                       LineEnding ending, const char* in) {
    const auto edit = c.command(before.text, before.selection, ending);
    if (!after) {
        EXPECT_FALSE(edit) << c.name << ", " << in;
        return;
    }
    // Guards the dereferences below. A failed ASSERT returns from this function alone, so the
    // caller's loop still goes on to its next case.
    ASSERT_TRUE(edit) << c.name << ", " << in;
    EXPECT_EQ(shown(edit->applied(before.text), edit->selection), shown(after->text, after->selection))
        << c.name << ", " << in << ": " << shown(before.text, before.selection);
}

TEST(LineBreakEdits, LineCommandsWorkOnLinesAsTheScriptBreaksThem) {
    // Carets and selections are part of what is expected. Deleting the last line takes the break
    // before it, as none follows: `a\n|b` leaves `a|`. Joining turns the break and the next line's
    // indentation into one blank and puts the caret after the joined text; an empty line between
    // adds no second blank, so `[a\n\nb\n]c` gives `a b|\nc`.
    const LineCommandCase cases[] = {
        {"duplicate a line", duplicateLine, u"a\n|b\nc"_s, u"a\nb\n|b\nc"_s},
        {"duplicate the last line", duplicateLine, u"a\nb\n|c"_s, u"a\nb\nc\n|c"_s},
        {"duplicate the selection", duplicateLine, u"x[a\nb]y"_s, u"xa\nb[a\nb]y"_s},
        // A selection ending at a line start is whole lines: the copy goes after them, never glued
        // onto the last one.
        {"duplicate lines ending at a line start", duplicateLine, u"[a\nb\n]c\n"_s, u"a\nb\n[a\nb\n]c\n"_s},
        {"duplicate from inside a line to a line start", duplicateLine, u"x[a\nb\n]c"_s,
         u"xa\nb\nx[a\nb\n]c"_s},
        {"duplicate lines up to the text's end", duplicateLine, u"[a\nb\n]"_s, u"a\nb\n[a\nb\n]"_s},
        {"delete the last line", deleteLine, u"a\n|b"_s, u"a|"_s},
        {"delete the first line", deleteLine, u"|a\nb"_s, u"|b"_s},
        {"delete a selection ending at a line start", deleteLine, u"[a\n]b\nc"_s, u"|b\nc"_s},
        {"delete the last line after an empty one", deleteLine, u"a\n\n|b"_s, u"a\n|"_s},
        {"move down past the last line", moveDown, u"|a\nb"_s, u"b\n|a"_s},
        {"move down", moveDown, u"a\n|b\nc\n"_s, u"a\nc\n|b\n"_s},
        {"move two lines down past the last", moveDown, u"[a\nb]\nc"_s, u"c\n[a\nb]"_s},
        {"move the last line down", moveDown, u"a\n|b"_s, u""_s},
        {"move the last line up", moveUp, u"a\nb\n|c"_s, u"a\n|c\nb"_s},
        {"move up", moveUp, u"a\n|b\nc"_s, u"|b\na\nc"_s},
        {"move the first line up", moveUp, u"|a\nb"_s, u""_s},
        {"join with the next line", join, u"  sel|ect\n    1\n"_s, u"  select 1|\n"_s},
        {"join into the last line", join, u"|a\n  b"_s, u"a b|"_s},
        {"join the selected lines", join, u"[a\n\nb\n]c\n"_s, u"a b|\nc\n"_s},
        {"join the last line", join, u"a\n|b"_s, u""_s},
    };
    for (const LineCommandCase& c : cases)
        for (const LineEnding ending : everyEnding) {
            // An empty `after` can stand for "no edit" because an expected text carries at least
            // its caret mark, even when the text itself would be empty.
            const std::optional<Marked> after =
                c.after.isEmpty() ? std::nullopt : std::optional(converted(c.after, ending));
            // The label's temporary string lives until the end of this full expression, so the
            // pointer stays valid throughout the call.
            expectLineCommand(c, converted(c.before, ending), after, ending,
                              LineEndings::text(ending).toString().toStdString().c_str());
        }

    // Mixed breaks: each line moves with its own; one the command writes is the script's.
    const struct {
        // `after` must be filled in here: the loop below passes it on as an expected result and
        // doesn't read an empty one as "does nothing".
        LineCommandCase c;
        // The script's own ending, handed to the command whatever breaks its lines have.
        // Duplicating `c` in `a\nb\r\n|c` writes CR LF, while duplicating the lone CR line `a`
        // repeats its CR.
        LineEnding ending;
    } mixed[] = {
        {{"move a CR LF line down past an LF one", moveDown, u"|a\r\nb\nc"_s, u"b\n|a\r\nc"_s},
         LineEnding::lf},
        {{"move a CR LF line down past the last", moveDown, u"a\n|b\r\nc"_s, u"a\nc\r\n|b"_s},
         LineEnding::lf},
        {{"move the last line up past an LF one", moveUp, u"a\r\nb\n|c"_s, u"a\r\n|c\nb"_s},
         LineEnding::crLf},
        {{"move a lone CR line down past a CR LF one", moveDown, u"|a\r\r\nb"_s, u"\r\n|a\rb"_s},
         LineEnding::crLf},
        {{"duplicate the last line in a CR LF script", duplicateLine, u"a\nb\r\n|c"_s, u"a\nb\r\nc\r\n|c"_s},
         LineEnding::crLf},
        {{"duplicate a lone CR line", duplicateLine, u"|a\rb\r\n"_s, u"a\r|a\rb\r\n"_s}, LineEnding::crLf},
        {{"delete the last line after a CR LF", deleteLine, u"a\nb\r\n|c"_s, u"a\nb|"_s}, LineEnding::lf},
        {{"delete a lone CR line", deleteLine, u"a\r\n|b\rc"_s, u"a\r\n|c"_s}, LineEnding::crLf},
        {{"join lines of three breaks", join, u"[a\r\nb\nc\r]d"_s, u"a b c|\rd"_s}, LineEnding::crLf},
    };
    for (const auto& m : mixed) {
        // Only the marks are removed, so the breaks stay mixed as written.
        const Marked before = unmarked(m.c.before);
        expectLineCommand(m.c, before, unmarked(m.c.after), m.ending, "mixed");
    }
}

using LinesCommand = std::function<TextEdit(const QString&, TextRange)>;

TEST(LineBreakEdits, IndentOutdentAndCommentKeepEachLinesBreak) {
    // These commands take no ending, since they change the start of lines and add no break.
    const LinesCommand indent = [](const QString& t, TextRange s) { return Indenter::indent(t, s, u"\t"); };
    const LinesCommand outdent = [](const QString& t, TextRange s) { return Indenter::outdent(t, s, u"  "); };
    const LinesCommand comment = [](const QString& t, TextRange s) { return CommentToggler::toggle(t, s); };
    // An empty line gets no indent, and a line that the selection merely reaches the start of is
    // left alone, as `c` is in `[a\nb\n]c`. Outdenting by two blanks also takes a single tab, and
    // removes just two of the three blanks before `b`. Comment marks go at the line's very start,
    // ahead of its indentation.
    const struct {
        const char* name;
        const LinesCommand& command;
        QString before;
        QString after;
    } cases[] = {
        {"indent", indent, u"[a\n\nb]\nc"_s, u"[\ta\n\n\tb]\nc"_s},
        {"indent the last line", indent, u"a\n[b\nc]"_s, u"a\n[\tb\n\tc]"_s},
        {"indent lines ending in a break", indent, u"[a\nb\n]c"_s, u"[\ta\n\tb\n]c"_s},
        {"indent lines ending in a line's text", indent, u"[a\nb]\nc"_s, u"[\ta\n\tb]\nc"_s},
        {"outdent", outdent, u"x\n[\ta\n   b]\nc"_s, u"x\n[a\n b]\nc"_s},
        {"comment", comment, u"[select 1\n  select 2]\n"_s, u"[-- select 1\n--   select 2]\n"_s},
        {"uncomment", comment, u"[-- a\n-- b]"_s, u"[a\nb]"_s},
        {"comment lines ending in a break", comment, u"[a\nb\n]c"_s, u"[-- a\n-- b\n]c"_s},
        {"uncomment lines ending in a break", comment, u"[-- a\n-- b\n]c\n"_s, u"[a\nb\n]c\n"_s},
        {"comment up to the text's end after a break", comment, u"a\n[b\n]"_s, u"a\n[-- b\n]"_s},
    };
    for (const auto& c : cases)
        for (const LineEnding ending : everyEnding) {
            // Both sides are converted, so the expected selection is measured in the same breaks
            // as the result's.
            const Marked before = converted(c.before, ending);
            const Marked after = converted(c.after, ending);
            const TextEdit result = c.command(before.text, before.selection);
            EXPECT_EQ(shown(result.applied(before.text), result.selection),
                      shown(after.text, after.selection))
                << c.name << ", " << LineEndings::text(ending).toString().toStdString();
        }
    const Marked mixed = unmarked(u"[a\r\nb\rc\n]d"_s);
    const TextEdit indenting = Indenter::indent(mixed.text, mixed.selection, u"\t");
    const QString indented = indenting.applied(mixed.text);
    // The selection ran from 0 to 7, the start of `d`. Three lines gain a tab, which moves its end
    // to 10 and leaves `d` as it was.
    EXPECT_EQ(shown(indented, indenting.selection), shown(u"\ta\r\n\tb\r\tc\nd"_s, {0, 10}));
    // Outdenting by the same tab must give back the exact text, each of the three kinds of break
    // included.
    EXPECT_EQ(Indenter::outdent(indented, indenting.selection, u"\t").applied(indented), mixed.text);
}

TEST(LineBreakEdits, LinesAreCountedAtEveryBreak) {
    // Line n starts at starts[n].
    const QString lf = u"a\nbc\n\nd"_s;
    // Offsets in the LF text: `a` at 0, `bc` at 2, the empty line at 5 and `d` at 6. With CR LF
    // they become 0, 3, 7 and 9.
    const std::vector<qsizetype> lfStarts{0, 2, 5, 6};
    for (const LineEnding ending : everyEnding) {
        const LineEndedText text(lf, ending);
        const QString& t = text.text();
        const std::string name = LineEndings::text(ending).toString().toStdString();
        for (size_t line = 0; line < lfStarts.size(); ++line) {
            const qsizetype start = text.offset(lfStarts[line]);
            EXPECT_EQ(EditorText::offset(qsizetype(line), t), start) << name << " line " << line;
            EXPECT_EQ(EditorText::line(start, t), qsizetype(line)) << name << " line " << line;
            // The last unit of the line, its break's included, is still on it.
            const qsizetype next = line + 1 < lfStarts.size() ? text.offset(lfStarts[line + 1]) : t.size();
            // A last line with no text would have no unit of its own, and `next - 1` would then
            // fall on the line before it.
            if (next > start) {
                EXPECT_EQ(EditorText::line(next - 1, t), qsizetype(line)) << name << " line " << line;
            }
        }
        // A line number past the last one gives the end of the text.
        EXPECT_EQ(EditorText::offset(9, t), t.size()) << name;
        EXPECT_EQ(EditorText::line(t.size(), t), 3) << name;

        // A server's line number names the same line in each script.
        const auto errors = SQLDiagnostics::lineErrors(t, {{1, u"one"_s}, {3, u"three"_s}, {2, u"blank"_s}},
                                                       SQLDiagnostic::Source::server);
        // Stops the test before the indexing below if an error is lacking. Lines count from 0
        // here, so 1 is `bc`, and the results keep the order given, not the order of the lines.
        ASSERT_EQ(errors.size(), 3u) << name;
        EXPECT_EQ(t.mid(errors[0].range.start, errors[0].range.length()), u"bc"_s) << name;
        EXPECT_EQ(t.mid(errors[1].range.start, errors[1].range.length()), u"d"_s) << name;
        // A blank line's error goes up to the nearest line with text.
        EXPECT_EQ(t.mid(errors[2].range.start, errors[2].range.length()), u"bc"_s) << name;
    }
    // Mixed: CR LF is one break, CR and LF one each.
    const QString mixed = u"a\r\nb\rc\nd\n\re"_s;
    // The lines start at 0, 3, 5, 7, 9 and 10. The LF and CR before `e` are two breaks, in that
    // order, with an empty line between them.
    EXPECT_EQ(EditorText::line(mixed.size(), mixed), 5);
    EXPECT_EQ(EditorText::offset(2, mixed), 5);
    EXPECT_EQ(EditorText::offset(5, mixed), 10);
    EXPECT_EQ(EditorText::line(2, mixed), 0); // between the CR and the LF of a CR LF
    // The range covers whole lines with their breaks: a caret at 4, before the CR that ends `b`,
    // gives 3 to 5.
    EXPECT_EQ(EditorText::lines({4, 4}, mixed), (TextRange{3, 5}));
    EXPECT_EQ(EditorText::lines({2, 2}, mixed), (TextRange{0, 3}));
    // From 1, inside the first line, to 6, before the LF that ends `c`: three whole lines, 0 to 7.
    EXPECT_EQ(EditorText::lines({1, 6}, mixed), (TextRange{0, 7}));
}

} // namespace orvek::lineBreakTests
