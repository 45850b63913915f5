/*
 * Covers the quick fix that inserts a DECLARE for undeclared T-SQL variables: reading the name out
 * of a server message, offering fixes at a caret, and making a fix for given names. The helpers
 * place the caret by searching the text, pass on freshly made tokens and apply the resulting edit,
 * so that whole texts can be compared. The new statement goes before the first statement of the
 * variable's batch, with the same indentation.
 */
#include "SQLKit/Editing/DeclareVariableFix.h"

#include "SQLKit/Lexing/Lexer.h"

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

QString applied(const QString& text, const QuickFix& fix) {
    QString out = text;
    out.replace(fix.edit.range.start, fix.edit.range.length(), fix.edit.replacement);
    return out;
}

// `at` has to occur in the text. Otherwise indexOf gives -1 and the caret lands near the start
// without any failure here.
std::vector<QuickFix> fixesAt(const QString& text, const QString& at, qsizetype delta = 1) {
    const qsizetype caret = text.indexOf(at) + delta;
    return DeclareVariableFix::fixes(text, caret, Lexer::tokenize(text), std::nullopt);
}

} // namespace

TEST(DeclareVariableFix, MessageNames) {
    EXPECT_EQ(DeclareVariableFix::variable(u"Must declare the scalar variable \"@CustomerId\"."_s),
              u"@CustomerId"_s);
    EXPECT_EQ(DeclareVariableFix::variable(u"Msg 1087: Must declare the table variable \"@t\"."_s), u"@t"_s);
    // The wording is matched with its case, must say scalar or table, and the quoted name must
    // begin with @.
    EXPECT_FALSE(DeclareVariableFix::variable(u"must declare the scalar variable \"@x\""_s));
    EXPECT_FALSE(DeclareVariableFix::variable(u"Must declare the variable \"@x\""_s));
    EXPECT_FALSE(DeclareVariableFix::variable(u"Must declare the scalar variable \"x\""_s));
}

TEST(DeclareVariableFix, SingleVariable) {
    const QString text = u"SELECT * FROM t WHERE id = @id"_s;
    const auto fixes = fixesAt(text, u"@id"_s);
    ASSERT_EQ(fixes.size(), 1u);
    const QuickFix& f = fixes[0];
    EXPECT_EQ(f.title, u"Declare @id nvarchar(4000)"_s);
    EXPECT_EQ(f.edit.range, (TextRange{0, 0}));
    EXPECT_EQ(f.edit.replacement, u"DECLARE @id nvarchar(4000) = ;\n"_s);
    EXPECT_EQ(f.edit.replacement.size(), 31);
    // Between the space after the equals sign and the semicolon, where the value is to be typed:
    // 31 characters less the semicolon and the line break.
    EXPECT_EQ(f.caret, 29);
    EXPECT_TRUE(f.lightsBulb);
    EXPECT_FALSE(f.disabledReason);
}

TEST(DeclareVariableFix, PlacementAndAll) {
    const QString indented = u"\tSELECT @a"_s;
    EXPECT_EQ(applied(indented, fixesAt(indented, u"@a"_s).at(0)),
              u"\tDECLARE @a nvarchar(4000) = ;\n\tSELECT @a"_s);

    const QString batches = u"SELECT 1\nGO\n-- c\n  SELECT @b\n"_s;
    const auto second = fixesAt(batches, u"@b"_s);
    ASSERT_EQ(second.size(), 1u);
    // The comment stays above the declaration, since the insertion goes to the first statement and
    // not to the line after GO.
    EXPECT_EQ(applied(batches, second[0]),
              u"SELECT 1\nGO\n-- c\n  DECLARE @b nvarchar(4000) = ;\n  SELECT @b\n"_s);

    const QString three = u"SELECT @x, @Y, @z"_s;
    const auto both = fixesAt(three, u"@Y"_s, 2);
    // The variable at the caret comes first, then the fix for all of them in the order of the
    // text. With a single undeclared variable the second would repeat the first and isn't offered.
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].title, u"Declare @Y nvarchar(4000)"_s);
    EXPECT_EQ(both[1].title, u"Declare all undeclared variables (3)"_s);
    EXPECT_EQ(
        both[1].edit.replacement,
        u"DECLARE @x nvarchar(4000) = ;\nDECLARE @Y nvarchar(4000) = ;\nDECLARE @z nvarchar(4000) = ;\n"_s);

    // Spelled as the text writes it.
    const auto fix = DeclareVariableFix::fix({u"@Y"_s.toLower()}, three, 0, std::nullopt);
    ASSERT_TRUE(fix);
    EXPECT_EQ(fix->title, u"Declare @Y nvarchar(4000)"_s);
    // Caret past the last batch: fix still works, fixes offers at most one.
    EXPECT_TRUE(DeclareVariableFix::fix({u"@x"_s}, u"SELECT @x\nGO\n\n\n"_s, 99, std::nullopt));
}

// The first variable is declared already, and @@ROWCOUNT belongs to the server. In the third text
// a DECLARE in front wouldn't help: CREATE PROCEDURE must begin its batch, and the procedure's
// body can't see variables from outside.
TEST(DeclareVariableFix, NothingToDeclare) {
    for (const char* text :
         {"DECLARE @v int; SELECT @v", "SELECT @@ROWCOUNT", "CREATE PROCEDURE p AS SELECT @v"})
        EXPECT_TRUE(fixesAt(QString::fromUtf8(text), u"@"_s, 2).empty()) << text;
    EXPECT_TRUE(fixesAt(u"SELECT 1"_s, u"1"_s).empty());
}
