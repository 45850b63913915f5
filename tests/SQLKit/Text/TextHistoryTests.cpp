#include "SQLKit/Text/TextHistory.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace orvek {

namespace {

// A text and its history, edited as an editor edits: each replacement recorded as it is made.
struct Edited {
    QString text;
    TextHistory history;

    explicit Edited(QString start, bool saved = true)
        : text(std::move(start))
        , history(saved) {}
    // As the editor tells of a replacement: the units taken out, then those put in.
    void replace(qsizetype at, qsizetype length, const QString& with) {
        const QString removed = text.mid(at, length);
        text.remove(at, length);
        history.record({at, removed, {}});
        text.insert(at, with);
        history.record({at, {}, with});
    }
    void step(TextHistory::Kind kind, qsizetype at, qsizetype length, const QString& with) {
        history.open(kind, TextRange{at, at + length});
        replace(at, length, with);
        history.close(TextRange{at + with.size(), at + with.size()});
    }
    // Takes a step back or on as the editor would, replacing text; the selection it shows.
    std::optional<TextRange> move(bool redo) {
        auto replay = redo ? history.redo() : history.undo();
        if (!replay) return std::nullopt;
        for (const TextChange& c : replay->changes) {
            EXPECT_EQ(text.mid(c.at, c.removed.size()), c.removed);
            replace(c.at, c.removed.size(), c.inserted);
        }
        history.replayed();
        return replay->selection;
    }
};

using Kind = TextHistory::Kind;

} // namespace

TEST(TextHistory, StepsJoinAsTypingAndDeletingContinueAndEndWhereTheyBreakOff) {
    struct Case {
        const char* name;
        std::function<void(Edited&)> edits;
        std::vector<QString> undone; // the text after each undo, the first undo first
    };
    const std::vector<Case> cases{
        {"characters typed one after another are one step",
         [](Edited& e) {
             for (const QString& c : {u"a"_s, u"b"_s, u"c"_s})
                 e.step(Kind::typing, e.text.size(), 0, c);
         },
         {u"SELECT "_s}},
        {"typing elsewhere starts a step",
         [](Edited& e) {
             e.step(Kind::typing, 7, 0, u"x"_s);
             e.step(Kind::typing, 0, 0, u"y"_s);
         },
         {u"SELECT x"_s, u"SELECT "_s}},
        {"Backspaces join one another and Deletes too, each kind a step of its own",
         [](Edited& e) {
             e.step(Kind::typing, 7, 0, u"1234"_s);
             e.step(Kind::deletingBack, 10, 1, {});
             e.step(Kind::deletingBack, 9, 1, {});
             e.step(Kind::deletingForward, 7, 1, {});
             e.step(Kind::deletingForward, 7, 1, {});
         },
         {u"SELECT 12"_s, u"SELECT 1234"_s, u"SELECT "_s}},
        {"typing over a selection is a step of its own, and the typing after it joins it",
         [](Edited& e) {
             e.step(Kind::typing, 0, 6, u"P"_s);
             e.step(Kind::typing, 1, 0, u"RINT"_s);
         },
         {u"SELECT "_s}},
        {"a change outside any bracket is a step of its own; nested brackets are one",
         [](Edited& e) {
             e.replace(0, 0, u"-- "_s);
             e.history.open(Kind::other);
             e.history.open(Kind::typing);
             e.replace(0, 3, {});
             e.replace(e.text.size(), 0, u"1"_s);
             e.history.close();
             e.history.close();
         },
         {u"-- SELECT "_s, u"SELECT "_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Edited e(u"SELECT "_s);
        c.edits(e);
        const QString edited = e.text;
        for (const QString& expected : c.undone) {
            ASSERT_TRUE(e.move(false).has_value());
            EXPECT_EQ(e.text, expected);
        }
        EXPECT_FALSE(e.history.canUndo());
        // And made again, back to the edited text.
        while (e.move(true)) {
        }
        EXPECT_EQ(e.text, edited);
    }
}

TEST(TextHistory, TheSelectionShownAndTheSavedTextFollowTheSteps) {
    Edited e(u"SELECT 1;"_s);
    EXPECT_TRUE(e.history.atSaved());
    e.step(Kind::other, 7, 1, u"42"_s);
    EXPECT_FALSE(e.history.atSaved());
    // Undone, the selection before the step; redone, the one after it.
    EXPECT_EQ(e.move(false), (TextRange{7, 8}));
    EXPECT_TRUE(e.history.atSaved());
    EXPECT_EQ(e.move(true), (TextRange{9, 9}));
    e.history.setSaved();
    // Saved after a step: typing on from there is a step of its own, so its undo is the saved text.
    e.step(Kind::typing, 9, 0, u"0"_s);
    e.step(Kind::typing, 10, 0, u"0"_s);
    ASSERT_TRUE(e.move(false));
    EXPECT_EQ(e.text, u"SELECT 42;"_s);
    EXPECT_TRUE(e.history.atSaved());
    // A new step after an undo past the saved text leaves it unreachable.
    ASSERT_TRUE(e.move(false));
    e.step(Kind::typing, 0, 0, u" "_s);
    EXPECT_FALSE(e.history.canRedo());
    ASSERT_TRUE(e.move(false));
    EXPECT_EQ(e.text, u"SELECT 1;"_s);
    EXPECT_FALSE(e.history.atSaved());
    // A text not saved when the history began is never reported saved until it is.
    Edited unsaved(u"x"_s, false);
    unsaved.step(Kind::typing, 1, 0, u"y"_s);
    ASSERT_TRUE(unsaved.move(false));
    EXPECT_FALSE(unsaved.history.atSaved());
    EXPECT_TRUE(unsaved.history.stepped());
}

TEST(TextHistory, ChangesMadeWhileAStepIsReplayedAreNotRecorded) {
    Edited e(u"abc"_s);
    e.step(Kind::typing, 3, 0, u"d"_s);
    auto replay = e.history.undo();
    ASSERT_TRUE(replay);
    ASSERT_TRUE(e.history.replaying());
    e.replace(3, 1, {});
    e.history.replayed();
    EXPECT_FALSE(e.history.canUndo());
    EXPECT_TRUE(e.history.canRedo());
}

} // namespace orvek
