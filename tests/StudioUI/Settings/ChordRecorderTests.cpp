// The chord recorder of the keyboard settings: what each key press does while it records, that it
// takes keys before the window's shortcuts, and how it draws its states.

#include "../GrabPalette.h"
#include "QStringPrinting.h"

#include "StudioUI/Settings/ChordRecorder.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace orvek::testing {
namespace {

// A window holding a recorder beside a text field, with an application-wide Ctrl+Q that counts.
class ChordRecorderHost : public ::testing::Test {
protected:
    // Recording depends on the keyboard focus, and focus needs an active window, so the set-up
    // fails here if the window does not become active rather than later in some key check.
    void SetUp() override {
        window = std::make_unique<QWidget>();
        auto* row = new QHBoxLayout(window.get());
        recorder = new ChordRecorder(window.get());
        recorder->setFixedSize(130, 22);
        // Reports are only collected. Nothing hands the chord back through setChord, which lets
        // the tests see that the recorder leaves its own chord alone.
        QObject::connect(recorder, &ChordRecorder::recorded, recorder,
                         [this](const std::optional<KeyChord>& chord) { recorded.push_back(chord); });
        field = new QLineEdit(window.get());
        row->addWidget(recorder);
        row->addWidget(field);
        quit = new QAction(u"Quit"_s, window.get());
        quit->setShortcut(QKeySequence(u"Ctrl+Q"_s));
        // With the application-wide context the action fires wherever the focus is inside the
        // application, so it competes with the recorder for Ctrl+Q.
        quit->setShortcutContext(Qt::ApplicationShortcut);
        window->addAction(quit);
        QObject::connect(quit, &QAction::triggered, quit, [this] { ++quits; });
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Starts from a click, as a user would. A failed ASSERT ends this helper and marks the test
    // failed, but the calling test goes on.
    void startRecording() {
        QTest::mouseClick(recorder, Qt::LeftButton);
        ASSERT_TRUE(recorder->isRecording());
        ASSERT_TRUE(recorder->hasFocus());
    }

    // Owns the recorder, the field and the action as their Qt parent; the raw pointers below are
    // valid as long as it lives.
    std::unique_ptr<QWidget> window;
    ChordRecorder* recorder = nullptr;
    QLineEdit* field = nullptr;
    QAction* quit = nullptr;
    int quits = 0;
    // One entry for each report. An entry without a chord means the shortcut was cleared, while an
    // empty list means nothing was reported, as after Escape.
    std::vector<std::optional<KeyChord>> recorded;
};

TEST_F(ChordRecorderHost, EachKeyWhileRecording) {
    struct Case {
        const char* what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool reports;          // onRecord is called
        const char16_t* chord; // with this chord; none: with no chord
        bool stillRecording;
    };
    // The chords are written in symbols: ⌘ is Ctrl, ⌥ is Alt, ⇧ is Shift and ⌃ is Meta. Some keys
    // arrive from Qt already changed by Shift, so Key_At has to come back as ⇧2 and Key_Backtab as
    // ⇧⇥.
    const Case cases[] = {
        {"Escape cancels", Qt::Key_Escape, Qt::NoModifier, false, nullptr, false},
        {"Backspace clears", Qt::Key_Backspace, Qt::NoModifier, true, nullptr, false},
        {"Delete clears", Qt::Key_Delete, Qt::NoModifier, true, nullptr, false},
        {"the keypad flag is no modifier", Qt::Key_Delete, Qt::KeypadModifier, true, nullptr, false},
        {"Shift+Escape is a chord", Qt::Key_Escape, Qt::ShiftModifier, true, u"⇧⎋", false},
        {"Alt+Backspace is a chord", Qt::Key_Backspace, Qt::AltModifier, true, u"⌥⌫", false},
        {"Ctrl+Delete is a chord", Qt::Key_Delete, Qt::ControlModifier, true, u"⌘⌦", false},
        {"Shift+2 is the key, not @", Qt::Key_At, Qt::ShiftModifier, true, u"⇧2", false},
        {"Tab is recorded", Qt::Key_Tab, Qt::NoModifier, true, u"⇥", false},
        {"Shift+Tab too", Qt::Key_Backtab, Qt::ShiftModifier, true, u"⇧⇥", false},
        {"a letter", Qt::Key_A, Qt::NoModifier, true, u"A", false},
        {"F5", Qt::Key_F5, Qt::NoModifier, true, u"F5", false},
        {"Ctrl+Alt+L", Qt::Key_L, Qt::ControlModifier | Qt::AltModifier, true, u"⌥⌘L", false},
        {"Meta+G", Qt::Key_G, Qt::MetaModifier, true, u"⌃G", false},
        {"a lone modifier goes on recording", Qt::Key_Shift, Qt::ShiftModifier, false, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorded.clear();
        startRecording();
        QTest::keyClick(recorder, c.key, c.modifiers);
        EXPECT_EQ(recorder->isRecording(), c.stillRecording);
        // Tab and Backtab would normally move the focus to the next widget, so this holds only if
        // the recorder takes them itself.
        EXPECT_TRUE(recorder->hasFocus()); // Tab moved nothing
        if (!c.reports) {
            EXPECT_TRUE(recorded.empty());
        } else {
            // Exactly one report a key: a second one would make the settings store the same change
            // twice.
            ASSERT_EQ(recorded.size(), 1u);
            if (c.chord) {
                EXPECT_EQ(recorded.front(), KeyChord::parse(c.chord));
            } else {
                // Clearing is reported as an entry with no chord, which differs from the empty
                // list of a cancelled recording.
                EXPECT_EQ(recorded.front(), std::nullopt);
            }
        }
        // The recorder never changes its own chord.
        EXPECT_EQ(recorder->chord(), std::nullopt);
        // A lone modifier leaves the recorder waiting. Escape brings it back to idle, so the cases
        // can stand in any order.
        if (recorder->isRecording()) QTest::keyClick(recorder, Qt::Key_Escape);
    }
}

TEST_F(ChordRecorderHost, CtrlQIsRecordedNotQuitting) {
    startRecording();
    QTest::keyClick(recorder, Qt::Key_Q, Qt::ControlModifier);
    // The action did not fire although its shortcut matches, so the key reached the recorder
    // first.
    EXPECT_EQ(quits, 0);
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded.front(), KeyChord::parse(u"⌘Q"));
    // Idle, the same key reaches the application again.
    QTest::keyClick(recorder, Qt::Key_Q, Qt::ControlModifier);
    // The first Ctrl+Q ended the recording. The second therefore triggers the action, and the list
    // of reports stays at one.
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(recorded.size(), 1u);
}

TEST_F(ChordRecorderHost, IdleKeysPassAndSpaceOrAClickStartsRecording) {
    // Focus alone does not start recording, so F5 passes without a report and Space is what starts
    // it.
    recorder->setFocus();
    QTest::keyClick(recorder, Qt::Key_F5);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(recorded.empty());
    QTest::keyClick(recorder, Qt::Key_Space);
    EXPECT_TRUE(recorder->isRecording());
    // Losing the focus ends recording without a report.
    QTest::mouseClick(field, Qt::LeftButton);
    // Focus is set outright as well, so the check does not depend on the click having moved it.
    field->setFocus();
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_TRUE(recorded.empty());
    // Recording can start again after it was broken off; the assertions inside the helper are the
    // check.
    startRecording();
}

TEST_F(ChordRecorderHost, TextAndAccessibleNameFollowTheState) {
    // Without a chord a dash is shown, and the accessible name says the same.
    EXPECT_EQ(recorder->shownText(), u"\u2014"_s);
    EXPECT_EQ(recorder->accessibleName(), u"\u2014"_s);
    // The chord is given in symbols but shown with key names in the platform's order, so ⇧⌘F reads
    // Ctrl+Shift+F.
    recorder->setChord(KeyChord::parse(u"⇧⌘F"));
    EXPECT_EQ(recorder->shownText(), u"Ctrl+Shift+F"_s);
    EXPECT_EQ(recorder->accessibleName(), u"Ctrl+Shift+F"_s);
    EXPECT_TRUE(recorder->accessibleDescription().isEmpty());
    // The conflict goes into the accessible description, and the name stays free for the chord
    // itself.
    recorder->setConflicted(true);
    EXPECT_EQ(recorder->accessibleDescription(), u"Shared with another command"_s);
    // While recording, the prompt replaces the chord in both texts, although a chord is still set.
    startRecording();
    EXPECT_EQ(recorder->shownText(), u"Type a shortcut\u2026"_s);
    EXPECT_EQ(recorder->accessibleName(), u"Type a shortcut\u2026"_s);
}

// The share of red over blue at the middle of the left edge: high for the orange outline.
int edgeWarmth(ChordRecorder& r) {
    // Grey has equal red and blue and gives 0, while a pixel of red 255 and blue 0 gives 255. The
    // leftmost column is where the outline lies.
    const QImage image = r.grab().toImage();
    const QColor c = image.pixelColor(0, image.height() / 2);
    return c.red() - c.blue();
}

TEST_F(ChordRecorderHost, DrawsTheSharedOutlineAndTheRecordingTintInLightAndDark) {
    const QPalette before = QApplication::palette();
    const QString out = qEnvironmentVariable("ORVEK_GRAB_DIR");
    recorder->setChord(KeyChord::parse(u"⌥⌘L"));
    for (const auto& [name, palette] : {std::pair{u"light"_s, QApplication::style()->standardPalette()},
                                        std::pair{u"dark"_s, grabDarkPalette()}}) {
        SCOPED_TRACE(name.toStdString());
        QApplication::setPalette(palette);
        QApplication::processEvents();
        // The first round leaves the recorder conflicted, so it is reset here; otherwise the
        // second round would take its plain value from an orange edge.
        recorder->setConflicted(false);
        const int plain = edgeWarmth(*recorder);
        const QImage idle = recorder->grab().toImage();
        recorder->setConflicted(true);
        // Measured against the plain edge of the same palette, so a tint of the palette's own
        // cancels out. With a plain value of 5, the shared outline has to give more than 65.
        EXPECT_GT(edgeWarmth(*recorder) - plain, 60);
        const QImage shared = recorder->grab().toImage();
        startRecording();
        const QImage recording = recorder->grab().toImage();
        // The fill is the highlight colour laid thinly over the base.
        const QColor middle = recording.pixelColor(8, recording.height() / 2);
        const QColor base = palette.color(QPalette::Base);
        EXPECT_NE(middle, base);
        // Ends the recording without a report, so the click of the next round starts from idle.
        QTest::keyClick(recorder, Qt::Key_Escape);
        if (!out.isEmpty()) {
            QDir().mkpath(out);
            idle.save(out + u"/chord-recorder-idle-"_s + name + u".png"_s);
            shared.save(out + u"/chord-recorder-shared-"_s + name + u".png"_s);
            recording.save(out + u"/chord-recorder-recording-"_s + name + u".png"_s);
        }
    }
    QApplication::setPalette(before);
}

} // namespace
} // namespace orvek::testing
