#include "SQLKit/Text/TextChangeSpan.h"

#include <QRandomGenerator>
#include <QString>

#include <gtest/gtest.h>

namespace orvek {
namespace {

using namespace Qt::Literals::StringLiterals;

// What two texts really share at each end.
qsizetype sharedPrefix(const QString& a, const QString& b) {
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}
qsizetype sharedSuffix(const QString& a, const QString& b) {
    qsizetype i = 0;
    while (i < a.size() && i < b.size() && a[a.size() - 1 - i] == b[b.size() - 1 - i])
        ++i;
    return i;
}

// A span may promise less than two texts share, never more, and never calls differing texts the same.
void expectHonest(const TextChangeSpan& span, const QString& before, const QString& after) {
    EXPECT_EQ(span.before, before.size());
    EXPECT_EQ(span.after, after.size());
    EXPECT_LE(span.prefix, sharedPrefix(before, after));
    EXPECT_LE(span.suffix, sharedSuffix(before, after));
    if (span.surelySame()) {
        EXPECT_EQ(before, after);
    }
}

// Typing, deleting, pasting over a selection, undoing back: every edit is followed by the span, the
// span never promises more than the texts share, and once compared it says exactly whether the text
// came back. The texts are of a letter or two, so that an edit often puts back what was there.
TEST(TextChangeSpan, FollowsEditsHonestlyAndComparesOnlyWhatTheyTouched) {
    QRandomGenerator random(20261230);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        QString saved;
        for (int i = 0, n = int(random.bounded(0, 40)); i < n; ++i)
            saved += QChar(u'a' + random.bounded(0, 2));
        QString text = saved;
        TextChangeSpan span = TextChangeSpan::unchanged(saved.size());
        for (int edit = 0; edit < 12; ++edit) {
            const auto start = qsizetype(random.bounded(0, int(text.size()) + 1));
            const auto removed = qsizetype(random.bounded(0, int(text.size() - start) + 1));
            QString inserted;
            for (int i = 0, n = int(random.bounded(0, 3)); i < n; ++i)
                inserted += QChar(u'a' + random.bounded(0, 2));
            text.replace(start, removed, inserted);
            span = span.edited(start, removed, inserted.size());
            expectHonest(span, saved, text);
            if (random.bounded(0, 3) == 0) {
                const TextChangeSpan exact = TextChangeSpan::between(saved, text, span);
                expectHonest(exact, saved, text);
                EXPECT_EQ(exact.surelySame(), saved == text);
                if (saved.size() == text.size() && saved != text) {
                    EXPECT_EQ(exact.prefix, sharedPrefix(saved, text));
                    EXPECT_EQ(exact.suffix, sharedSuffix(saved, text));
                }
                span = exact;
            }
        }
    }
}

TEST(TextChangeSpan, ComparesOnlyBetweenWhatIsVouchedFor) {
    struct Case {
        const char* name;
        QString before;
        QString after;
        TextChangeSpan known;
        bool same;
    };
    const QString text = u"SELECT name FROM sys.objects WHERE type = 'U';"_s;
    QString oneChanged = text;
    oneChanged[7] = u'N';
    const std::vector<Case> cases{
        {"equal texts, nothing known", text, QString(text.constData(), text.size()),
         TextChangeSpan::unknown(text.size(), text.size()), true},
        {"a unit changed, nothing known", text, oneChanged, TextChangeSpan::unknown(text.size(), text.size()),
         false},
        // The stretch vouched for is not compared: this span promises the change away, so the texts
        // are taken as equal. A span that lies gets what it says; one kept up by edits never does.
        {"a unit changed where the span vouches", text, oneChanged, {text.size(), text.size(), 10, 0}, true},
        {"a span of other texts vouches for nothing", text, oneChanged, {3, 3, 3, 3}, false},
        {"lengths differ", text, text + u" "_s, TextChangeSpan::unchanged(text.size()), false},
        {"both empty", QString(), QString(), TextChangeSpan::unknown(0, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextChangeSpan::between(c.before, c.after, c.known).surelySame(), c.same);
    }
}

// Two spans in a row make one: the first text against the third.
TEST(TextChangeSpan, SpansInARowMakeOneAndOnlyWhenTheyMeet) {
    const QString a = u"SELECT 1; SELECT 2;"_s;
    QString b = a;
    b.replace(7, 1, u"42"_s);
    QString c = b;
    c.remove(0, 3);
    const TextChangeSpan ab = TextChangeSpan::unchanged(a.size()).edited(7, 1, 2);
    const TextChangeSpan bc = TextChangeSpan::unchanged(b.size()).edited(0, 3, 0);
    const std::optional<TextChangeSpan> ac = ab.then(bc);
    ASSERT_TRUE(ac);
    expectHonest(*ac, a, c);
    EXPECT_FALSE(bc.then(ab)) << "the second span starts from another text";
}

// A scan over a long text finds a change near either end, or in the middle, past whole blocks.
TEST(TextChangeSpan, FindsAChangeAnywhereInALongText) {
    QString text;
    for (int i = 0; i < 20000; ++i)
        text += u"UPDATE t SET a = 1;\n"_s;
    for (const qsizetype at :
         {qsizetype(0), qsizetype(1), text.size() / 2, text.size() - 2, text.size() - 1}) {
        SCOPED_TRACE(at);
        QString changed = text;
        changed[at] = u'#';
        const TextChangeSpan span = TextChangeSpan::between(text, changed);
        EXPECT_FALSE(span.surelySame());
        EXPECT_EQ(span.prefix, at);
        EXPECT_EQ(span.suffix, text.size() - at - 1);
    }
    EXPECT_TRUE(TextChangeSpan::between(text, QString(text.constData(), text.size())).surelySame());
}

} // namespace
} // namespace orvek
