/*
 * Checks the cell editor's rules directly on the model: which text can be saved, which is valid,
 * and which cells should open in the dialog at all. Editing only stores the text, validate records
 * a verdict and a problem, and format rewrites the text, so the tests call these as separate steps
 * and read the state after each.
 */
#include "AppLogic/DataTools/CellEditorModel.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

TEST(CellEditorModel, StartsUnchangedUnvalidatedAndNullNeedsEditing) {
    // The last flag is true for both models here, yet only the one whose third flag is also true
    // offers NULL. Without that third flag even changed text can't be saved.
    CellEditorModel readOnly(u"Doc, row 3"_s, u"{}"_s, false, false, true);
    EXPECT_FALSE(readOnly.allowsNull());
    readOnly.setText(u"changed"_s);
    EXPECT_FALSE(readOnly.canSave());

    CellEditorModel model(u"Doc, row 3"_s, u"abc"_s, true, false, true);
    EXPECT_TRUE(model.allowsNull());
    EXPECT_FALSE(model.isChanged());
    EXPECT_FALSE(model.canSave());
    EXPECT_FALSE(model.problem());
    EXPECT_FALSE(model.isValid());
    EXPECT_TRUE(model.validate()) << "plain text is always valid";
    EXPECT_FALSE(model.problem());
}

TEST(CellEditorModel, KindsOfText) {
    EXPECT_EQ(CellEditorModel::kind(u"   [1, 2]"), CellEditorModel::Kind::json);
    EXPECT_EQ(CellEditorModel::kind(u"\n<a/>"), CellEditorModel::Kind::xml);
    EXPECT_EQ(CellEditorModel::kind(u""), CellEditorModel::Kind::text);
    EXPECT_EQ(CellEditorModel::kind(u"letters"), CellEditorModel::Kind::text);
    // The fourth flag marks an XML column and outranks the text: the leading brace would otherwise
    // make this JSON.
    CellEditorModel xml(u"x"_s, u"{\"a\": 1} <b>"_s, true, true, false);
    EXPECT_EQ(xml.kind(), CellEditorModel::Kind::xml);
    EXPECT_FALSE(xml.validate());
    ASSERT_TRUE(xml.problem());
    EXPECT_TRUE(xml.problem()->startsWith(u"Not well-formed XML: "_s)) << xml.problem()->toStdString();
}

TEST(CellEditorModel, BrokenJsonOutsideAnXmlColumnCanBeKeptButXmlMustBeWellFormed) {
    CellEditorModel json(u"j"_s, u"{}"_s, true, false, false);
    QSignalSpy problems(&json, &CellEditorModel::problemChanged);
    json.setText(u"{\"a\": "_s);
    EXPECT_TRUE(json.canSave());
    EXPECT_FALSE(json.validate());
    ASSERT_TRUE(json.problem());
    EXPECT_TRUE(json.problem()->startsWith(u"Not valid JSON: "_s));
    EXPECT_FALSE(json.validate());
    EXPECT_EQ(problems.count(), 1) << "notified only on change";
    json.setText(u"{\"a\":1}"_s);
    EXPECT_FALSE(json.isValid()) << "editing does not validate";
    EXPECT_TRUE(json.format());
    EXPECT_NE(json.text(), u"{\"a\":1}"_s);
    const QString pretty = json.text();
    EXPECT_TRUE(json.format());
    EXPECT_EQ(json.text(), pretty) << "already pretty";

    // For an XML column canSave follows each edit without a validate call, while the broken JSON
    // above stayed savable.
    CellEditorModel xml(u"x"_s, u"<a/>"_s, true, true, true);
    xml.setText(u"<a>"_s);
    EXPECT_FALSE(xml.canSave());
    xml.setText(u"<a>b</a>"_s);
    EXPECT_TRUE(xml.canSave());
}

TEST(CellEditorModel, WhichCellsPreferTheDialog) {
    const QString letters120(120, u'a');
    struct Case {
        QString text;
        std::optional<QString> type;
        bool dialog;
    };
    // Types match in any letter case and with a space before the length. Text length alone decides
    // only past 120 characters, so 121 letters prefer the dialog and 120 don't.
    const Case cases[] = {
        {u"a"_s, u"XML"_s, true},
        {u"a"_s, u"nvarchar(max)"_s, true},
        {u"a"_s, u"varchar (MAX)"_s, true},
        {u"a"_s, u"text"_s, true},
        {u"a"_s, u"NTEXT"_s, true},
        {letters120 + u'a', u"int"_s, true},
        {letters120, u"int"_s, false},
        {u"a\nb"_s, u"int"_s, true},
        {u"{x"_s, u"int"_s, true},
        {u"plain"_s, std::nullopt, false},
        // 121 code units but 120 characters: the combining accent belongs to its letter.
        {QString(59, u'a') + QString(61, u'e') + u"\u0301"_s, std::nullopt, false},
    };
    for (const Case& c : cases) {
        std::optional<QStringView> type;
        // The view borrows the case's own string, which outlives the call; a missing type stays
        // nullopt.
        if (c.type) type = QStringView(*c.type);
        EXPECT_EQ(CellEditorModel::prefersDialog(c.text, type), c.dialog) << c.text.left(20).toStdString();
    }
}
