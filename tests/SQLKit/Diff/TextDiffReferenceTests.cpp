/*
 * Rebuilds the line diff step by step and requires TextDiff to give the same rows, hunks and maps.
 * The reference turns each line into a number, lets Myers::matches pair the numbers and fills the
 * gaps between the pairs with changed, removed and added rows. Since it calls TextDiff::lines and
 * Myers::matches itself, agreement speaks for the line keys and for what is built from the
 * matches, not for those two. The tests feed it edited scripts, pairs of tiny texts and randomly
 * edited repeating lines, with fixed seeds so that a failure comes back on the next run.
 */
#include "SQLKit/Diff/Myers.h"
#include "SQLKit/Diff/TextDiff.h"

#include <QHash>
#include <QStringList>
#include <gtest/gtest.h>

using namespace orvek;
using namespace Qt::Literals::StringLiterals;

namespace {

using Row = TextDiff::Row;
using Hunk = TextDiff::Hunk;
using Kind = TextDiff::Kind;

// The line diff done the plain way: a QString key per line in a QHash, then the same matching and
// the same rows, hunks and maps. TextDiff must give exactly this, whatever shortcuts it takes.
struct Reference {
    std::vector<Row> rows;
    std::vector<Hunk> hunks;
    std::vector<qsizetype> leftToRight;
    std::vector<qsizetype> rightToLeft;
};

// Two lines count as equal exactly when their keys are equal. Composing comes last, so characters
// brought together by dropping white space are composed too: "e", a space and U+0301 give the same
// key as "é" when white space is ignored.
QString referenceKey(QStringView line, const TextDiff::Options& options) {
    QString key;
    if (options.ignoreWhitespace) {
        // A tab is a control character, not a space separator, so it is named apart. A CR is a
        // control character as well and stays in the key, while a no-break space is a separator
        // and goes.
        for (QChar c : line)
            if (c != u'\t' && c.category() != QChar::Separator_Space) key += c;
    } else {
        key = line.toString();
    }
    if (options.ignoreCase) key = key.toLower();
    return key.normalized(QString::NormalizationForm_C);
}

Reference referenceDiff(QStringView left, QStringView right, const TextDiff::Options& options) {
    // One table serves both sides, so a line has the same number wherever it occurs; a table per
    // side would make the numbers incomparable.
    QHash<QString, int> ids;
    auto idsOf = [&](QStringView text) {
        std::vector<int> out;
        for (QStringView line : TextDiff::lines(text)) {
            const QString key = referenceKey(line, options);
            auto it = ids.constFind(key);
            // The size is read before the insertion, so new keys are numbered from 0 upwards:
            // lines a, b, a become 0, 1, 0.
            if (it == ids.cend()) it = ids.insert(key, int(ids.size()));
            out.push_back(*it);
        }
        return out;
    };
    const std::vector<int> a = idsOf(left), b = idsOf(right);
    const qsizetype leftCount = qsizetype(a.size()), rightCount = qsizetype(b.size());

    Reference out;
    // The first line of each side that has no row yet.
    qsizetype l = 0, r = 0;
    auto gap = [&](qsizetype pl, qsizetype pr) {
        // Neighbouring matches leave nothing between them, and an empty hunk must not be recorded.
        if (l == pl && r == pr) return;
        const qsizetype firstRow = qsizetype(out.rows.size());
        const qsizetype k = std::min(pl - l, pr - r);
        for (qsizetype i = 0; i < k; ++i)
            out.rows.push_back({Kind::changed, l + i, r + i});
        // At most one of this loop and the next does anything, because k is the length of the
        // shorter gap.
        for (qsizetype i = l + k; i < pl; ++i)
            out.rows.push_back({Kind::removed, i, std::nullopt});
        for (qsizetype i = r + k; i < pr; ++i)
            out.rows.push_back({Kind::added, std::nullopt, i});
        out.hunks.push_back({{firstRow, qsizetype(out.rows.size())}, {l, pl}, {r, pr}});
    };
    // Relies on the pairs rising on both sides; otherwise a gap would have a negative length.
    for (const auto& [pl, pr] : Myers::matches(a, b)) {
        gap(pl, pr);
        out.rows.push_back({Kind::same, pl, pr});
        l = pl + 1;
        r = pr + 1;
    }
    // Covers the lines after the last match, or both texts whole when nothing matched.
    gap(leftCount, rightCount);

    // Each line maps to its partner, or to the next line of the other side after its gap.
    out.leftToRight.assign(size_t(leftCount), 0);
    out.rightToLeft.assign(size_t(rightCount), 0);
    // Walking the rows backwards keeps the nearest following line of each side at hand. Both start
    // one past the end, for lines that have nothing after them.
    qsizetype nextLeft = leftCount, nextRight = rightCount;
    for (auto it = out.rows.rbegin(); it != out.rows.rend(); ++it) {
        // The left side goes first, so that in a row with both sides nextLeft is already the
        // partner when the right line is mapped.
        if (it->left) {
            nextLeft = *it->left;
            out.leftToRight[size_t(*it->left)] = it->right ? *it->right : nextRight;
        }
        if (it->right) {
            out.rightToLeft[size_t(*it->right)] = nextLeft;
            nextRight = *it->right;
        }
    }
    for (qsizetype& v : out.leftToRight)
        v = std::min(v, std::max<qsizetype>(rightCount - 1, 0));
    for (qsizetype& v : out.rightToLeft)
        v = std::min(v, std::max<qsizetype>(leftCount - 1, 0));
    return out;
}

// A script of stored procedures as lines: comments, blank lines, labels, dynamic SQL, and the
// BEGIN, END and GO lines that repeat all through it.
QStringList procedureScript(int procedures, std::uint32_t seed) {
    QStringList out;
    std::uint32_t state = seed;
    auto next = [&state] {
        // Unsigned arithmetic wraps at 32 bits, as this generator needs. The upper half is
        // returned because the low bits of such a sequence repeat after short periods.
        state = state * 1664525u + 1013904223u;
        return state >> 16;
    };
    for (int p = 0; p < procedures; ++p) {
        out << u"CREATE OR ALTER PROCEDURE dbo.usp_Order%1 @id int, @table sysname"_s.arg(p) << u"AS"_s
            << u"BEGIN"_s << u"    SET NOCOUNT ON;"_s << QString();
        const int statements = 3 + int(next() % 6);
        for (int s = 0; s < statements; ++s) {
            switch (next() % 7) {
            case 0:
                out << u"    -- step %1 of the order %2"_s.arg(s).arg(p);
                break;
            case 1:
                // The first of the two lines is the same wherever it occurs, the second differs by
                // procedure.
                out << u"    /* kept for the report"_s << u"       of %1 */"_s.arg(p);
                break;
            case 2:
                out << u"retry_%1_%2:"_s.arg(p).arg(s)
                    << u"    IF @id > %1 GOTO retry_%2_%3;"_s.arg(s).arg(p).arg(s);
                break;
            case 3:
                out << u"    DECLARE @sql nvarchar(max) = N'SELECT * FROM ' + QUOTENAME(@table)"_s
                    << u"        + N' WHERE id = ' + CAST(@id AS nvarchar(12));"_s
                    << u"    EXEC sys.sp_executesql @sql;"_s;
                break;
            case 4:
                out << u"    IF @id IS NULL"_s << u"    BEGIN"_s << u"        RETURN;"_s << u"    END"_s;
                break;
            case 5:
                // The accent gives the decomposing edit below something to rewrite.
                out << u"    UPDATE dbo.Orders SET note = N'café %1' WHERE id = @id;"_s.arg(s);
                break;
            default:
                // The tab is what the spacing edit below turns into a space.
                out << u"    SELECT o.id, o.total\tFROM dbo.Orders o WHERE o.id = @id + %1;"_s.arg(s)
                    << QString();
            }
        }
        out << u"END"_s << u"GO"_s << QString();
    }
    return out;
}

// A final line end adds an empty last line to the text as TextDiff::lines cuts it. An empty list
// gives an empty text whatever the flag.
QString joined(const QStringList& lines, QStringView lineEnd, bool finalLineEnd) {
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (i + 1 < lines.size() || finalLineEnd) out += lineEnd;
    }
    return out;
}

void expectSameAsReference(const QString& left, const QString& right, const TextDiff::Options& options) {
    const Reference expected = referenceDiff(left, right, options);
    const TextDiff d(left, right, options);
    EXPECT_EQ(d.leftLineCount(), qsizetype(TextDiff::lines(left).size()));
    EXPECT_EQ(d.rightLineCount(), qsizetype(TextDiff::lines(right).size()));
    EXPECT_EQ(d.rows(), expected.rows);
    EXPECT_EQ(d.hunks(), expected.hunks);
    EXPECT_EQ(d.leftToRight(), expected.leftToRight);
    EXPECT_EQ(d.rightToLeft(), expected.rightToLeft);
}

} // namespace

TEST(TextDiff, SameAsPlainReferenceOnScripts) {
    // Each procedure has at least 11 lines, 5 before and 3 after at least 3 statements, so there
    // are at least 275 lines and the fixed positions in the edits stay in range.
    const QStringList base = procedureScript(25, 11);
    struct Edit {
        const char* name;
        // The list is taken by value, so an edit leaves the base as it is for the next one.
        QStringList (*apply)(QStringList);
    };
    const Edit edits[] = {
        {"nothing", [](QStringList l) { return l; }},
        {"first line changed",
         [](QStringList l) {
             l[0] += u" WITH RECOMPILE"_s;
             return l;
         }},
        {"last line changed",
         [](QStringList l) {
             l.back() = u"-- end of script"_s;
             return l;
         }},
        {"scattered lines changed",
         [](QStringList l) {
             for (qsizetype i = 7; i < l.size(); i += 23)
                 l[i] += u" -- edited"_s;
             return l;
         }},
        {"a block inserted",
         [](QStringList l) {
             const QStringList block{u"BEGIN"_s, u"    PRINT N'inserted';"_s, QString(), u"END"_s, u"GO"_s};
             // Inserting from the last line to the first at one fixed index keeps the block in
             // order.
             for (qsizetype i = block.size(); i-- > 0;)
                 l.insert(100, block[i]);
             return l;
         }},
        {"a block removed",
         [](QStringList l) {
             l.remove(60, 45);
             return l;
         }},
        {"a block moved",
         [](QStringList l) {
             const QStringList moved = l.mid(30, 40);
             l.remove(30, 40);
             for (qsizetype i = moved.size(); i-- > 0;)
                 l.insert(l.size() - 20, moved[i]);
             return l;
         }},
        {"repeated lines dropped and doubled",
         [](QStringList l) {
             QStringList out;
             for (qsizetype i = 0; i < l.size(); ++i) {
                 if (l[i].isEmpty() && i % 3 == 0) continue;
                 out << l[i];
                 if (l[i] == u"END" || l[i] == u"GO") out << l[i];
             }
             return out;
         }},
        {"decomposed accents and changed spacing",
         [](QStringList l) {
             for (QString& line : l) {
                 line.replace(u"é"_s, u"e\u0301"_s);
                 if (line.startsWith(u"    SELECT")) line.replace(u'\t', u' ');
             }
             return l;
         }},
        {"upper-cased lines and stray carriage returns",
         [](QStringList l) {
             for (qsizetype i = 0; i < l.size(); i += 9)
                 l[i] = l[i].toUpper();
             // Before LF the added CR becomes part of a CR LF line end and vanishes from the line;
             // before CR LF it stays in the line as text.
             for (qsizetype i = 4; i < l.size(); i += 31)
                 l[i] += u'\r';
             return l;
         }},
        {"everything replaced",
         [](QStringList l) {
             for (QString& line : l)
                 line = u'x' + line;
             return l;
         }},
        {"emptied", [](QStringList) { return QStringList(); }},
    };
    const TextDiff::Options optionSets[] = {
        {}, {.ignoreWhitespace = true}, {.ignoreCase = true}, {.ignoreWhitespace = true, .ignoreCase = true}};
    struct Ends {
        QStringView left;
        QStringView right;
        bool leftFinal;
        bool rightFinal;
    };
    // With CR CR LF one CR stays in the line, so "GO" on that side is "GO\r" and does not equal
    // the "GO" of the other.
    const Ends endings[] = {
        {u"\n", u"\n", true, true},         {u"\r\n", u"\r\n", true, true}, {u"\n", u"\r\n", true, true},
        {u"\r\n", u"\n", false, true},      {u"\n", u"\n", true, false},    {u"\r\r\n", u"\r\n", true, true},
        {u"\r\n", u"\r\r\n", false, false},
    };
    for (const Edit& e : edits) {
        const QStringList edited = e.apply(base);
        // This must stay a reference: allOptions tells the endings apart by their address in the
        // array.
        for (const Ends& ends : endings) {
            const QString left = joined(base, ends.left, ends.leftFinal);
            const QString right = joined(edited, ends.right, ends.rightFinal);
            // The ignoring options take the plain way through the text; two kinds of line end will do.
            const bool allOptions = &ends == &endings[0] || &ends == &endings[3];
            for (const TextDiff::Options& options : optionSets) {
                // Two endings run with four option sets and five with the default alone, so each
                // edit is compared 13 times in each direction.
                if (!allOptions && options != TextDiff::Options{}) continue;
                SCOPED_TRACE(::testing::Message()
                             << e.name << ", line ends " << ends.left.size() << "/" << ends.right.size()
                             << ", final " << ends.leftFinal << "/" << ends.rightFinal << ", options "
                             << options.ignoreWhitespace << options.ignoreCase);
                expectSameAsReference(left, right, options);
                expectSameAsReference(right, left, options);
            }
        }
    }
}

TEST(TextDiff, SameAsPlainReferenceOnSmallTexts) {
    // The line ends and edges where a shortcut over the raw text could slip.
    const char* texts[] = {
        "",       "\n",        "\r\n",       "\r",         "a",        "a\n",     "a\r\n",
        "a\r",    "a\r\r\n",   "a\rb\n",     "\n\n",       "\r\n\r\n", "a\nb",    "a\nb\n",
        "a\r\nb", "b\na\n",    "a\n\nb\n",   "a\r\n\r\nb", "\na",      "a\n\r\n", "x\na\nx\n",
        "é\n",    "e\u0301\n", "é\ne\u0301", "A\nB\r\n",   "a\tb\n",   "a b\n",   "GO\nGO\nGO",
    };
    // 28 texts paired with each other and with themselves under three option sets make 2352
    // comparisons.
    const TextDiff::Options optionSets[] = {{}, {.ignoreWhitespace = true}, {.ignoreCase = true}};
    for (const char* l : texts)
        for (const char* r : texts)
            for (const TextDiff::Options& options : optionSets) {
                SCOPED_TRACE(::testing::Message() << '"' << l << "\" | \"" << r << '"');
                expectSameAsReference(QString::fromUtf8(l), QString::fromUtf8(r), options);
            }
}

TEST(TextDiff, SameAsPlainReferenceOnRepeatedLines) {
    // Texts made mostly of a few lines that repeat, edited at random: any line may match many.
    const QString pool[] = {u"BEGIN"_s, u"END"_s, u"GO"_s, QString(), u"    RETURN;"_s, u"END\r"_s};
    std::uint32_t state = 5;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 16;
    };
    for (int round = 0; round < 40; ++round) {
        QStringList left;
        const int count = 1 + int(next() % 200);
        for (int i = 0; i < count; ++i)
            left << (next() % 8 == 0 ? u"SELECT %1;"_s.arg(i) : pool[next() % 6]);
        QStringList right = left;
        const int edits = int(next() % 12);
        // Removals may empty the text, and the position below is a remainder by its size, which
        // must not be 0.
        for (int e = 0; e < edits && !right.isEmpty(); ++e) {
            const qsizetype at = qsizetype(next() % std::uint32_t(right.size()));
            switch (next() % 3) {
            case 0:
                right[at] = pool[next() % 6];
                break;
            case 1:
                right.insert(at, u"PRINT %1;"_s.arg(e));
                break;
            default:
                // The count is cut to the lines that remain from this position.
                right.remove(at, std::min<qsizetype>(qsizetype(1 + next() % 10), right.size() - at));
            }
        }
        // Line ends alternate by round, and the final ones drop out every third round on the left
        // and every fifth on the right, so the combinations vary.
        const bool crlf = round % 2 == 1;
        SCOPED_TRACE(round);
        expectSameAsReference(joined(left, crlf ? u"\r\n" : u"\n", round % 3 != 0),
                              joined(right, u"\n", round % 5 != 0), {});
    }
}
