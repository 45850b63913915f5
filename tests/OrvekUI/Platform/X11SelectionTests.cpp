// The clipboard of another client of a real X server (Xvfb), read as the editor's paste reads it
// off the window's thread: texts small and large (sent in increments), in UTF-8 and Latin-1, an
// owner with no text, none at all, and one that never answers.
#include "OrvekUI/Platform/X11Selection.h"
#include "support/X11TestDisplay.h"

#include <gtest/gtest.h>

#include <variant>

namespace orvek {
namespace {

using namespace std::chrono_literals;
using Fault = X11Selection::Fault;

// A script of about `bytes` bytes, CR LF breaks as Windows tools write them, with non-ASCII names.
QByteArray generatedScript(qsizetype bytes) {
    QByteArray text;
    for (int i = 0; text.size() < bytes; ++i)
        text += "INSERT INTO Sales.Kunden (ID, Name) VALUES (" + QByteArray::number(i) +
                ", N'M\xC3\xBCller \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x98\x80');\r\n";
    return text;
}

X11Selection::Request request(const test::X11TestDisplay& display,
                              std::chrono::milliseconds within = 5000ms) {
    return X11Selection::Request{display.name(), "CLIPBOARD", within};
}

TEST(X11Selection, ReadsTheTextAnotherClientOwns) {
    if (!test::X11TestDisplay::available()) GTEST_SKIP() << "needs Xvfb and xclip";
    test::X11TestDisplay display;
    ASSERT_FALSE(display.name().isEmpty());
    struct Case {
        const char* name;
        QByteArray bytes;
        QByteArray target;
        std::variant<QString, Fault> expected;
        bool xclip = true; // else a client of the test's own offering the target beside UTF8_STRING
    };
    const QByteArray large = generatedScript(6'000'000);
    const std::vector<Case> cases{
        {"a short statement", "SELECT 1;\n", "UTF8_STRING", QStringLiteral("SELECT 1;\n")},
        {"non-ASCII UTF-8, CR LF",
         "SELECT N'Gr\xC3\xBC\xC3\x9F"
         "e \xE4\xB8\xAD \xF0\x9F\x98\x80';\r\n",
         "UTF8_STRING", QString::fromUtf8("SELECT N'Grüße 中 😀';\r\n")},
        {"several megabytes, sent in increments", large, "UTF8_STRING", QString::fromUtf8(large)},
        {"Latin-1 only", "SELECT 'caf\xE9';", "STRING", QStringLiteral("SELECT 'caf\u00E9';")},
        {"an image, no text", "\x89PNG\r\n\x1A\n", "image/png", Fault::noText},
        {"a column selection of an editor", "ab\ncd", "MSDEVColumnSelect", QStringLiteral("ab\ncd"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.xclip ? display.ownWithXclip(c.bytes, c.target)
                            : display.ownOffering({"UTF8_STRING", c.target}, c.bytes));
        const std::atomic<bool> stop = false;
        const auto read = X11Selection::read(request(display), stop);
        if (const QString* text = std::get_if<QString>(&c.expected)) {
            ASSERT_TRUE(read.has_value()) << int(read.error());
            EXPECT_EQ(read->text.size(), text->size());
            EXPECT_TRUE(read->text == *text);
            EXPECT_TRUE(read->targets.contains(c.target));
        } else {
            ASSERT_FALSE(read.has_value());
            EXPECT_EQ(read.error(), std::get<Fault>(c.expected));
        }
    }
}

// Whatever the owner does or fails to do, the read ends with nothing: at once without an owner or
// a display, after the interval when the owner never answers, and at the stop flag.
TEST(X11Selection, EndsWithNothingWhenThereIsNoAnswer) {
    if (!test::X11TestDisplay::available()) GTEST_SKIP() << "needs Xvfb and xclip";
    test::X11TestDisplay display;
    ASSERT_FALSE(display.name().isEmpty());
    const std::atomic<bool> going = false;
    const std::atomic<bool> stopped = true;

    const auto unowned = X11Selection::read(request(display), going);
    ASSERT_FALSE(unowned.has_value());
    EXPECT_EQ(unowned.error(), Fault::noOwner);

    ASSERT_TRUE(display.ownSilently());
    const auto silent = X11Selection::read(request(display, 30ms), going);
    ASSERT_FALSE(silent.has_value());
    EXPECT_EQ(silent.error(), Fault::noAnswer);
    // The stop flag ends a wait whose interval is far off.
    const auto halted = X11Selection::read(request(display, 3600s), stopped);
    ASSERT_FALSE(halted.has_value());
    EXPECT_EQ(halted.error(), Fault::stopped);

    const auto nowhere = X11Selection::read(X11Selection::Request{":65000", "CLIPBOARD", 5000ms}, going);
    ASSERT_FALSE(nowhere.has_value());
    EXPECT_EQ(nowhere.error(), Fault::noDisplay);
}

} // namespace
} // namespace orvek
