#include "SQLKit/Diff/TextDiff.h"
#include "SQLKit/Diff/Utf8LineIds.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

// The two texts' UTF-8 fed in pieces of `piece` bytes, cut anywhere: inside a CR LF, a character, a
// line.
std::pair<std::vector<int>, std::vector<int>> idsOf(const QString& left, const QString& right,
                                                    qsizetype piece) {
    Utf8LineIds ids;
    std::vector<std::vector<int>> sides;
    for (const QString& text : {left, right}) {
        const QByteArray bytes = text.toUtf8();
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            ids.add(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)));
        sides.push_back(ids.takeSide());
    }
    return {sides[0], sides[1]};
}

} // namespace

// Told from the texts' bytes a piece at a time, the lines count as the plain diff of the texts counts
// them: cut at LF and CR LF only, the same once normalised to NFC.
TEST(Utf8LineIds, CountAsThePlainDiffOfTheTextsWhereverThePiecesEnd) {
    QString script;
    for (int i = 0; i < 300; ++i)
        script += i % 7 == 0
                      ? u"GO\r\n"_s
                      : u"SELECT N'caf\u00e9 \u0416 \U0001F600' AS n"_s + QString::number(i) + u";\r\n"_s;
    QString edited = script;
    edited.replace(u"n1"_s, u"m1"_s);
    edited.insert(edited.size() / 2, u"PRINT 'moved';\r\n"_s);
    const std::vector<std::pair<QString, QString>> cases{
        {{}, {}},
        {{}, u"a"_s},
        {u"a\nb\n"_s, {}},
        {u"a\r\nb\r\n"_s, u"a\nb\n"_s},          // the same lines, other breaks
        {u"a\rb\r\nc"_s, u"a\rb\nc\r"_s},        // a lone CR stays in its line
        {u"one\ntwo"_s, u"one\ntwo\n"_s},        // a last empty line
        {u"caf\u00e9\nx"_s, u"cafe\u0301\ny"_s}, // equal once in NFC
        {u"\u0416\n\U0001F600\n"_s, u"\u0416\n\U0001F601\n"_s},
        {script, edited},
    };
    const auto far = std::chrono::steady_clock::now() + std::chrono::hours(1);
    for (const auto& [left, right] : cases) {
        const qsizetype expected = TextDiff::changedLineCount(left, right, far);
        for (const qsizetype piece : {1, 2, 3, 7, 64, 1 << 20}) {
            const auto [a, b] = idsOf(left, right, piece);
            EXPECT_EQ(qsizetype(a.size()), TextDiff::lines(left).size()) << piece;
            EXPECT_EQ(qsizetype(b.size()), TextDiff::lines(right).size()) << piece;
            EXPECT_EQ(TextDiff::changedLineCount(a, b, far), expected)
                << piece << ": " << left.left(24).toStdString() << " | " << right.left(24).toStdString();
        }
    }
}
