/*
 * Checks text kept as UTF-8 pieces against the same text held in one string. Source texts go into
 * a PiecedText in short appends, finish() closes it, and the pieces are then walked in order with
 * a running offset into the source. The second test runs CommentToggler in one go and in pieces
 * and compares the two edits. Expected values are computed from the source strings, so a new case
 * needs no hand-written pieces.
 */
#include "SQLKit/Lexing/CommentToggler.h"
#include "SQLKit/Text/PiecedText.h"

#include <QString>

#include <gtest/gtest.h>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;

// Texts whose pieces of a few units would end on every kind of unit: a pair of surrogates, a CR LF,
// a lone half of a pair, text wider than a byte a unit.
struct PieceCase {
    const char* name;
    QString text;
    qsizetype pieceUnits;
};

std::vector<PieceCase> pieceCases() {
    const QString pair = u"\U0001F600"_s;
    return {
        {"ASCII over many pieces", u"SELECT 1;\nGO\n"_s.repeated(20), 5},
        {"a pair where a piece would end", u"abcd"_s + pair + u"efgh"_s + pair + pair + u"ij"_s, 4},
        {"CR LF where a piece would end", u"abcd\r\nefg\r\n\r\n\r\nhi"_s, 4},
        {"a lone high half at the end", u"abc"_s + QChar(0xD83D), 2},
        {"a lone low half in the middle", u"ab"_s + QChar(0xDE00) + u"cdefgh"_s, 3},
        {"Cyrillic and CJK", u"\u0416\u0416\u0416 \u6f22\u5b57\u6f22\u5b57\r\n"_s.repeated(5), 3},
    };
}

TEST(PiecedText, KeepsTheTextAsUtf8PiecesCutOnWholeCharactersAndGivesItBackWhole) {
    for (const PieceCase& c : pieceCases()) {
        SCOPED_TRACE(c.name);
        PiecedText pieced(c.pieceUnits);
        // Appended in parts of every length up to a few units, as lines and hits are.
        for (qsizetype at = 0, step = 1; at < c.text.size(); at += step, step = step % 3 + 1)
            pieced += QStringView(c.text).mid(at, step);
        // A part can end inside a pair: in the second case the parts are 1, 2, 3, 1, 2, 3, 1, 2
        // and so on units long, and the seventh ends between the halves at 12 and 13. In the lone
        // high half case the half is the last unit appended, and only this call says that no
        // partner follows.
        pieced.finish();
        // A lone half goes in as the editor's other edits put it: so does the text given back.
        const QString asKept = QString::fromUtf8(c.text.toUtf8());
        EXPECT_EQ(pieced.toString(), asKept);
        EXPECT_EQ(pieced.units(), c.text.size());
        // Units and bytes part ways in wide text: the last case has 50 units and 105 bytes.
        EXPECT_EQ(pieced.bytes(), c.text.toUtf8().size());
        qsizetype at = 0;
        QByteArray joined;
        for (const PiecedText::Piece& piece : pieced.pieces()) {
            const QStringView units = QStringView(c.text).sliced(at, piece.units);
            EXPECT_EQ(piece.bytes.view().toByteArray(), units.toUtf8()) << "piece at " << at;
            EXPECT_EQ(piece.wellFormed, units.isValidUtf16());
            // The two extra units leave room to finish a pair or a CR LF at the bound.
            EXPECT_LE(piece.units, c.pieceUnits + 2);
            at += piece.units;
            // The last piece ends at the text's end, where there is no next unit to look at.
            if (at < c.text.size()) {
                EXPECT_FALSE(c.text.at(at - 1).isHighSurrogate() && c.text.at(at).isLowSurrogate()) << at;
                EXPECT_FALSE(c.text.at(at - 1) == u'\r' && c.text.at(at) == u'\n') << at;
            }
            joined += piece.bytes.view();
        }
        EXPECT_EQ(at, c.text.size());
        EXPECT_EQ(joined, c.text.toUtf8());
    }
}

TEST(PiecedText, AToggleInPiecesIsTheToggleInOneGo) {
    const QString script = [] {
        QString out;
        for (int i = 0; i < 40; ++i) {
            out += i % 5 == 2 ? u"    -- step %1"_s.arg(i)
                              : u"  insert into t values (%1, N'\U0001F600');"_s.arg(i);
            out += i % 7 == 5 ? u"\n"_s : u"\r\n"_s;
        }
        return out;
    }();
    const QString commented = [&] {
        const TextEdit all = CommentToggler::comment(script, {0, script.size()});
        return all.applied(script);
    }();
    struct Case {
        const char* name;
        QString text;
        TextRange selection;
        bool changes;
    };
    const qsizetype third = script.indexOf(u"values (3,"_s);
    const Case cases[] = {
        {"everything, commented", script, {0, script.size()}, true},
        {"everything commented, uncommented", commented, {0, commented.size()}, true},
        {"from a line's middle to a line's start",
         script,
         {third, script.indexOf(u"values (30,"_s) - 20},
         true},
        {"blank lines only", u"\r\n  \r\n\t\n"_s, {0, 5}, false},
    };
    for (const Case& c : cases) {
        // 7 is shorter than every line of the script; 1 << 20 is longer than each whole text.
        for (const qsizetype pieceUnits : {qsizetype(7), qsizetype(64), qsizetype(1) << 20}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(pieceUnits));
            const TextEdit whole = CommentToggler::toggle(c.text, c.selection);
            PiecedEdit pieced = CommentToggler::toggleInPieces(c.text, c.selection, pieceUnits);
            EXPECT_EQ(pieced.range, whole.range);
            EXPECT_EQ(pieced.text.toString(), whole.text);
            EXPECT_EQ(pieced.selection, whole.selection);
            EXPECT_EQ(pieced.changes, c.changes);
            // The whole edit works this out from the text, while the pieced one carries it as a
            // field.
            EXPECT_EQ(whole.changes(c.text), c.changes);
        }
    }
}

} // namespace
} // namespace orvek
