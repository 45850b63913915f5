/*
 * Checks the T-SQL batch built from a list of row changes, the refusals that come before it, and
 * the queries that read rows back. Each build or reread test describes a table as an EditTarget,
 * passes in changes or key values and compares the script text or the structured error.
 * failedChange works the other way and reads a change number out of an error message. Positions in
 * DataEditError count from 0, while the script and its messages count changes from 1.
 */
#include "SQLKit/DataEdit/DataEditScript.h"
#include "SQLKit/SQLKitTestValues.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace orvek;
using namespace orvek::testing;
using namespace Qt::Literals::StringLiterals;

namespace {

// The names hold “]” and “'” to exercise both kinds of quoting. Id is an identity column and Total
// a computed one, so the server writes both; Notes and Doc have types that “=” can't compare. It
// returns a fresh copy, which a test may alter freely.
EditTarget editedOrders() {
    return EditTarget{u"Sa]les"_s,
                      u"Order's"_s,
                      {{u"Id"_s, u"int"_s, false, true},
                       {u"Name"_s, u"nvarchar(50)"_s},
                       {u"Price"_s, u"decimal(10,2)"_s},
                       {u"Notes"_s, u"ntext"_s},
                       {u"Doc"_s, u"xml"_s},
                       {u"Total"_s, u"money"_s, true, false, true}},
                      {u"Id"_s},
                      false};
}

} // namespace

TEST(DataEditScript, GoldenBatch) {
    // The changes include values the server writes itself: Total in the update, Id in the first
    // insert, and nothing but Total in the last one. That last insert still builds, whereas an
    // update of Total alone is refused in the Checks test. The deleted row carries ntext and xml
    // values, and these don't stop the batch either.
    const std::vector<RowChange> changes = {
        RowChange::update({{u"Id"_s, intCell(7)},
                           {u"Name"_s, textCell(u"Old"_s)},
                           {u"Price"_s, textCell(u"1.50"_s)},
                           {u"Notes"_s, textCell(u"n"_s)}},
                          {{u"Name"_s, textCell(u"O'Brien"_s)}, {u"Total"_s, intCell(3)}}),
        RowChange::insert(
            {{u"Id"_s, intCell(99)}, {u"Name"_s, textCell(u"New --*/"_s)}, {u"Price"_s, textCell(u"2"_s)}}),
        RowChange::remove({{u"Id"_s, intCell(8)},
                           {u"Name"_s, CellValue::null()},
                           {u"Price"_s, textCell(u"3.25"_s)},
                           {u"Notes"_s, textCell(u"never compared"_s)},
                           {u"Doc"_s, textCell(u"<a/>"_s)}}),
        RowChange::insert({{u"Total"_s, intCell(1)}}),
    };
    const auto batch = DataEditScript::build(editedOrders(), changes);
    ASSERT_TRUE(batch) << batch.error().description().toStdString();
    // Compares the whole script, spacing included, so any change to the generated text needs the
    // fixture changed with it.
    EXPECT_EQ(*batch, dataEditFixture(u"grid-edit-batch.sql"_s));
}

TEST(DataEditScript, Checks) {
    const EditTarget keyless{u"dbo"_s, u"T"_s, {{u"a"_s, u"int"_s}}, {}, true};
    // This target has no key either, so the answer shows that the empty list is checked first.
    EXPECT_EQ(DataEditScript::build(keyless, {}).error().message, u"There are no changes to apply."_s);
    EXPECT_EQ(DataEditScript::build(keyless, {RowChange::insert({})}).error().message,
              u"The table has no primary or unique key."_s);
    EditTarget missing = editedOrders();
    // Column names are matched exactly: “ID” doesn't find the column “Id”.
    missing.key = {u"ID"_s};
    EXPECT_EQ(DataEditScript::build(missing, {RowChange::insert({})}).error(),
              (DataEditError{std::nullopt, u"ID"_s, u"The key column isn't in the table."_s}));

    EditTarget phone{u"dbo"_s, u"P"_s, {{u"Ph"_s, u"dbo.Phone"_s}, {u"N"_s, u"int"_s}}, {u"Ph"_s}, false};
    // An unsupported key type is refused even for an insert, which has no existing row to find by
    // key.
    EXPECT_EQ(DataEditScript::build(phone, {RowChange::insert({{u"N"_s, intCell(1)}})}).error(),
              (DataEditError{std::nullopt, u"Ph"_s, u"Unsupported key type \u201Cdbo.Phone\u201D."_s}));
    EXPECT_FALSE(DataEditScript::build(phone, {RowChange::remove({{u"Ph"_s, textCell(u"x"_s)}})}).has_value())
        << "a dbo.Phone key can't be compared";
    // Every key name is checked against the columns before any key type.
    EditTarget both = phone;
    both.key = {u"Ph"_s, u"Gone"_s};
    EXPECT_EQ(DataEditScript::build(both, {RowChange::insert({})}).error(),
              (DataEditError{std::nullopt, u"Gone"_s, u"The key column isn't in the table."_s}));
    phone.columns[0].type = u"varchar(20)"_s;
    // The same insert passes once the key is a varchar, so the type alone caused the refusal
    // above.
    EXPECT_TRUE(DataEditScript::build(phone, {RowChange::insert({{u"N"_s, intCell(1)}})}).has_value());

    // The update of only server-written columns.
    EXPECT_EQ(DataEditScript::build(editedOrders(),
                                    {RowChange::insert({}),
                                     RowChange::update({{u"Id"_s, intCell(1)}}, {{u"Total"_s, intCell(2)}})})
                  .error(),
              (DataEditError{1, std::nullopt, u"Nothing to update."_s}));
    // The original values lack Id, and without it the WHERE clause couldn't pick out the row.
    EXPECT_EQ(DataEditScript::build(editedOrders(), {RowChange::update({}, {{u"Name"_s, textCell(u"x"_s)}})})
                  .error(),
              (DataEditError{0, u"Id"_s, u"The row's key value is missing."_s}));
    // The literal's own message is carried through, and position 0 is shown as “change 1”.
    EXPECT_EQ(
        DataEditScript::build(
            editedOrders(), {RowChange::update({{u"Id"_s, intCell(1)}}, {{u"Price"_s, textCell(u"1,5"_s)}})})
            .error()
            .description(),
        u"change 1, column [Price]: \u201C1,5\u201D isn't a decimal number (digits and one \u201C.\u201D, no "
        u"separators)"_s);
}

TEST(DataEditScript, RowversionGuardsAndKeyless) {
    const EditTarget versioned{u"dbo"_s,
                               u"V"_s,
                               {{u"K"_s, u"int"_s}, {u"A"_s, u"int"_s}, {u"rv"_s, u"rowversion"_s}},
                               {u"K"_s},
                               false};
    // The length is given for the rowversion bytes because a C string would end at the first zero.
    const auto batch = DataEditScript::build(
        versioned, {RowChange::update({{u"K"_s, CellValue::null()},
                                       {u"A"_s, intCell(1)},
                                       {u"rv"_s, CellValue::ofBytes(QByteArray("\0\0\0\0\0\0\0\x01", 8))}},
                                      {{u"A"_s, intCell(2)}})});
    ASSERT_TRUE(batch);
    // The key and the rowversion are the whole guard: the old value of A isn't compared, since any
    // update of the row changes rv. The NULL key turns into IS NULL.
    EXPECT_TRUE(batch->contains(
        u"    UPDATE [dbo].[V] SET [A] = 2\n    WHERE [K] IS NULL AND [rv] = 0x0000000000000001;\n"_s))
        << batch->toStdString();
    EXPECT_FALSE(batch->contains(u"@inserted"_s));

    // Without a real key, the key list names every column and the last flag is set, so rows are
    // found by their values.
    const EditTarget keyless{
        u"dbo"_s, u"L"_s, {{u"a"_s, u"int"_s}, {u"b"_s, u"varchar(5)"_s}}, {u"a"_s, u"b"_s}, true};
    const auto del = DataEditScript::build(
        keyless, {RowChange::remove({{u"a"_s, intCell(1)}, {u"b"_s, textCell(u"x"_s)}})});
    ASSERT_TRUE(del);
    EXPECT_TRUE(del->contains(u"SET @change = N'Change 1 (delete row matched on its values)';"_s));
    EXPECT_TRUE(del->contains(u"THROW 50001, N'The table has no key, and the row''s values matched"_s));

    // One SELECT is written per row, in the order given. TOP (1) matters without a key, as several
    // rows may hold the same values. The column “b]” isn't in the target, so the select list is
    // quoted but not looked up.
    const auto reread = DataEditScript::reread(keyless, {u"a"_s, u"b]"_s},
                                               {{{u"a"_s, intCell(1)}, {u"b"_s, textCell(u"x"_s)}},
                                                {{u"a"_s, intCell(2)}, {u"b"_s, CellValue::null()}}});
    ASSERT_TRUE(reread);
    EXPECT_EQ(*reread, u"SELECT TOP (1) [a], [b]]] FROM [dbo].[L] WHERE [a] = 1 AND [b] = 'x';\n"
                       u"SELECT TOP (1) [a], [b]]] FROM [dbo].[L] WHERE [a] = 2 AND [b] IS NULL;\n"_s);
    // No rows gives an empty script, where build treats an empty change list as an error.
    EXPECT_EQ(DataEditScript::reread(keyless, {u"a"_s}, {}).value(), u""_s);
    // The second row has no value for b, and that fails the whole call although the first row is
    // complete.
    const auto lost = DataEditScript::reread(
        keyless, {u"a"_s}, {{{u"a"_s, intCell(1)}, {u"b"_s, textCell(u"x"_s)}}, {{u"a"_s, intCell(1)}}});
    ASSERT_FALSE(lost);
    EXPECT_EQ(std::get<DataEditError>(lost.error()),
              (DataEditError{1, u"b"_s, u"The row's key value is missing."_s}));
    const EditTarget texty{u"dbo"_s, u"X"_s, {{u"d"_s, u"xml"_s}}, {u"d"_s}, false};
    const auto bad = DataEditScript::reread(texty, {u"d"_s}, {{{u"d"_s, textCell(u"<a/>"_s)}}});
    ASSERT_FALSE(bad);
    // The error is a variant: a missing key value gives DataEditError, a value that can't be
    // compared gives DataEditValueError. std::get throws if the other one is held.
    EXPECT_EQ(std::get<DataEditValueError>(bad.error()).message, u"xml values can't be compared"_s);
}

TEST(DataEditScript, FailedChange) {
    // The number returned is the one in the label, counted from 1. The capital C and the bracket
    // after the number are both needed, and a number too large for a 32-bit int gives no result.
    EXPECT_EQ(DataEditScript::failedChange(u"Change 12 (insert): Violation of PRIMARY KEY"), 12);
    EXPECT_EQ(DataEditScript::failedChange(u"Change 3: x"), std::nullopt);
    EXPECT_EQ(DataEditScript::failedChange(u"change 3 (insert)"), std::nullopt);
    EXPECT_EQ(DataEditScript::failedChange(u"Change 99999999999 (insert)"), std::nullopt);
}
