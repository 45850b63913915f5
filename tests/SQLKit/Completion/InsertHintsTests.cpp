/*
 * Checks which value in an INSERT statement is labelled with which column name. Each hint is
 * turned into short readable text by cutting the source at the hint's offset, so a case verifies
 * both the column and the position.
 */
#include "SQLKit/Completion/InsertHints.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// "column@value text" for each hint.
QStringList hints(const char* source) {
    const QString text = QString::fromUtf8(source);
    QStringList out;
    for (const InsertHint& h : InsertHints::hints(text)) {
        // The search starts one past the offset, so the piece has at least one character. It stops
        // at the first comma, closing parenthesis or space, which is why f(1, 2) shows as f(1.
        // With no such character, as in the unclosed (3, the rest of the text is taken.
        const qsizetype end = text.indexOf(QRegularExpression(u"[,)\\s]"_s), h.offset + 1);
        out << h.column + u'@' + text.mid(h.offset, (end < 0 ? text.size() : end) - h.offset);
    }
    return out;
}

} // namespace

TEST(InsertHints, Statements) {
    struct Case {
        const char* text;
        QStringList expected;
    };
    // Pairing goes by position: a third value for two columns gets no hint, and the gap in (1,, 3)
    // uses up b, so 3 still belongs to c.
    const Case cases[] = {
        {"INSERT INTO t (a, b) VALUES (1, 2), (3, 4)", {u"a@1"_s, u"b@2"_s, u"a@3"_s, u"b@4"_s}},
        {"INSERT t (a, b) VALUES (f(1, 2), 3)", {u"a@f(1"_s, u"b@3"_s}},
        {"INSERT INTO t VALUES (1, 2)", {}},
        {"INSERT INTO t (a) SELECT 1", {}},
        {"INSERT INTO t (a, b) VALUES (1, 2, 3)", {u"a@1"_s, u"b@2"_s}},
        {"INSERT INTO t (a, b) VALUES ((1), /* c */ 2)", {u"a@(1"_s, u"b@2"_s}},
        {"INSERT INTO t (a, b, c) VALUES (1,, 3)", {u"a@1"_s, u"c@3"_s}},
        {"SELECT 'insert' -- insert\nFROM inserted_rows", {}},
        {"INSERT INTO db.dbo.[Order Lines]\n  ([Line No], \"Qty\")\nVALUES\n  (1,\n   2)",
         {u"Line No@1"_s, u"Qty@2"_s}},
        {"INSERT INTO a (x) VALUES (1); INSERT INTO b (y) VALUES (2)", {u"x@1"_s, u"y@2"_s}},
        {"INSERT INTO @t (a) VALUES (1)", {u"a@1"_s}},
        {"INSERT INTO @@x (a) VALUES (1)", {}},
        {"INSERT INTO t (a, b) VALUES (1\nGO\n, 2)", {u"a@1"_s}},
        {"INSERT INTO t (a, b) VALUES (1, 2) , (3", {u"a@1"_s, u"b@2"_s, u"a@3"_s}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hints(c.text), c.expected) << c.text;
    EXPECT_TRUE(InsertHints::hints(u""_s).empty());
}
